#include "ssh/dialog_prompts.h"
#include "ssh/ssh_connection.h"

#include "../comm/comm_fixture.h"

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

namespace {

struct AnsweringDialogs final : platform::Dialogs {
    std::vector<std::string> asked;
    std::optional<std::string> text, secret;
    void Message(std::string_view, std::string_view) override {}
    int Ask(std::string_view, std::string_view, const std::vector<std::string>&) override { return -1; }
    int ChooseFromList(std::string_view, const std::vector<std::string>&) override { return -1; }
    std::optional<std::string> AskText(std::string_view caption, std::string_view prompt,
                                       std::string_view proposed) override {
        asked.push_back(std::string(caption) + "|" + std::string(prompt) + "|" + std::string(proposed));
        return text;
    }
    std::optional<std::string> AskSecret(std::string_view caption, std::string_view prompt) override {
        asked.push_back(std::string(caption) + "|" + std::string(prompt));
        return secret;
    }
};

}  // namespace

TEST(SshSettings, PromptsThroughTheDialogs) {
    AnsweringDialogs d;
    DialogPrompts p(d);
    d.text = "alice";
    d.secret = "s3cret";
    std::string user = "bob", password;
    ASSERT_TRUE(p.LoginAndPassword(user, password));
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(password, "s3cret");
    EXPECT_EQ(d.asked[0], "Login and Password|Username:|bob");  // pre-filled with the stored name
    EXPECT_EQ(p.Passphrase("work key"), "s3cret");
    EXPECT_EQ(d.asked.back(), "Private Key Passphrase|Passphrase for key \"work key\":");
    d.secret.reset();
    EXPECT_FALSE(p.Password("alice"));
    user = "x";
    EXPECT_FALSE(p.LoginAndPassword(user, password));
    EXPECT_EQ(user, "x");
}

// A server that takes nothing: the send times out, and since a packet cut
// short would leave the stream out of step, the link is closed.
TEST(SshConnectionLink, SendTimeoutClosesTheLink) {
    comm::testing::CommFixture f;
    RegisterSshProtocol(f.c, SshServices{});
    f.sock->Feed("SSH-2.0-OpenSSH_9.2\r\n");
    f.sock->sendError = platform::net_error::kWouldBlock;
    EXPECT_EQ(f.Open(comm::kKindSsh), comm::kOpenSshLoginFailed) << f.c.traceText;
    EXPECT_FALSE(comm::IsConnected(f.c));
    EXPECT_TRUE(f.TraceHas("SSH packet cut short, link closed")) << f.c.traceText;
    EXPECT_TRUE(f.sock->closed);
}
