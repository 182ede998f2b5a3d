#pragma once
// The console front end: the program inside the text terminal it was started
// from (an xterm, a terminal reached over SSH, a tmux pane). It implements
// the main loop's window port as the Qt window does, over curses:
//
//   std::string why;
//   auto console = qw::platform::console::ConsoleFrontEnd::Open(pollPump, why);
//   if (!console)  -> standard input and output are not a usable terminal (why)
//   console->Display()  the DisplaySink for the screen buffer
//   console->Pump()     the event pump: the poll pump's watches, the keys and
//                       the repaint of what changed
//   console->Dialogs()  questions in a framed box on the outer terminal
//
// The outer terminal is given back as it was when the front end is
// destroyed, on a fatal signal, and on SIGTERM, SIGHUP and SIGINT (which end
// the run: EndSignal() says which came).
#include <memory>
#include <string>

#include "core/services.h"
#include "platform/dialogs.h"
#include "platform/display_sink.h"
#include "platform/event_pump.h"

namespace qw::platform::console {

// The key that starts the front end's own commands (Ctrl-]); pressed twice it
// goes to the host.
constexpr char32_t kPrefixKey = 0x1D;

class ConsoleFrontEnd final : public core::WindowPort, public platform::EventPump {
public:
    // Takes over the terminal on standard input and output. nullptr with
    // `error` set when they are not a terminal or its type is unknown.
    static std::unique_ptr<ConsoleFrontEnd> Open(platform::EventPump& inner, std::string& error);
    ~ConsoleFrontEnd() override;
    ConsoleFrontEnd(const ConsoleFrontEnd&) = delete;
    ConsoleFrontEnd& operator=(const ConsoleFrontEnd&) = delete;

    platform::DisplaySink& Display();
    platform::EventPump& Pump() { return *this; }
    platform::Dialogs& Dialogs();
    // The signal that ended the run (SIGTERM, SIGHUP, SIGINT), or 0.
    int EndSignal() const;
    // Writes what changed to the outer terminal now.
    void Flush();

    // The main loop's window port.
    bool Create(const core::StartupOptions&) override { return true; }
    void Pump(bool fromMainLoop) override;
    void WaitForEvents(int timeoutMs) override;
    void Clear() override {}
    void Message(std::string_view text) override;
    bool MenuAllowsCorrection() const override { return false; }
    bool Closed() const override;
    void Attach(core::WindowEvents& events) override;
    bool DrawsStatusLine() const override { return true; }
    void ShowStatus(std::string_view text) override;
    void ShowIndicators(const core::StatusIndicators& indicators) override;
    void FollowScreen(const core::ScreenLook& look) override;

    // The event pump.
    bool PumpPending() override;
    platform::FdWatchRegistry* Watches() override;

    struct Impl;

private:
    ConsoleFrontEnd();
    std::unique_ptr<Impl> impl_;
};

}  // namespace qw::platform::console
