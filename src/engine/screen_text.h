#pragma once
#include <string>

#include "engine/screen_buffer.h"

namespace qw::engine {

// A screen row as UTF-8 with trailing blanks removed; the built-in line
// glyphs show as the box-drawing characters they stand for.
std::string ScreenRowText(const Screen& s, int row);

// The attributes of a row as runs "FIRST-LAST=HHHH" separated by blanks.
std::string ScreenRowAttributes(const Screen& s, int row);

}  // namespace qw::engine
