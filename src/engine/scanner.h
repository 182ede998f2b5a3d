#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/charsets.h"
#include "engine/descriptor.h"
#include "engine/tokens.h"

// The sequence scanner: matches the bytes collected since a sequence began
// against the current descriptor's rows and yields a token with up to ten
// parameters, or says that more bytes are needed or that nothing matches.

namespace qw::engine {

inline constexpr int kSequenceBufferSize = 140;
// A parameter that the host left out, in a row whose default is "omitted".
inline constexpr int kOmitted = -1;
// Decimal parameters saturate here, so no host count overflows.
inline constexpr int kMaxDecimal = 65535;

// Multi-part sequences in progress (set by the action of a token that keeps
// collecting).
enum class Continuation : uint8_t {
    None = 0,
    C332Switch = 1,     // ESC [ ? E: one more byte
    StatusControl = 2,  // ESC [ ? C: one more byte
    StatusTextGs = 3,   // after ESC [ ? C d: text up to GS
    KeyOrLabel = 4,     // ESC z k: key text up to DEL, or a label
    CharDefinition = 5, // text up to EM
    StatusRequest = 6,  // ESC P $ q: request up to the string terminator
    HostStatusText = 7, // ESC [ 1 $ }: text up to ESC [ 0 $ } or ESC [ $ }
    // Past the host-visible continuations above: the character-set
    // designations read intermediate bytes up to a final of "0" or above, and
    // device control strings without an action of their own (soft fonts,
    // sixel data) are consumed up to the string terminator.
    Designation = 8,
    DiscardString = 9,
    // ESC Q k d: the key text up to the delimiter d.
    DelimitedText = 10,
    // ESC ] n: an operating system command up to BEL or the string
    // terminator, collected by the interpreter itself (it may be longer than
    // any sequence).
    OscString = 11,
};

// Built when a terminal type is selected: where matching starts.
struct ScannerTables {
    static constexpr uint8_t kEnd = 0xFF;
    const TerminalDescriptor* descriptor = nullptr;
    uint8_t csiHead[256];   // first ESC [ row with this final byte
    uint8_t escHead[256];   // first ESC x row (other than control-sequence rows)
    uint8_t byteHead[256];  // first row beginning with this byte (not ESC)
    uint8_t next[256];      // next row in the same chain
    uint64_t csiFinals[4];  // bit set of the final bytes of ESC [ rows
    bool introducer[256];   // bytes that make ESC x a control sequence
    // The row that ESC [ <numbers> F matches for each final byte F, when
    // the numbers alone decide it (kEnd: the rows must be tried).
    uint8_t numericCsiRow[256];
};

void BuildScannerTables(const TerminalDescriptor& d, ScannerTables& t);
inline bool IsCsiFinal(const ScannerTables& t, uint8_t b) {
    return (t.csiFinals[b >> 6] >> (b & 63)) & 1;
}

enum class ScanStatus : uint8_t { NeedMore, NoMatch, Match };

struct ScanMatch {
    uint16_t token = 0;
    int params[kMaxParams] = {};
    uint8_t given = 0;          // parameters present in the sequence (stored or not)
    uint16_t subParams = 0;     // bit k: parameter k followed a colon (a part of the one before)
    uint8_t intermediate = 0;   // first intermediate byte (32-47) of a control sequence
    uint8_t consumed = 0;       // buffer bytes the row took
    int textStart = 0;          // Text rows and continuations: where the text begins
    int textLength = 0;
    int row = -1;               // matching row, -1 for controls and continuations
};

// What the scanner needs to know besides the bytes.
struct ScanContext {
    uint8_t glCode = 0;        // GL character-set code (control display 10, 11, 21)
    Continuation continuation = Continuation::None;
    uint8_t keySelector = 0;   // continuation 4: the key code byte
    int labelLength = 8;       // continuation 4: fixed length of a label
    uint8_t delimiter = 0;     // continuation 10
};

// The token of the C0 control byte b on its own: SHOW_CONTROL where the GL
// set `glCode` shows controls as glyphs, else the descriptor's control token
// (kNotAControl where the byte starts a sequence).
inline uint16_t ControlToken(const TerminalDescriptor& d, uint8_t glCode, uint8_t b) {
    constexpr uint8_t ESC = 27;
    const bool showAll = glCode == kSetControlDisplay || glCode == kSetOemHighScoansi;
    const bool showSome = glCode == kSetControlDisplaySome && b != 0 && b != 8 && b != 10 && b != 12 &&
                          b != 13 && b != 14 && b != 15 && b != ESC;
    if ((showAll && b != ESC) || showSome) return uint16_t(Token::SHOW_CONTROL);
    return d.controlTokens[b];
}

// Scans buf[0..len). On Match fills `out`.
ScanStatus Scan(const ScannerTables& t, const ScanContext& cx, const uint8_t* buf, int len,
                ScanMatch& out);

// The match of a control sequence made of numbers (digits and separators)
// and a final byte, read from the bytes after ESC [ (each taken through
// `mask`): what Scan gives for the whole sequence. Returns the bytes it
// took, or 0 when the rows must be tried (other bytes, a final whose rows
// the numbers do not decide, or the sequence not complete). A match sets
// every field of `out`.
std::size_t ScanNumericCsi(const ScannerTables& t, std::span<const uint8_t> bytes, uint8_t mask,
                           ScanMatch& out);

// True when buf[0..len) is a control sequence (ESC introducer ...) still
// collecting parameter and intermediate bytes.
bool InControlString(const ScannerTables& t, const uint8_t* buf, int len);

}  // namespace qw::engine
