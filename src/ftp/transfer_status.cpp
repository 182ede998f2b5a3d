#include "ftp/transfer_status.h"

#include <cmath>
#include <cstdio>

namespace qw::ftp {

int PercentDone(const TransferStatus& s) {
    if (s.total == 0) return -1;
    return int(std::lround(double(s.done) / double(s.total) * 100.0));
}

std::string TimeToCompletion(const TransferStatus& s) {
    if (s.total == 0 || s.done == 0) return {};
    const uint64_t left = s.done >= s.total ? 0 : s.total - s.done;
    const uint64_t ms = uint64_t(std::llround(double(left) / double(s.done) * double(s.elapsedMs)));
    const uint64_t seconds = ms / 1000;
    char buf[32];
    if (seconds >= 3600)
        std::snprintf(buf, sizeof buf, "%llu:%02llu:%02llu", (unsigned long long)(seconds / 3600),
                      (unsigned long long)(seconds / 60 % 60), (unsigned long long)(seconds % 60));
    else
        std::snprintf(buf, sizeof buf, "%llu:%02llu", (unsigned long long)(seconds / 60),
                      (unsigned long long)(seconds % 60));
    return buf;
}

}  // namespace qw::ftp
