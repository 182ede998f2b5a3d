#include <gtest/gtest.h>

#include <filesystem>

#include "core/record_settings.h"
#include "platform/headless/headless_services.h"

using namespace qw;
namespace s = qw::settings;

TEST(RecordSettings, OverridesReachTheRecordAndTheSpine) {
    auto root = std::filesystem::temp_directory_path() / "qw-core-record-settings";
    std::filesystem::create_directories(root);
    platform::ProgramDirs dirs{root.string(), root.string(), (root / "config").string(), root.string()};
    s::SettingsState state;
    platform::QueueDialogs dialogs;
    core::RecordSettings port(state, dialogs, dirs, false);

    core::StartupOptions o;
    o.settingsOrigin = core::kOriginNew;
    o.settingsNamed = true;
    o.hostNamed = true;
    o.host = "h.example:2323";
    o.connectionKind = core::kKindTelnet;
    o.terminalType = "VT100";
    o.credentials = "bob:secret";
    port.Load(o);
    port.ApplyOverrides(o);

    core::SpineSettings v = port.Values();
    EXPECT_EQ(v.hostName, "h.example:2323");
    EXPECT_EQ(v.connectionKind, core::kKindTelnet);
    EXPECT_EQ(v.terminalType, "VT100");
    EXPECT_EQ(v.userName, "bob");
    EXPECT_EQ(v.password, "secret");
    EXPECT_EQ(v.loginPrompts, "login:|logon:|user:|username:");
    EXPECT_TRUE(port.Continue());
    // A password given on the command line is for this run only.
    EXPECT_EQ(s::DiskImage(state)[s::kPassword.offset], 0);
    std::filesystem::remove_all(root);
}

TEST(RecordSettings, TheSerialFormGoesToTheLineSettings) {
    s::SettingsState state;
    platform::QueueDialogs dialogs;
    platform::ProgramDirs dirs{"/nonexistent", "/nonexistent", "/nonexistent/config", "/nonexistent"};
    core::RecordSettings port(state, dialogs, dirs, false);
    core::StartupOptions o;
    o.settingsOrigin = core::kOriginNew;
    o.settingsNamed = true;
    port.Load(o);
    o.hostNamed = true;
    o.connectionKind = core::kKindSerial;
    o.host = "/dev/ttyUSB0:115200,8,N,1";
    port.ApplyOverrides(o);
    EXPECT_EQ(s::Get(state.record, s::kHostName), "/dev/ttyUSB0");
    EXPECT_EQ(s::Get(state.record, s::kBaud), 1152);
    EXPECT_EQ(s::Get(state.record, s::kDataBits), 8);
    EXPECT_EQ(s::Get(state.record, s::kParity), 'N');
    EXPECT_EQ(s::Get(state.record, s::kStopBits), 1);
}
