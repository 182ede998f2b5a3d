#pragma once
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/fd_watch.h"

namespace qw::platform {

// The pump of a program without a window (headless runs and end-to-end
// tests): its only events are descriptor readiness. WaitForEvents polls
// every watched descriptor for at most the timeout (waking as soon as one is
// ready; a negative timeout waits until one is); PumpPending takes what is
// ready now and runs the callbacks.
class PollPump final : public EventPump {
public:
    bool PumpPending() override;
    void WaitForEvents(int timeoutMs) override;
    FdWatchRegistry* Watches() override { return &watches_; }

private:
    // Polls once; marks what is ready. true when anything is.
    bool Poll(int timeoutMs);
    FdWatchRegistry watches_;
};

}  // namespace qw::platform
