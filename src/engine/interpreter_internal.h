#pragma once
// Shared by the interpreter's source files; not for other callers.
#include <span>
#include <string>
#include <string_view>

#include "engine/interpreter.h"

namespace qw::engine::detail {

// Performs a matched token; `text` is what a text row or a continuation
// collected; `finished` the continuation that produced it (or None).
void DispatchText(Interpreter& in, const ScanMatch& m, std::span<const uint8_t> text,
                  Continuation finished);

// Sends a finished reply through the sink (and shows it in monitor mode).
void SendReplyNow(Interpreter& in, std::string_view bytes);

// A reply piece with its leading ESC [, ESC P or ESC \ made 8-bit when
// 8-bit replies are on.
std::string ReplyPiece(const Interpreter& in, std::string_view text);

// The actions of the families with fixed-prefix sequences (N7900,
// VIEWPOINT, WYSE60, C332, TV965, ibm3161): true when the token was
// performed, false when the shared action applies.
bool FamilyDispatch(Interpreter& in, Token tok, const ScanMatch& m, std::span<const uint8_t> text);

// Brings up page n (0-7) with the terminal type it belongs to.
void SwitchPage(Interpreter& in, int n);

// The family state a terminal type starts with (selection, step by step).
void SelectFamilyDefaults(Interpreter& in, const TerminalType& type, const TerminalDescriptor& d);

}  // namespace qw::engine::detail
