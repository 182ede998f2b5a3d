#pragma once
// A readable listing of a Settings record: one line per field, its offset,
// its name and its value. Passwords are never shown, only their length.
#include <cstddef>
#include <string>

#include "settings/settings_record.h"

namespace qw::settings {

// The value of one row as text: numbers in decimal, characters quoted with
// their code, strings and texts quoted with \xNN escapes, byte and word
// arrays in hexadecimal (trailing zero bytes folded into "... 0 x N").
std::string FormatValue(const Record& rec, const Row& row);

// Every row, "OFFSET NAME VALUE" per line. Rows that start at or beyond
// `present` bytes (a shorter file) show "-" for their value.
std::string DumpRecord(const Record& rec, std::size_t present = kRecordSize);

}  // namespace qw::settings
