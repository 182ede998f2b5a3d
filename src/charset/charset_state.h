#pragma once
// The state of the character-set layer for one run of the program: the
// settings it reads, the translation files loaded so far and the list of
// combinations that host text has made up. The program owns one; tests
// build fresh ones.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "charset/translation_table.h"

namespace qw::charset {

// What the layer reads from the Settings record and the program's folders.
struct CharsetConfig {
    // Folders searched, in order, for translation files (".uni").
    std::vector<std::string> tableDirs;
    uint8_t euroByte = 0;         // when not 0, this host byte means U+20AC
    uint8_t backspace = 8;        // sent before an overstruck accent
    std::string screenTableName;  // set 8, without ".uni"
    std::string printerTableName; // set 9, without ".uni"
    bool anselDesignations = true;
};

// A translation file loaded once; `table` is empty when the file is missing
// or unreadable (every lookup then fails).
struct LoadedTable {
    std::string name;
    std::optional<TranslationTable> table;
};

struct CharsetState {
    CharsetConfig config;
    // Translation files by file name, loaded at first use.
    std::map<std::string, std::optional<TranslationTable>> tables;
    // The named tables of sets 8 and 9, reloaded when their names change.
    std::optional<LoadedTable> screenTable;
    std::optional<LoadedTable> printerTable;
    // Combinations met in host text that neither Unicode nor the private
    // table has: entry i is the code U+E900 + i (base, then mark).
    std::vector<std::u16string> dynamicCombinations;
    std::unordered_map<std::u16string, char16_t> dynamicCodes;
    // 256-entry decoding tables of single-byte code pages, built once.
    std::map<uint32_t, std::array<char16_t, 256>> byteTables;
    // Told of each translation file that could not be read, once (the
    // result is kept), so that the user learns why characters show as
    // replacements.
    std::function<void(const std::string& fileName)> tableMissing;
};

}  // namespace qw::charset
