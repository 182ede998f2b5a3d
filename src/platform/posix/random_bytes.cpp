#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace qw::platform {

bool SystemRandomBytes(uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t got = getrandom(out + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += std::size_t(got);
    }
    return true;
}

}  // namespace qw::platform
