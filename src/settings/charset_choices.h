#pragma once
// The sets a user can choose from, in the order the character-set dialog
// lists them, and the folders translation files are read from.
#include <string>
#include <vector>

#include "settings/charset_settings.h"
#include "platform/files.h"

namespace qw::charset {

struct CharsetState;

// Translation files are looked for in the user's folder first, then beside
// the program and in its shared data folder.
std::vector<std::string> TableFolders(const platform::ProgramDirs& dirs);

struct CharsetChoice {
    std::string name;   // what "CHARSET " (or "PASSTHRU-CP ") takes
    std::string label;  // what the list shows
};

// The 8-bit sets. For the screen: ISO, DEC, OEM, UTF8; the table sets
// T160E, CCCII, USMARC and CUSTOM whose files exist; every other ".uni"
// file; the ISO 8859 parts whose files exist; then the installed code pages,
// at most 200 entries in all. For the printer the first three give way to
// NONE.
std::vector<CharsetChoice> EightBitChoices(const CharsetState& state, CharsetTarget target);

}  // namespace qw::charset
