#include "settings/desktop_launcher.h"

#include <vector>

namespace qw::settings {
namespace {

bool HasControl(std::string_view s) {
    for (char c : s)
        if (uint8_t(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// A string value: backslashes doubled.
std::string Value(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// One quoted argument of the Exec key: ", `, $ and \ take a backslash, a
// field code's % is doubled; then the string escaping doubles backslashes.
std::string ExecArgument(std::string_view s) {
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return Value(quoted);
}

}  // namespace

std::optional<std::string> DesktopExecArgument(std::string_view s) {
    if (HasControl(s)) return std::nullopt;
    return ExecArgument(s);
}

std::optional<std::string> DesktopLauncherText(std::string_view name, std::string_view program,
                                               std::string_view settingsFile) {
    if (HasControl(name) || HasControl(program) || HasControl(settingsFile)) return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + Value(name) + "\n"
           "Comment=QuillWin with the settings " + Value(settingsFile) + "\n"
           "Exec=" + ExecArgument(program) + " " + ExecArgument(settingsFile) + "\n"
           "Terminal=false\n";
}

bool CreateDesktopLauncher(const platform::ProgramDirs& dirs, std::string_view name,
                           std::string_view settingsFile, std::string& message) {
    std::string file(name);
    for (auto& c : file)
        if (c == '/' || c == '\\') c = '_';
    auto text = DesktopLauncherText(name, platform::JoinPath(dirs.programDir, "quillwin"),
                                    settingsFile);
    if (file.empty() || file[0] == '.' || !text || dirs.desktopDir.empty()) {
        message = "UNABLE TO CREATE DESKTOP ICON: " + std::string(name);
        return false;
    }
    std::string path = platform::JoinPath(dirs.desktopDir, file + ".desktop");
    if (platform::FindFile(path)) {
        message = "DESKTOP ICON EXISTS: " + path;
        return false;
    }
    platform::MakeDirectories(dirs.desktopDir);
    // Desktops start only launchers that are marked executable.
    if (!platform::WriteFileAtomic(path, std::vector<uint8_t>(text->begin(), text->end()), 0755)) {
        message = "UNABLE TO CREATE DESKTOP ICON: " + path;
        return false;
    }
    return true;
}

}  // namespace qw::settings
