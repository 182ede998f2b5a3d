#pragma once
// The window port of a run without a window.
#include "core/services.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"

namespace qw::core {

// No window: the pump and the messages go to the platform services.
class WindowlessPort : public WindowPort {
public:
    WindowlessPort(platform::EventPump& pump, platform::Dialogs& dialogs) : pump_(pump), dialogs_(dialogs) {}
    bool Create(const StartupOptions&) override { return true; }
    void Pump(bool) override { pump_.PumpPending(); }
    void WaitForEvents(int timeoutMs) override { pump_.WaitForEvents(timeoutMs); }
    void Clear() override {}
    void Message(std::string_view text) override { dialogs_.Message("QuillWin", text); }

private:
    platform::EventPump& pump_;
    platform::Dialogs& dialogs_;
};

}  // namespace qw::core
