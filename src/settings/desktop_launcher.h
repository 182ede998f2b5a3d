#pragma once
// Desktop launchers: an icon on the desktop that starts the program with a
// given settings file (offered after "Save Settings As...").
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace qw::settings {

// The launcher's text, or nullopt when a value holds a control character
// (a launcher has no way to carry one).
std::optional<std::string> DesktopLauncherText(std::string_view name, std::string_view program,
                                               std::string_view settingsFile);

// One argument of a desktop file's Exec line, quoted and escaped as the
// file's value; nullopt when it holds a control character.
std::optional<std::string> DesktopExecArgument(std::string_view s);

// Writes "<desktop folder>/<name>.desktop" for the program of `dirs`. Never
// replaces an existing file. On failure returns false and sets `message`.
bool CreateDesktopLauncher(const platform::ProgramDirs& dirs, std::string_view name,
                           std::string_view settingsFile, std::string& message);

}  // namespace qw::settings
