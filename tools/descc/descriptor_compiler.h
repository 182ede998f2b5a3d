#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Build-time compiler of terminal descriptors: reads the text form of one
// descriptor, checks it, and emits the C++ tables the engine links.
//
// Text form (one item per line; a line whose first non-blank character is
// "#" is a comment):
//
//   name            VT220
//   csi_mode        1
//   separator       ;
//   control_strings [ P
//   wrap_mode       2
//   char_attributes 1
//   attr_masks      00 00 00 00 00 00 00      (hexadecimal)
//   g0              0
//   g1              2
//   eight_bit       1
//   identification  ESC [ ? 6 2 c             (pattern bytes, may be empty)
//   tab_rule        1
//   width_clear     0
//   control ^G BELL                           (all 32 C0 bytes, each once)
//   key HOME ESC [ 1 ~
//   sequences       176                       (the row count that follows)
//   TOKEN TYPE COUNT OFFSET PATTERN...        (one sequence row)
//
// Pattern bytes are separated by blanks: ESC, SP, DEL, NUL, ^@ .. ^_, 0xNN,
// or any single printable character. TYPE is one of none, binary, low5, bcd,
// decimal, csi, fixed, text; OFFSET is a number from -128 to 126, or
// "omitted" (csi rows: omitted parameters stay omitted).
//
// A row that an earlier row always takes first is an error. A text row
// waiting for its terminator lets the later text rows of the same prefix
// that end in another terminator try, so one text may end in either; a row
// of a lone ESC with parameter bytes is tried after every ESC x row.

namespace qw::descc {

struct Row {
    int line = 0;
    uint16_t token = 0;
    std::string tokenName;
    std::vector<uint8_t> pattern;
    uint8_t type = 0;
    uint8_t count = 0;
    int8_t offset = 0;
};

struct Key {
    std::string name;  // DefaultKey enumerator
    std::vector<uint8_t> bytes;
};

struct Descriptor {
    std::string file;
    std::string name;
    int csiMode = -1;
    char separator = 0;
    std::string controlStrings;
    int wrapMode = -1;
    int charAttributes = -1;
    std::vector<uint8_t> attrMasks;
    int g0 = -1, g1 = -1;
    int eightBit = -1;
    std::vector<uint8_t> identification;
    bool haveIdentification = false;
    int tabRule = -1;
    int widthClear = -1;
    int controls[32];
    std::vector<Key> keys;
    int declaredRows = -1;
    std::vector<Row> rows;
};

// Parses and checks one descriptor. Every problem found is appended to
// `errors` as "FILE:LINE: message"; the result is usable only when no error
// was added.
Descriptor CompileDescriptor(std::string_view text, const std::string& file,
                             std::vector<std::string>& errors);

// The C++ source defining the descriptors and AllDescriptors().
std::string EmitTables(const std::vector<Descriptor>& descriptors);

// Parses one pattern byte name; false when it is not one.
bool ParsePatternByte(std::string_view word, uint8_t& out);

}  // namespace qw::descc
