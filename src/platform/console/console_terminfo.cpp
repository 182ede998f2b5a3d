// Apart from the rest: term.h defines a macro for every capability name.
#include "platform/console/console_terminfo.h"

#include <unistd.h>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace qw::platform::console {

bool TerminalTypeKnown() {
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
    del_curterm(cur_term);
    return true;
}

}  // namespace qw::platform::console
