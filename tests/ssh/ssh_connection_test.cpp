#include "ssh/ssh_connection.h"

#include <gtest/gtest.h>

using namespace qw;
using namespace qw::ssh;

TEST(SshSettings, OptionsFromTheRecord) {
    settings::Record r = settings::Defaults();
    SshOptions d = SshOptionsFromRecord(r, nullptr);
    EXPECT_EQ(d.preferredVersion, 2);
    EXPECT_FALSE(d.compression);
    EXPECT_EQ(d.preferredCipher, 0);
    EXPECT_EQ(d.termName, "vt220");  // no TERM name: the terminal type in lower case
    EXPECT_EQ(d.backspace, 8);
    ASSERT_EQ(d.environment.size(), 1u);
    EXPECT_EQ(d.environment[0].first, "QUILL");

    settings::Set(r, settings::kSshVersion, 1);
    settings::Set(r, settings::kSshCompression, true);
    settings::Set(r, settings::kSshCipher, 7);  // out of range: 3DES
    settings::Set(r, settings::kSshShortHmac, true);
    settings::Set(r, settings::kSshKeyFile, "keys\\id.ppk");
    settings::Set(r, settings::kUserName, "${USER}x");
    settings::Set(r, settings::kLoginWizard, true);
    settings::Set(r, settings::kTerminalName, "xterm;vt100");
    settings::Set(r, settings::kEnvironment, "A=${USER};B=2;junk;=x");
    settings::Set(r, settings::kBackspaceChar, 127);
    auto expand = [](const std::string& s) {
        std::string out = s;
        size_t at = out.find("${USER}");
        if (at != std::string::npos) out.replace(at, 7, "bob");
        return out;
    };
    SshOptions o = SshOptionsFromRecord(r, expand);
    EXPECT_EQ(o.preferredVersion, 1);
    EXPECT_TRUE(o.compression);
    EXPECT_EQ(o.preferredCipher, 0);
    EXPECT_TRUE(o.sha1Key16);
    EXPECT_EQ(o.keyFile, "keys/id.ppk");
    EXPECT_EQ(o.userName, "bobx");
    EXPECT_TRUE(o.autoLogin);
    EXPECT_EQ(o.termName, "xterm");
    ASSERT_EQ(o.environment.size(), 2u);
    EXPECT_EQ(o.environment[0], (std::pair<std::string, std::string>("A", "bob")));
    EXPECT_EQ(o.environment[1], (std::pair<std::string, std::string>("B", "2")));
    EXPECT_EQ(o.backspace, 127);
    EXPECT_EQ(HostKeyFileIn("/home/u/.config/quillwin"), "/home/u/.config/quillwin/SshHostKeys");
}
