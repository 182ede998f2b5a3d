#pragma once

namespace qw::platform {

class FdWatchRegistry;

// The window-message pump of the one main loop. Nested loops (transfers,
// dialling, modal dialogs) call the same pump so the window stays alive.
class EventPump {
public:
    virtual ~EventPump() = default;
    // Delivers every pending event; returns true when any was delivered.
    virtual bool PumpPending() = 0;
    // Waits at most timeoutMs for an event to arrive (does not deliver it);
    // a negative timeout waits for one however long it takes.
    virtual void WaitForEvents(int timeoutMs) = 0;
    // The descriptor watches this pump serves (platform/fd_watch.h): socket
    // and pty readiness wake WaitForEvents and run their callbacks inside
    // PumpPending. nullptr for a pump that watches no descriptors; the
    // connection layer then relies on its once-a-second poll.
    virtual FdWatchRegistry* Watches() { return nullptr; }
};

}  // namespace qw::platform
