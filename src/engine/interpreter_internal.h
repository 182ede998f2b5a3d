#pragma once
// Shared by the interpreter's source files; not for other callers.
#include <span>
#include <string>
#include <string_view>

#include "engine/interpreter.h"

namespace qw::engine::detail {

// Performs a matched token; `text` is what a text row or a continuation
// collected; `finished` the continuation that produced it (or None).
void DispatchText(Interpreter& in, ScanMatch m, std::span<const uint8_t> text,
                  Continuation finished);

// A reply piece with its leading ESC [, ESC P or ESC \ made 8-bit when
// 8-bit replies are on.
std::string ReplyPiece(const Interpreter& in, std::string_view text);

}  // namespace qw::engine::detail
