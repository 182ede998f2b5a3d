#pragma once
// The first run: without any settings file the user picks a terminal type,
// and the host system's defaults are applied over the built-in ones.
#include <array>
#include <optional>
#include <string_view>

#include "platform/dialogs.h"
#include "settings/settings_file.h"
#include "settings/settings_record.h"

namespace qw::settings {

// The terminal types offered, in the list's order.
inline constexpr std::array<std::string_view, 15> kFirstRunTypes = {
    "VT420", "VT320", "VT220", "VT100", "Linux", "SCOANSI", "AT386", "QUILL",
    "Wyse60", "Wyse50", "Viewpoint", "N7900", "C332", "TV965", "IBM3161"};

// True when the startup found no settings file to read: the default search
// came up empty, or a named file is missing. NONE and NEW start from the
// built-in defaults without it.
bool NeedsFirstRun(const LoadResult& loaded, const SettingsState& state);

// Stores `host` (a HostSystem value) and the values that go with it.
void ApplyHostSystemDefaults(Record& rec, uint8_t host);

// The host code set of a first run from the locale's code set (as
// nl_langinfo(CODESET) names it): UTF-8, or the matching ISO or Windows
// set. The built-in default stays when the locale does not say: the ASCII
// of C and POSIX, a set the program does not have, or nothing.
void ApplyLocaleCodeSet(Record& rec, std::string_view codeSet);

// The screen the program starts on, for sizing the first font.
struct DisplaySize {
    int width = 0, height = 0;  // pixels
    int rows = 24;              // emulated rows
};

// The first-run dialog: its title, text, list, selection and buttons.
platform::ListChoice FirstRunChoice(std::string_view caption = "QuillWin");

// Asks for the terminal type ("SCOANSI" also asks which style), then sets
// the screen font and the host system (UNIX). False when the user chose
// Abort: the program ends. The keys file that fits is the caller's to choose.
bool RunFirstRun(Record& rec, platform::Dialogs& dialogs,
                 std::optional<DisplaySize> display = std::nullopt,
                 std::string_view caption = "QuillWin");

}  // namespace qw::settings
