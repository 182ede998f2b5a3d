#include "command/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qw::command {

bool OutputFile::Open(const std::string& path, Mode mode, int& error) {
    // Not blocking, so a pipe without a reader cannot hold the program up.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (mode == Mode::kCreate) flags |= O_EXCL;  // an existing file is never touched
    else if (mode == Mode::kReplace) flags |= O_TRUNC;
    else flags |= O_APPEND;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // a device or a pipe is no output file
        ::close(fd);
        error = EINVAL;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "ab");
    if (!f) {
        error = errno;
        ::close(fd);
        return false;
    }
    file_.reset(f);
    path_ = path;
    return true;
}

bool OutputFile::Write(std::string_view bytes) {
    return file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size();
}

bool OutputFile::Close() {
    if (!file_) return true;
    const bool ok = std::fclose(file_.release()) == 0;
    return ok;
}

}  // namespace qw::command
