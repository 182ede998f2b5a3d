#pragma once
// Shared by the interpreter's source files; not for other callers.
#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "engine/interpreter.h"

namespace qw::engine::detail {

// Performs a matched token; `text` is what a text row or a continuation
// collected; `finished` the continuation that produced it (or None).
void DispatchText(Interpreter& in, const ScanMatch& m, std::span<const uint8_t> text,
                  Continuation finished);
// The same within a screen update already open (the receive step's): the
// dispatcher's rules, the token's action, and the reply it made sent.
void Perform(Interpreter& in, const ScanMatch& m, std::span<const uint8_t> text, Continuation finished);

// Sends a finished reply through the sink (and shows it in monitor mode).
void SendReplyNow(Interpreter& in, std::string_view bytes);

// A reply piece with its leading ESC [, ESC P or ESC \ made 8-bit when
// 8-bit replies are on.
std::string ReplyPiece(const Interpreter& in, std::string_view text);

// What an action is given: the matched token (after the dispatcher's own
// mapping), its parameters and what a text row or continuation collected.
struct Action {
    Interpreter& in;
    Screen& s;
    TerminalState& t;
    const ScanMatch& m;
    std::span<const uint8_t> text;
    Continuation finished;
    Token tok;
    int p1;  // the first parameter, the one most actions read
};

// One handler per token; an empty entry has no action in that table.
using ActionHandler = void (*)(const Action&);
using ActionTable = std::array<ActionHandler, kTokenLimit>;

constexpr void On(ActionTable& table, Token tok, ActionHandler h) { table[std::size_t(tok)] = h; }
constexpr void On(ActionTable& table, std::initializer_list<Token> toks, ActionHandler h) {
    for (Token tok : toks) table[std::size_t(tok)] = h;
}

// The actions every family shares (the ANSI family's), and the actions of
// the families with fixed-prefix sequences (N7900, VIEWPOINT, WYSE60, C332,
// TV965, ibm3161), which take the place of the shared ones where they have
// their own.
extern const ActionTable kSharedActions;
extern const ActionTable kFamilyActions;
// The action of tok in the interpreter's family (null: none).
inline ActionHandler HandlerFor(const Interpreter& in, Token tok) {
    const std::size_t k = std::size_t(tok);
    if (k >= kTokenLimit) return nullptr;
    // The families with fixed-prefix sequences have their own actions first.
    const ActionHandler own = in.emulationFamily == kEmulationOther ? kFamilyActions[k] : nullptr;
    return own ? own : kSharedActions[k];
}

// A terminal of the VT family drops a pending wrap before the tokens that
// say so: the cursor stays on the last column.
inline void CancelPendingWrap(Interpreter& in, Token tok) {
    Screen& s = *in.screen;
    if (!(TokenFlags(uint16_t(tok)) & kCancelsWrap) || in.emulationFamily != kEmulationVt) return;
    if (s.term.cursorCol > s.buf.lineLength) s.term.cursorCol = s.buf.lineLength;
    s.term.marginWrapPending = false;
}

// The shared line ends and renditions, called by name where the table
// gives them: a direct call for the most frequent actions of all.
void SharedLineFeed(const Action& a);
void SharedCarriageReturn(const Action& a);
void SharedRendition(const Action& a);

// Brings up page n (0-7) with the terminal type it belongs to.
void SwitchPage(Interpreter& in, int n);

// The family state a terminal type starts with (selection, step by step).
void SelectFamilyDefaults(Interpreter& in, const TerminalType& type, const TerminalDescriptor& d);

}  // namespace qw::engine::detail
