#pragma once
// Attributes and colours of the ANSI family: SGR for each colour family, the
// SCO and LINUX colour sequences, and the rectangle attribute operations.
#include "engine/interpreter.h"

namespace qw::engine::detail {

void SelectGraphicRendition(Interpreter& in, const ScanMatch& m);
// The SCO colour-pair, cursor and border sequences, display mode 4 and the
// LINUX colour sequence.
void FamilyColourToken(Interpreter& in, Token t, const ScanMatch& m);
// DECCARA (reverse false) and DECRARA (reverse true).
void RectangleAttributes(Interpreter& in, const ScanMatch& m, bool reverse);

}  // namespace qw::engine::detail
