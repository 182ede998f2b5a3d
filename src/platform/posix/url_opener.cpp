#include "platform/posix/url_opener.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qw::platform {

bool DesktopUrlOpener::Open(std::string_view url, std::string& error) {
    // "--" would be taken as the URL by some openers; a URL that starts with
    // "-" is refused instead, so it can never be read as an option.
    if (url.empty() || url.front() == '-') {
        error = "not a URL";
        return false;
    }
    std::string arg(url);
    char* argv[] = {opener_.data(), arg.data(), nullptr};
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = strerror(errno);
        return false;
    }
    // Two forks: the opener belongs to init at once, so no child is left for
    // the program to reap. A failed exec sends its errno through the pipe;
    // a successful one closes it.
    const pid_t pid = fork();
    if (pid < 0) {
        error = strerror(errno);
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (pid == 0) {
        close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            const int devnull = open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, 0);
                dup2(devnull, 1);
            }
            execvp(argv[0], argv);
            const int e = errno;
            (void)!write(report[1], &e, sizeof e);
            _exit(127);
        }
        if (grandchild < 0) {
            const int e = errno;
            (void)!write(report[1], &e, sizeof e);
        }
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int childErrno = 0;
    ssize_t n;
    while ((n = read(report[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (n == ssize_t(sizeof childErrno)) {
        error = opener_ + ": " + strerror(childErrno);
        return false;
    }
    return true;
}

}  // namespace qw::platform
