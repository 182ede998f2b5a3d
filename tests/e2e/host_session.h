#pragma once
// The whole program on a local program of the test's own, on a
// pseudo-terminal: the host's output goes through the emulation and the
// host functions, and what the program sends goes back to it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "comm/connection_settings.h"
#include "app/application.h"
#include "core/windowless_port.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_services.h"
#include "platform/posix/poll_pump.h"
#include "support/peers.h"

namespace qw::e2e {

struct HostSession {
    platform::PollPump pump;
    platform::QueueDialogs dialogs;
    platform::HeadlessDisplay display;
    core::WindowlessPort window{pump, dialogs};
    TempDir dir;
    std::unique_ptr<core::Application> app;

    // `script` runs in the session's own folder; the screen is drawn on
    // `sink` when one is given.
    explicit HostSession(const std::string& script, platform::DisplaySink* sink = nullptr) {
        const std::string command = "cd '" + dir.path + "' && " + script;
        platform::ProgramDirs dirs{dir.path, dir.path, dir.path, dir.path, dir.path};
        app = std::make_unique<core::Application>(
            core::Platform{&platform::SystemClock(), &pump, &dialogs, sink ? sink : &display, &window, false}, dirs, core::ProgramOptions{});
        core::StartupOptions o;
        o.settingsOrigin = core::kOriginNone;
        o.settingsNamed = true;
        EXPECT_TRUE(app->Spine().Start(o, dirs));
        settings::Record& r = app->Settings().record;
        settings::Set(r, settings::kConnectionType, uint8_t(comm::kKindLocalProgram));
        settings::Set(r, comm::kLocalCommand, command);
        comm::ApproveLocalProgram(app->Link(), command);
        EXPECT_EQ(comm::OpenConnection(app->Link(), true), 0) << app->Link().traceText;
    }
    ~HostSession() { comm::CloseConnection(app->Link()); }

    // Main-loop turns until `done` or ten seconds.
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            pump.WaitForEvents(10);
            app->Spine().Step();
        }
        return true;
    }
    bool ScreenHas(const std::string& text) {
        for (int r = 1; r <= app->Screen().Rows(); ++r)
            if (app->Screen().RowText(r).find(text) != std::string::npos) return true;
        return false;
    }
    bool TraceHas(const std::string& text) { return app->Link().traceText.find(text) != std::string::npos; }
};

}  // namespace qw::e2e
