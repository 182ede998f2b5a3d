// File operations the command language needs beyond reading and writing
// whole files.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace qw::platform {

namespace {
int Result(int r) { return r == 0 ? 0 : errno; }
}  // namespace

bool StandardStreamsAreTerminal() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsSymbolicLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int RemoveFile(const std::string& path) { return Result(::unlink(path.c_str())); }
int MakeDirectory(const std::string& path) { return Result(::mkdir(path.c_str(), 0755)); }
int ChangeDirectory(const std::string& path) { return Result(::chdir(path.c_str())); }

int RenameNoReplace(const std::string& from, const std::string& to) {
    return Result(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
}

std::FILE* OpenRegularFileForWriting(const std::string& path, OutputMode mode, int& error) {
    // Not blocking, so a pipe without a reader cannot hold the program up.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (mode == OutputMode::kCreate) flags |= O_EXCL;
    else if (mode == OutputMode::kReplace) flags |= O_TRUNC;
    else flags |= O_APPEND;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = EINVAL;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "ab");
    if (!f) {
        error = errno;
        ::close(fd);
    }
    return f;
}

std::FILE* CreatePrivateFile(const std::string& dir, std::string_view prefix, std::string_view suffix,
                             std::string& path, int& error) {
    std::string name = JoinPath(dir, std::string(prefix) + "XXXXXX" + std::string(suffix));
    const int fd = ::mkostemps(name.data(), int(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        error = errno;
        ::close(fd);
        ::unlink(name.c_str());
        return nullptr;
    }
    path = std::move(name);
    return f;
}

}  // namespace qw::platform
