#pragma once
// The KEYS listing: the terminal type's keys, then every key definition, with
// control characters and extended keys shown by name in the highlighted
// attribute.
#include <string>
#include <vector>

#include "keyboard/host_sequence.h"
#include "keyboard/key_map.h"

namespace qw::keyboard {

struct ListingSegment {
    std::string text;  // UTF-8
    bool highlighted = false;
};
using ListingLine = std::vector<ListingSegment>;

inline constexpr char kSystemKeysHeading[] = "SYSTEM DEFINED KEYS (may be superseded by user keys) :";
inline constexpr char kUserKeysHeading[] = "USER DEFINED KEYS";

// The label of a key in listings: the character itself for printable keys,
// else its key name.
std::string KeyLabel(KeyCode code, const KeyboardLayout& layout = UsLayout());

// One definition's data as listing segments.
ListingLine FormatDefinition(const KeyDefinition& def, const KeyboardLayout& layout = UsLayout());

std::vector<ListingLine> ListKeys(const TerminalKeys& terminal, const KeyMap& map,
                                  const KeyboardLayout& layout = UsLayout());

}  // namespace qw::keyboard
