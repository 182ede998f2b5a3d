// The host invokes the program's functions through its output: a local
// program on a pseudo-terminal sends host commands, a ZMODEM sender (sz)
// and a Kermit sender start transfers, and a false Kermit start is shown.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "comm/connection_settings.h"
#include "app/application.h"
#include "core/windowless_port.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_services.h"
#include "platform/posix/poll_pump.h"
#include "support/peers.h"

namespace qw::e2e {
namespace {

struct HostSession {
    platform::PollPump pump;
    platform::QueueDialogs dialogs;
    platform::HeadlessDisplay display;
    core::WindowlessPort window{pump, dialogs};
    TempDir dir;
    std::unique_ptr<core::Application> app;

    // `script` runs in the session's own folder.
    explicit HostSession(const std::string& script) {
        const std::string command = "cd '" + dir.path + "' && " + script;
        platform::ProgramDirs dirs{dir.path, dir.path, dir.path, dir.path, dir.path};
        app = std::make_unique<core::Application>(
            core::Platform{&platform::SystemClock(), &pump, &dialogs, &display, &window, false}, dirs, core::ProgramOptions{});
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

TEST(HostFunctionsE2E, HostCommandChangesTheTitle) {
    HostSession s("printf '\\036TITLE Set By The Host\\035'; echo; echo finished; sleep 5");
    ASSERT_TRUE(s.RunUntil([&] { return s.ScreenHas("finished"); })) << s.app->Screen().RowText(1);
    EXPECT_EQ(settings::Get(s.app->Settings().record, settings::kWindowTitle), "Set By The Host");
}

TEST(HostFunctionsE2E, ZmodemSenderAsksForAReceive) {
    if (FindProgram("sz").empty()) GTEST_SKIP() << "sz missing (package lrzsz)";
    HostSession s("echo payload > f.txt; sz f.txt; echo \"sz ended $?\"; sleep 5");
    s.app->HostFunctions().zmodemAutoReceive = true;
    ASSERT_TRUE(s.RunUntil([&] { return s.TraceHas("ZMODEM receive not available"); })) << s.app->Link().traceText;
    // Without a receiver the sender is told to stop, and does.
    EXPECT_TRUE(s.RunUntil([&] { return s.ScreenHas("sz ended"); })) << s.app->Screen().RowText(1);
}

TEST(HostFunctionsE2E, KermitSenderAsksForAReceive) {
    if (FindProgram("kermit").empty()) GTEST_SKIP() << "kermit missing (package ckermit)";
    HostSession s("echo payload > k.txt; kermit -Y -C 'set delay 0, send k.txt, exit'");
    settings::Set(s.app->Settings().record, settings::kKermitAutoReceive, uint8_t(1));
    EXPECT_TRUE(s.RunUntil([&] { return s.TraceHas("Kermit receive not available"); })) << s.app->Link().traceText;
}

TEST(HostFunctionsE2E, FalseKermitStartIsShown) {
    HostSession s("printf '\\001abc false start\\n'; sleep 5");
    settings::Set(s.app->Settings().record, settings::kKermitAutoReceive, uint8_t(1));
    EXPECT_TRUE(s.RunUntil([&] { return s.ScreenHas("abc false start"); })) << s.app->Screen().RowText(1);
    EXPECT_FALSE(s.TraceHas("Kermit receive not available"));
}

}  // namespace
}  // namespace qw::e2e
