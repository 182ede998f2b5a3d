#pragma once
#include <cstdio>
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
    std::string downloadDir;  // $XDG_DOWNLOAD_DIR, else ~/Downloads (never the home folder itself)
    std::string desktopDir;   // $XDG_DESKTOP_DIR, else ~/Desktop
    std::string homeDir;      // $HOME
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
// The path with every symbolic link followed and "." and ".." taken out,
// when it exists.
std::optional<std::string> RealPath(const std::string& path);
// Two names of the same folder (after links), or the same text when either
// does not exist.
bool SameFolder(const std::string& a, const std::string& b);
// Whether `path` is `dir` or lies beneath it (both as RealPath gives them).
bool IsWithin(const std::string& path, const std::string& dir);

// Where a relative name leads inside a folder, every symbolic link on the
// way followed.
enum class InsideProblem : uint8_t {
    kNone,
    kNoFolder,  // the folder does not exist
    kLinkOut,   // a link leads out of the folder, or nowhere
    kNotAFile,  // the name is a folder, a device, a pipe or a socket
};
struct InsidePath {
    std::string path;  // absolute, without links; a name not there yet is where it would be made
    InsideProblem problem = InsideProblem::kNone;
};
// `relative` holds names separated by "/", none of them empty, "." or "..".
InsidePath ResolveInside(const std::string& dir, const std::string& relative);

// Names (not paths) of the regular files in `dir` whose names end with
// `suffix`, compared without regard to case; sorted.
std::vector<std::string> ListFiles(const std::string& dir, std::string_view suffix);

// The entries of `dir` (without "." and ".."), sorted by name; a folder
// (or a link to one) has isDirectory set. Empty when it cannot be read.
struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
};
std::vector<DirectoryEntry> ListDirectory(const std::string& dir);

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

// Anything at the path, a dangling symbolic link included.
bool PathExists(const std::string& path);
bool IsSymbolicLink(const std::string& path);
// Each returns 0, or the errno of the failure.
int RemoveFile(const std::string& path);
int MakeDirectory(const std::string& path);
int ChangeDirectory(const std::string& path);
// Renames only while `to` is free: a file made there meanwhile is never
// replaced (EEXIST).
int RenameNoReplace(const std::string& from, const std::string& to);

// A regular file opened for writing, never a device or a pipe (EINVAL), and
// without waiting for a pipe's reader. kCreate refuses an existing name
// (EEXIST), kReplace empties it, kAppend adds to it; each makes a missing
// file. Null with the errno in `error` on failure.
enum class OutputMode { kCreate, kReplace, kAppend };
std::FILE* OpenRegularFileForWriting(const std::string& path, OutputMode mode, int& error);

// A new file only this user may read (mode 0600) in `dir`: `prefix`, six
// random characters and `suffix`; never a name that was there. Null with the
// errno in `error` on failure; `path` gets its name.
std::FILE* CreatePrivateFile(const std::string& dir, std::string_view prefix, std::string_view suffix,
                             std::string& path, int& error);

// A file written in pieces: they go to a temporary file beside it, which
// takes the file's place once, when it is finished. Each piece costs only its
// own bytes, and what was at the path stays whole until then.
class StagedFile {
public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile() { Finish(); }  // a file still open at the end is kept
    // Starts the temporary file; false when it cannot be made, or when the
    // path holds something other than a regular file. A symbolic link is
    // followed, as WriteFileAtomic does.
    bool Open(const std::string& path, unsigned mode = 0644);
    // False when not every byte was written; the file then keeps what came
    // before the piece.
    bool Append(std::string_view bytes);
    // Flushes the temporary file and renames it over the path; false (and
    // nothing left behind) when that failed. Nothing to do when not open.
    bool Finish();
    // Removes the temporary file; what is at the path stays as it was.
    void Discard();
    bool IsOpen() const { return fd_ >= 0; }
    std::size_t Size() const { return size_; }

private:
    int fd_ = -1;
    std::string path_;
    std::string temp_;
    std::size_t size_ = 0;
};

// Standard input and output are both a terminal (a person may sit there).
bool StandardStreamsAreTerminal();

// Text for the program's console output (stderr).
void ConsoleWrite(std::string_view text);

}  // namespace qw::platform
