#pragma once

namespace qw::platform {

// The window-message pump of the one main loop. Nested loops (transfers,
// dialling, modal dialogs) call the same pump so the window stays alive.
class EventPump {
public:
    virtual ~EventPump() = default;
    // Delivers every pending event; returns true when any was delivered.
    virtual bool PumpPending() = 0;
    // Waits at most timeoutMs for an event to arrive (does not deliver it).
    virtual void WaitForEvents(int timeoutMs) = 0;
};

}  // namespace qw::platform
