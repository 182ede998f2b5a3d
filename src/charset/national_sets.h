#pragma once
// National replacement sets (NRCS): thirteen sets that put national letters
// in place of the twelve ASCII positions # @ [ \ ] ^ _ ` { | } ~.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qw::charset {

constexpr int kNationalSetCount = 13;
constexpr int kSlovenian = 11;

// The set's name ("FRENCH"), empty for a number out of range.
std::string NationalSetName(int set);
// The set with that name (compared exactly), -1 when none.
int NationalSetFromName(std::string_view name);

// The code page of a set's replacement bytes: 1250 for SLOVENIAN, else 1252;
// in the OEM form 852 for SLOVENIAN, else the OEM code page.
uint32_t NationalSetCodePage(int set, bool oem);

struct NationalText {
    std::string bytes;
    uint32_t codePage;  // the code page the replaced bytes are in
};

// Replaces the twelve ASCII positions with the set's characters; with `oem`
// the replacements are given in the OEM code page. A set out of range
// changes nothing.
NationalText ApplyNationalSet(std::string_view bytes, int set, bool oem);

// Turns the set's replacement bytes (ANSI, or with `oem` the OEM form) back
// into the ASCII positions.
std::string UnapplyNationalSet(std::string_view bytes, int set, bool oem);
std::u16string UnapplyNationalSetWide(std::u16string_view text, int set);

// The replacement as a byte table for the screen writer's runs: entry b is
// the byte that stands for b (in NationalSetCodePage(set, false)).
std::array<uint8_t, 256> NationalSetTable(int set);

}  // namespace qw::charset
