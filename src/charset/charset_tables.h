#pragma once
// The built-in tables of the character-set layer. They are generated at
// build time from the data files in data/, so they are plain constant arrays
// here. (The canonical pairs come from ICU: text/composition.h.)
#include <cstddef>
#include <cstdint>
#include <span>

namespace qw::charset::tables {

// A precomposed character and the base and mark it stands for.
struct Combination {
    char16_t composed;
    char16_t base;
    char16_t mark;
};

// The fixed private-use combinations from U+E801, ordered by composed code.
std::span<const Combination> PrivateCombinations();

// A combining mark and its spacing form; spacing is 0 when there is none.
struct SpacingPartner {
    char16_t mark;
    char16_t spacing;
};
std::span<const SpacingPartner> SpacingPartners();  // in table order

struct CodeRange {
    char16_t first;
    char16_t last;
};
std::span<const CodeRange> CombiningMarkRanges();  // sorted
std::span<const CodeRange> AboveMarkRanges();      // sorted

// A national replacement set: the bytes (of `codePage`) that replace the
// twelve ASCII positions # @ [ \ ] ^ _ ` { | } ~.
struct NationalSet {
    const char* name;
    uint16_t codePage;
    uint8_t replacements[12];
};
std::span<const NationalSet> NationalSets();  // indexed by set number

// Unicode to T160E host bytes (one or two), ordered by code, first row kept.
struct T160eCode {
    char16_t code;
    uint8_t length;
    uint8_t bytes[2];
};
std::span<const T160eCode> T160eEncoding();

// A character-set designation: the emulation's designator, the Windows code
// page (0 for none) and the translation table's name.
struct Designation {
    const char* designator;
    uint16_t codePage;
    const char* table;
    bool ansel;
};
std::span<const Designation> Designations();  // in table order

}  // namespace qw::charset::tables
