#pragma once
// A temporary program folder with translation files, and a character-set
// state that reads from it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "charset/charset_state.h"

namespace qw::charset::testing {

struct TableDir {
    std::filesystem::path dir;
    TableDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qw-charset-XXXXXX").string();
        dir = mkdtemp(pattern.data());
    }
    ~TableDir() { std::filesystem::remove_all(dir); }
    TableDir(const TableDir&) = delete;
    TableDir& operator=(const TableDir&) = delete;

    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // One of the translation files the program ships (src/charset/tables).
    void Copy(const std::string& table) const {
        std::filesystem::copy_file(std::filesystem::path(QW_SOURCE_DIR) / "src/charset/tables" / table, dir / table);
    }
    CharsetState State() const {
        CharsetState state;
        state.config.tableDirs = {dir.string()};
        return state;
    }
};

}  // namespace qw::charset::testing
