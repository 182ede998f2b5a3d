// The terminal type the program starts with.
#include "engine/interpreter.h"

namespace qw::engine {

std::string_view SelectStartupType(Interpreter& in, std::string_view name, bool settingsFileRead) {
    const TabStops settingsStops = in.screen->term.tabs;
    const bool defaults = !settingsFileRead;
    if (!SelectTerminalType(in, name, defaults)) SelectTerminalType(in, "VT220", defaults);
    if (in.descriptor->tabRule != 2) in.screen->term.tabs = settingsStops;
    return in.type->name;
}

}  // namespace qw::engine
