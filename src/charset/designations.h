#pragma once
// The sets that ISO 2022 designations name: a translation file when it is
// there, else a Windows code page.
#include <cstdint>
#include <string>
#include <string_view>

namespace qw::charset {

struct CharsetState;

struct DesignatedSet {
    enum class Kind { None, Table, CodePage };
    Kind kind = Kind::None;
    std::string tableName;  // Kind::Table: becomes the screen's named table (set 8)
    uint32_t codePage = 0;  // Kind::CodePage
};

// The designator is the final characters of the designation ("$B", "-A",
// "k", ...). The first matching row wins; the ANSEL rows count only with
// ANSEL designations enabled. No match, or a match with neither its file nor
// its code page, gives Kind::None.
DesignatedSet LookUpDesignation(const CharsetState& state, std::string_view designator);

}  // namespace qw::charset
