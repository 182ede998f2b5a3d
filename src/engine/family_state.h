#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/screen_buffer.h"

// State of the terminal families with fixed-prefix sequences (N7900,
// VIEWPOINT, WYSE60, C332, TV965, ibm3161) that the ANSI family does not
// have. One per interpreter; selecting a terminal type resets what it says.

namespace qw::engine {

struct TerminalType;

enum class CursorShape : uint8_t { Block, Underline };

struct FamilyState {
    // PROPOGATE: ESC G of the Wyse family is an embedded attribute that runs
    // to the next one (WYSE50) rather than a character attribute (WYSE60).
    // Set by the selection of a WYSE60 or ibm3161 type; the program keeps
    // the setting of the same name in step with it.
    bool propagate = false;
    // Character banks "0"-"3" (WYSE60 ESC c @, TV965 ESC x @): set codes.
    std::array<uint8_t, 4> banks{3, 6, 3, 6};
    // 80/132-column switches: 0 always clear, 1 never, 2 when the width
    // changes (the descriptor's rule until the host sets another).
    uint8_t widthClearRule = 0;
    // Erasures keep the attribute of erased cells, labels are 9 wide.
    bool ibmCompatible = false;
    bool charSendMode = false;
    CursorShape cursorShape = CursorShape::Block;
    bool cursorBlinking = true;
    bool answerbackEnabled = true;
    bool answerbackConcealed = false;
    // The host status line (its text is Interpreter::hostStatusText).
    bool hostStatusOn = false;
    // The program's status text, into which the host writes label fields;
    // the product name and version after selection.
    std::u16string statusText;
    // The fill character of the Wyse rectangles (ESC c G, ESC c N), set by
    // ESC c F and ESC c H.
    uint16_t rectChar = 32;
    // The C332 type has switched itself to VT220: a new page selects C332.
    bool switchedFromC332 = false;
    // The terminal type each page was left with.
    std::array<const TerminalType*, kPageCount> pageTypes{};
};

// Label fields of the status text: 16 fields, clipped to this many
// characters.
inline constexpr int kStatusTextLength = 132;

}  // namespace qw::engine
