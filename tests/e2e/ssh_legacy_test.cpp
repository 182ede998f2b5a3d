// The SSH client against servers that speak what OpenSSH no longer does:
// SSH-1 (a server of the tests' own) and, on paramiko, plain "zlib"
// compression and blowfish-cbc.
#include <gtest/gtest.h>

#include "ssh_support.h"

using namespace qw;
using namespace qw::e2e;

namespace {

std::string Fixture(const char* name) { return std::string(QW_SOURCE_DIR) + "/tests/e2e/fixtures/" + name; }

bool PythonHas(const char* module) {
    return Shell(std::string("/usr/bin/python3 -c 'import ") + module + "' >/dev/null 2>&1") == 0;
}

std::unique_ptr<SshSession> Connect(const ssh::SshOptions& o, ssh::SshPrompts* prompts) { return SshLogin(o, prompts); }

bool Await(SshSession& r, const std::string& text) { return r.Await(text); }

ssh::SshOptions Base(int port, const TempDir& dir) {
    return LoopbackOptions(port, "tester", "vt320", 90, 33, dir.File("SshHostKeys"));
}

}  // namespace

TEST(SshLegacy, Ssh1SessionsWithEachCipherKeyAndCompression) {
    if (!PythonHas("cryptography")) GTEST_SKIP() << "needs python3-cryptography for the SSH-1 test server";
    if (FindProgram("puttygen").empty()) GTEST_SKIP() << "needs puttygen (putty-tools)";
    TempDir dir;
    ASSERT_EQ(Shell("puttygen -q -t rsa1 -b 1024 -C 'old key' -o " + dir.File("id.key") + " -O private --new-passphrase /dev/null"), 0);
    ASSERT_EQ(Shell("puttygen -O public -o " + dir.File("id.pub") + " " + dir.File("id.key")), 0);
    int port = FreePort();
    Peer server;
    ASSERT_TRUE(server.Start({"/usr/bin/python3", Fixture("ssh1_server.py"), std::to_string(port), "tester", "pw1",
                              dir.File("id.pub")}, dir.File("server.log")));
    ASSERT_TRUE(WaitForPort(port));
    struct Case {
        int cipher;
        bool compression;
        std::string key, expect;
    } cases[] = {
        {0, false, "", "ZLIB=0 CIPHER=3"},
        {1, true, "", "ZLIB=1 CIPHER=6"},
        {2, false, "id.key", "ZLIB=0 CIPHER=2"},
        {0, true, "id.key", "ZLIB=1 CIPHER=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expect + " " + c.key);
        QueuePrompts prompts;
        prompts.passwords = {c.key.empty() ? "wrong" : "", "pw1"};
        ssh::SshOptions o = Base(port, dir);
        o.preferredVersion = 1;
        o.preferredCipher = c.cipher;
        o.compression = c.compression;
        o.backspace = 8;
        if (!c.key.empty()) o.keyFile = dir.File(c.key);
        auto r = Connect(o, &prompts);
        ASSERT_TRUE(r->client->Running()) << r->client->Error() << "\n" << r->trace;
        EXPECT_EQ(r->client->ProtocolVersion(), 1);
        ASSERT_TRUE(Await(*r, c.expect)) << r->link.screen;
        EXPECT_NE(r->link.screen.find("TERM=vt320 SIZE=90x33 VERASE=8"), std::string::npos) << r->link.screen;
        EXPECT_NE(r->trace.find("Remote: debug text from the test server"), std::string::npos);
        EXPECT_EQ(r->trace.find("pw1"), std::string::npos);  // the password never reaches the trace
        if (c.key.empty()) {
            EXPECT_NE(r->link.screen.find("Access denied"), std::string::npos);
        }
        r->client->WindowSize(100, 40);
        ASSERT_TRUE(Await(*r, "RESIZE=100x40"));
        r->link.Type("big 40");
        ASSERT_TRUE(Await(*r, "BIG-DONE")) << r->client->Error();
        EXPECT_NE(r->link.screen.find(std::string("0123456789abcdef") + "0123456789abcdef"), std::string::npos);
        r->link.Type("exit");
        r->link.RunUntil([&] { return r->client->Closed(); }, 10000);
        EXPECT_TRUE(r->client->Closed());
        EXPECT_EQ(r->client->Error(), "");
    }
    {  // Preferring version 2, an SSH-1-only server is refused.
        QueuePrompts prompts;
        auto r = Connect(Base(port, dir), &prompts);
        EXPECT_FALSE(r->client->Running());
        EXPECT_NE(r->client->Error().find("only SSH protocol version 1"), std::string::npos) << r->client->Error();
    }
}

TEST(SshLegacy, ParamikoZlibAndBlowfish) {
    if (!PythonHas("paramiko")) GTEST_SKIP() << "needs python3-paramiko";
    TempDir dir;
    for (std::string cipher : {"blowfish-cbc", "3des-cbc"}) {
        SCOPED_TRACE(cipher);
        int port = FreePort();
        Peer server;
        ASSERT_TRUE(server.Start({"/usr/bin/python3", Fixture("ssh2_paramiko_server.py"), std::to_string(port),
                                  "tester", "pw2", cipher}, dir.File("paramiko.log")));
        ASSERT_TRUE(WaitForPort(port));
        QueuePrompts prompts;
        prompts.passwords = {"pw2"};
        ssh::SshOptions o = Base(port, dir);
        o.classicAlgorithmsOnly = true;
        o.compression = true;
        o.preferredCipher = cipher == "blowfish-cbc" ? 1 : 0;
        o.environment = {{"LANG", "C"}, {"QW_TEST", "yes"}};
        auto r = Connect(o, &prompts);
        ASSERT_TRUE(r->client->Running()) << r->client->Error() << "\n" << r->trace;
        EXPECT_EQ(r->client->Algorithms(), "diffie-hellman-group1-sha1 ssh-dss " + cipher + " hmac-sha1 zlib");
        ASSERT_TRUE(Await(*r, "CIPHER=")) << r->link.screen << r->client->Error();
        EXPECT_NE(r->link.screen.find("TERM=vt320 SIZE=90x33 ENV=LANG=C,QW_TEST=yes GLOBAL=refused COMP=zlib CIPHER=" + cipher),
                  std::string::npos) << r->link.screen;
        EXPECT_NE(r->trace.find("Initialised zlib (RFC1950) compression"), std::string::npos);
        r->link.Type("big 64");
        ASSERT_TRUE(Await(*r, "BIG-DONE")) << r->client->Error();
        r->client->WindowSize(120, 50);
        ASSERT_TRUE(Await(*r, "RESIZE=120x50"));
        r->link.Type("exit");
        r->link.RunUntil([&] { return r->client->Closed(); }, 10000);
        EXPECT_TRUE(r->client->Closed());
    }
}
