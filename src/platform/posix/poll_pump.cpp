#include "platform/posix/poll_pump.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <vector>

namespace qw::platform {

bool PollPump::Poll(int timeoutMs) {
    const auto& entries = watches_.Entries();
    bool anyActive = false;
    for (const auto& e : entries) anyActive |= e.events != 0;
    if (!anyActive) {
        if (timeoutMs > 0) {
            timespec ts{time_t(timeoutMs / 1000), long(timeoutMs % 1000) * 1000000L};
            nanosleep(&ts, nullptr);
        } else if (timeoutMs < 0) {
            ::poll(nullptr, 0, -1);  // nothing to watch: only a signal ends the wait
        }
        return false;
    }
    std::vector<pollfd> fds;
    std::vector<int> ids;
    for (const auto& e : entries) {
        // A watch with no events is paused: not even a hang-up is reported.
        if (e.events == 0) continue;
        short want = 0;
        if (e.events & kFdRead) want |= POLLIN;
        if (e.events & kFdWrite) want |= POLLOUT;
        if (e.events & kFdUrgent) want |= POLLPRI;
        fds.push_back(pollfd{e.fd, want, 0});
        ids.push_back(e.id);
    }
    int r = ::poll(fds.data(), nfds_t(fds.size()), timeoutMs);
    if (r <= 0) return false;
    bool any = false;
    for (size_t i = 0; i < fds.size(); ++i) {
        short got = fds[i].revents;
        if (!got) continue;
        unsigned ready = 0;
        if (got & POLLIN) ready |= kFdRead;
        if (got & POLLOUT) ready |= kFdWrite;
        if (got & POLLPRI) ready |= kFdUrgent;
        if (got & (POLLHUP | POLLERR | POLLNVAL)) ready |= kFdHangup;
        watches_.MarkReady(ids[i], ready);
        any = true;
    }
    return any;
}

void PollPump::WaitForEvents(int timeoutMs) {
    if (watches_.AnyReady()) return;
    Poll(timeoutMs < 0 ? -1 : timeoutMs);
}

bool PollPump::PumpPending() {
    Poll(0);
    return watches_.DispatchReady();
}

}  // namespace qw::platform
