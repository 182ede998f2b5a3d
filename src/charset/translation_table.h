#pragma once
// Translation files (".uni"): a user-supplied mapping between host codes
// (one byte, two bytes with the lead byte high, or three bytes for CCCII)
// and 16-bit Unicode code units.
//
//   # comment to the end of the line
//   N                  number of entries (not a number: 100); a size hint
//   host  unicode      hexadecimal, with or without "0x"
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qw::charset {

constexpr char16_t kNoCharacter = 0xFFFF;

struct TranslationEntry {
    uint32_t host;
    char16_t unicode;
};

struct TranslationTable {
    std::vector<TranslationEntry> entries;  // sorted by host code
    std::bitset<256> leadBytes;             // high bytes of two-byte host codes
    // Unicode -> host code of the first entry (in host order) with it.
    std::unordered_map<char16_t, uint32_t> hostOf;
};

// Reads the text of a translation file. Lines with one field are ignored;
// host codes above 0xFFFFFF and Unicode values above 0xFFFF are skipped.
TranslationTable ParseTranslationTable(std::string_view text);

// Host code -> Unicode, kNoCharacter when there is no entry.
char16_t TableLookup(const TranslationTable& table, uint32_t host);
// Unicode -> host code of the first entry with it.
std::optional<uint32_t> TableHostCode(const TranslationTable& table, char16_t unicode);

struct CharsetState;
// The translation file `fileName` (with its extension) from the configured
// folders, loaded the first time and kept; nullptr when it is missing or
// unreadable.
const TranslationTable* LoadTable(CharsetState& state, const std::string& fileName);
// The named tables of sets 8 (screen) and 9 (printer).
const TranslationTable* ScreenTable(CharsetState& state);
const TranslationTable* PrinterTable(CharsetState& state);
// True when "<name>.uni" exists in one of the configured folders.
bool TableFileExists(const CharsetState& state, const std::string& name);

}  // namespace qw::charset
