#pragma once
// Whether the terminal type in TERM has a terminfo entry, asked before the
// full-screen start (which cannot undo what it made when the entry is missing).
namespace qw::platform::console {

bool TerminalTypeKnown();

}  // namespace qw::platform::console
