// Passwords kept in a real Secret Service (gnome-keyring on a private
// session bus) instead of the settings file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/files.h"
#include "platform/secret_store.h"
#include "settings/settings_file.h"
#include "support/peers.h"

namespace qw {
namespace {

TEST(SettingsSecretStore, PasswordLivesInTheKeyringNotInTheFile) {
    if (e2e::FindProgram("dbus-daemon").empty()) GTEST_SKIP() << "dbus-daemon missing (package dbus)";
    if (e2e::FindProgram("gnome-keyring-daemon").empty())
        GTEST_SKIP() << "gnome-keyring-daemon missing (package gnome-keyring)";

    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(platform::OpenDesktopSecretStore(), nullptr);  // no session: no store

    e2e::TempDir tmp;
    std::filesystem::create_directories(tmp.File("run"));
    std::filesystem::permissions(tmp.File("run"), std::filesystem::perms::owner_all);
    setenv("HOME", tmp.path.c_str(), 1);
    setenv("XDG_DATA_HOME", tmp.File("data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", tmp.File("run").c_str(), 1);
    // A private session bus that starts no services of its own, so that the
    // keyring below is the only Secret Service on it: the standard session
    // configuration without its service folders.
    auto standard = platform::ReadFile("/usr/share/dbus-1/session.conf");
    if (!standard) GTEST_SKIP() << "/usr/share/dbus-1/session.conf missing (package dbus)";
    std::string bus = tmp.File("bus");
    std::string conf(standard->begin(), standard->end());
    auto swap = [&](const std::string& from, const std::string& to) {
        auto at = conf.find(from);
        if (at != std::string::npos) conf.replace(at, from.size(), to);
        return at != std::string::npos;
    };
    swap("<standard_session_servicedirs />", "");
    ASSERT_TRUE(swap("<listen>unix:tmpdir=/tmp</listen>", "<listen>unix:path=" + bus + "</listen>"));
    std::ofstream(tmp.File("bus.conf")) << conf;
    e2e::Peer dbus, keyring;
    ASSERT_TRUE(dbus.Start({"dbus-daemon", "--nofork", "--config-file=" + tmp.File("bus.conf")},
                           tmp.File("dbus.log")));
    for (int i = 0; i < 250 && !std::filesystem::exists(bus); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1);
    // The login keyring is created and unlocked with the password on stdin.
    ASSERT_TRUE(keyring.Start({"sh", "-c",
                               "printf test | exec gnome-keyring-daemon --foreground --unlock "
                               "--components=secrets"},
                              tmp.File("keyring.log")));
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        up = e2e::Shell("dbus-send --session --print-reply --reply-timeout=2000 "
                        "--dest=org.freedesktop.DBus "
                        "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                        "string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'") == 0;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(up) << "the keyring did not come up on the session bus";

    auto store = platform::OpenDesktopSecretStore();
    ASSERT_TRUE(store);

    std::string path = tmp.File("s.def");
    settings::SettingsState s;
    s.secrets = store.get();
    settings::LoadSettings(s, settings::LookUpSettingsFile(path, settings::kOriginKeyed, true, {}));
    settings::Set(s.record, settings::kHostName, "h.example");
    ASSERT_TRUE(settings::SetPassword(s, "sesame", true));
    auto saved = settings::WriteSettingsFile(s, path);
    ASSERT_EQ(saved.status, settings::SaveStatus::Saved) << saved.message;
    auto bytes = platform::ReadFile(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ((*bytes)[settings::kPassword.offset], 0);
    EXPECT_EQ(store->Lookup(path, "h.example"), "sesame");

    settings::SettingsState back;
    back.secrets = store.get();
    settings::LoadSettings(back, settings::LookUpSettingsFile(path, settings::kOriginKeyed, true, {}));
    EXPECT_EQ(settings::CurrentPassword(back), "sesame");
    EXPECT_FALSE(settings::SettingsChanged(back));

    // Clearing the password removes it from the keyring at the next save.
    ASSERT_TRUE(settings::SetPassword(back, "", true));
    ASSERT_EQ(settings::WriteSettingsFile(back, path).status, settings::SaveStatus::Saved);
    EXPECT_EQ(store->Lookup(path, "h.example"), std::nullopt);
}

}  // namespace
}  // namespace qw
