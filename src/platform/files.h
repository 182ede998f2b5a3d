#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw::platform {

// The folders the program reads and writes.
struct ProgramDirs {
    std::string programDir;   // folder of the executable (read-only defaults)
    std::string shareDir;     // programDir/../share/quillwin
    std::string configDir;    // $XDG_CONFIG_HOME/quillwin (or ~/.config/quillwin)
    std::string downloadDir;  // $XDG_DOWNLOAD_DIR, else the home folder
    std::string desktopDir;   // $XDG_DESKTOP_DIR, else ~/Desktop
};

// Finds the folders for the running program; argv0 helps when /proc is absent.
ProgramDirs DiscoverProgramDirs(const char* argv0);

bool FileExists(const std::string& path);       // a regular file
// An existing file that must not be written: no write permission bit is set
// (the file was marked read-only), or this process may not write it.
bool IsReadOnlyFile(const std::string& path);
bool DirectoryExists(const std::string& path);
std::string CurrentDirectory();
// Joins a folder and a name; accepts "\" as a separator in `name`.
std::string JoinPath(std::string_view dir, std::string_view name);
// A relative path is made absolute against the current directory.
std::string MakeAbsolute(const std::string& path);
// The folder part of a path ("." when it has none) and its last component.
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);
// Turns "\" separators into "/".
std::string NormalizeSeparators(std::string_view path);
// The exact path if it exists, else a case-insensitive match of its last
// component in its folder, else nullopt.
std::optional<std::string> FindFile(const std::string& path);
// Names (not paths) of the regular files in `dir` whose names end with
// `suffix`, compared without regard to case; sorted.
std::vector<std::string> ListFiles(const std::string& dir, std::string_view suffix);

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path);
// At most `limit` bytes from the start of the file.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path, std::size_t limit);
// Writes a temporary file beside `path`, flushes it and renames it over.
// `mode` is the new file's permission bits. A symbolic link is followed, so
// the file it points to is replaced and the link stays; a path that holds
// something other than a regular file (a device, a pipe) is not replaced.
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& data,
                     unsigned mode = 0644);
bool MakeDirectories(const std::string& path);

// Text for the program's console output (stderr).
void ConsoleWrite(std::string_view text);

}  // namespace qw::platform
