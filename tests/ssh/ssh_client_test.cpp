#include "ssh/ssh_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "fake_server.h"
#include "ssh/host_key_store.h"

using namespace qw;
using namespace qw::ssh;
using namespace qw::ssh::testing;

namespace {

struct Harness {
    platform::ManualClock clock{1000};
    Prompts prompts;
    platform::QueueDialogs dialogs;
    std::string trace;
    SshOptions opt;
    std::unique_ptr<SshClient> client;
    std::unique_ptr<FakeServer> server;

    Harness() {
        opt.host = "alpha";
        opt.port = 22;
        opt.userName = "bob";
        opt.autoLogin = true;
        opt.acceptNewHostKey = true;
        opt.termName = "vt220";
        prompts.clock = &clock;
    }
    SshClient& Make(bool withDialogs = false, bool withPrompts = true) {
        client = std::make_unique<SshClient>(opt, withPrompts ? &prompts : nullptr, withDialogs ? &dialogs : nullptr, clock,
                                             [this](std::string_view t) { trace += std::string(t) + "\n"; });
        server = std::make_unique<FakeServer>(*client);
        client->Start();
        return *client;
    }
    std::string Screen() {
        std::string s(client->HostAvailable(), '\0');
        client->ReadHost(reinterpret_cast<uint8_t*>(s.data()), s.size());
        return s;
    }
    // Runs everything up to a running shell.
    void UpToShell() {
        prompts.passwords = {"pw"};
        Make();
        server->Hello();
        server->Kex();
        server->PasswordLogin("pw");
        server->OpenSession();
        ASSERT_TRUE(client->Running()) << client->Error() << trace;
    }
};

std::vector<std::string> KexinitLists(const Bytes& p) {
    Reader r(p);
    r.U8();
    r.Raw(16);
    std::vector<std::string> out;
    for (int i = 0; i < 10; ++i) out.emplace_back(r.StringView());
    EXPECT_FALSE(r.Bool());
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_TRUE(r.AtEnd());
    return out;
}

}  // namespace

TEST(SshVersion, IdentificationAndChoice) {
    struct Case {
        std::string server;
        int preferred;
        std::string sent;   // "" when the login must fail
        std::string error;  // then: why
    } cases[] = {
        {"Welcome to alpha\r\nSSH-2.0-OpenSSH_9.2\r\n", 2, "SSH-2.0-Quill\r\n", ""},
        {"SSH-1.99-Old\r\n", 2, "SSH-2.0-Quill\r\n", ""},
        {"SSH-1.99-Old\r\n", 1, "SSH-1.5-Quill\n", ""},
        {"SSH-2.0-New\n", 1, "SSH-2.0-Quill\r\n", ""},
        {"SSH-1.3-Older\n", 1, "SSH-1.3-Quill\n", ""},
        {"SSH-1.5-Old\n", 2, "", "Server supports only SSH protocol version 1; set the preferred version to 1 to use it"},
        {"SSH-two-x\r\n", 2, "", "Server sent a bad SSH identification: \"SSH-two-x\""},
        {"SSH-2.0\x1b[2J\r\n", 2, "", "Server sent a bad SSH identification: \"SSH-2.0?[2J\""},
    };
    for (const auto& c : cases) {
        Harness h;
        h.opt.preferredVersion = c.preferred;
        SshClient& client = h.Make();
        for (char ch : c.server) client.ReceiveWire(reinterpret_cast<const uint8_t*>(&ch), 1);  // byte by byte
        std::string sent(AsText(client.PendingWire()).substr(0, c.sent.size()));
        if (c.sent.empty()) {
            EXPECT_TRUE(client.Closed()) << c.server;
            EXPECT_TRUE(client.PendingWire().empty());
            EXPECT_EQ(client.Error(), c.error);
        } else {
            EXPECT_EQ(sent, c.sent) << c.server;
            EXPECT_NE(h.trace.find("We claim version: " + c.sent.substr(0, c.sent.find_first_of("\r\n"))),
                      std::string::npos);
        }
    }
    EXPECT_GT(CompareVersions("1.10", "1.9"), 0);
    EXPECT_EQ(CompareVersions("2.0", "2"), 0);
    // Not an SSH server: what it said is part of the message.
    struct Junk {
        std::string sent, error;
    } junk[] = {
        {std::string(20000, 'x'), "Server sent no SSH identification (it sent: \"" + std::string(60, 'x') + "...\")"},
        {"HTTP/1.1 400 Bad Request\r\n" + std::string(70000, '\n'),
         "Server sent no SSH identification (it sent: \"HTTP/1.1 400 Bad Request\")"},
    };
    for (const auto& j : junk) {
        Harness h;
        SshClient& client = h.Make();
        client.ReceiveWire(reinterpret_cast<const uint8_t*>(j.sent.data()), j.sent.size());
        EXPECT_TRUE(client.Closed());
        EXPECT_EQ(client.Error(), j.error);
    }
    Harness h;
    h.Make().WireClosed();
    EXPECT_EQ(h.client->Error(), "Server closed the connection before identifying itself");
}

TEST(SshTransport, ProposalLists) {
    struct Case {
        bool classic;
        int cipher;
        bool compression;
        std::vector<std::string> lists;
    } cases[] = {
        {true, 0, false, {"diffie-hellman-group1-sha1", "ssh-dss", "3des-cbc,blowfish-cbc,3des-cbc",
                          "3des-cbc,blowfish-cbc,3des-cbc", "hmac-sha1,hmac-md5", "hmac-sha1,hmac-md5",
                          "none,zlib,none", "none,zlib,none", "", ""}},
        {true, 1, true, {"diffie-hellman-group1-sha1", "ssh-dss", "blowfish-cbc,blowfish-cbc,3des-cbc",
                         "blowfish-cbc,blowfish-cbc,3des-cbc", "hmac-sha1,hmac-md5", "hmac-sha1,hmac-md5",
                         "zlib,zlib,none", "zlib,zlib,none", "", ""}},
        {true, 2, false, {"diffie-hellman-group1-sha1", "ssh-dss", "3des-cbc,blowfish-cbc,3des-cbc",
                          "3des-cbc,blowfish-cbc,3des-cbc", "hmac-sha1,hmac-md5", "hmac-sha1,hmac-md5",
                          "none,zlib,none", "none,zlib,none", "", ""}},
    };
    for (const auto& c : cases) {
        Harness h;
        h.opt.classicAlgorithmsOnly = c.classic;
        h.opt.preferredCipher = c.cipher;
        h.opt.compression = c.compression;
        h.Make();
        h.server->Hello();
        EXPECT_EQ(KexinitLists(h.server->Expect(20)), c.lists);
        EXPECT_EQ(h.trace.find("Single DES not supported in SSH2; using 3DES") != std::string::npos, c.cipher == 2);
    }
    for (int cipher : {0, 1}) {
        Harness h;
        h.opt.preferredCipher = cipher;
        h.Make();
        h.server->Hello();
        auto lists = KexinitLists(h.server->Expect(20));
        EXPECT_EQ(lists[0], "curve25519-sha256,curve25519-sha256@libssh.org,diffie-hellman-group16-sha512,"
                            "diffie-hellman-group14-sha256,ext-info-c,kex-strict-c-v00@openssh.com,"
                            "diffie-hellman-group1-sha1");
        EXPECT_EQ(lists[1], "ssh-ed25519,ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,ecdsa-sha2-nistp521,rsa-sha2-512,"
                            "rsa-sha2-256,ssh-dss,ssh-rsa");
        EXPECT_EQ(lists[2].rfind("chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,", 0), 0u);
        EXPECT_NE(lists[2].find(cipher ? "aes128-ctr,blowfish-cbc,3des-cbc" : "aes128-ctr,3des-cbc,blowfish-cbc"),
                  std::string::npos);
        EXPECT_EQ(lists[4], "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,hmac-sha2-256,"
                            "hmac-sha2-512,hmac-sha1,hmac-md5");
        // No cipher or MAC "none", and in every list the weak algorithms of
        // the old standard come after all the others.
        for (size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(lists[i]);
            auto names = SplitNameList(lists[i]);
            EXPECT_EQ(std::find(names.begin(), names.end(), "none"), names.end());
            auto weak = [](const std::string& n) {
                for (const char* w : {"diffie-hellman-group1-sha1", "ssh-dss", "ssh-rsa", "3des-cbc", "blowfish-cbc",
                                      "hmac-md5"})
                    if (n == w) return true;
                return false;
            };
            auto firstWeak = std::find_if(names.begin(), names.end(), weak);
            EXPECT_NE(firstWeak, names.end());
            EXPECT_TRUE(std::all_of(firstWeak, names.end(), weak));
        }
    }
}

TEST(SshTransport, NegotiationFailures) {
    const std::string group1 = "diffie-hellman-group1-sha1";
    struct Case {
        bool classic;
        std::string kex, hostKeys, ciphers, mac, error;
    } cases[] = {
        {true, group1, "ssh-rsa", "3des-cbc", "hmac-sha1", "Couldn't agree a host key algorithm (server offers ssh-rsa)"},
        {false, group1, "ssh-foo\x1b[2J", "aes128-ctr", "hmac-sha1",
         "Couldn't agree a host key algorithm (server offers ssh-foo?[2J)"},
        {false, "diffie-hellman-group-exchange-sha1", "ssh-ed25519", "aes128-ctr", "hmac-sha1",
         "Couldn't agree a key exchange method (server offers diffie-hellman-group-exchange-sha1)"},
        {false, group1, "ssh-ed25519", "rc4", "hmac-sha1", "Couldn't agree a cipher (server offers rc4)"},
        {false, group1, "ssh-ed25519", "none", "hmac-sha1", "Couldn't agree a cipher (server offers none)"},
        {false, group1, "ssh-ed25519", "aes128-ctr", "none", "Couldn't agree a MAC (server offers none)"},
    };
    for (const auto& c : cases) {
        Harness h;
        h.opt.classicAlgorithmsOnly = c.classic;
        h.Make();
        h.server->kexinitKex = c.kex;
        h.server->kexinitHostKey = c.hostKeys;
        h.server->cipher = c.ciphers;
        h.server->mac = c.mac;
        h.server->Hello();
        h.server->Expect(20);
        h.server->Send(h.server->Kexinit());
        EXPECT_TRUE(h.client->Closed());
        EXPECT_EQ(h.client->Error(), c.error);
    }
}

TEST(SshTransport, BadServerKeyExchangeValues) {
    const std::string kBadSignature = "Server failed host key check: its signature does not verify with its host key";
    struct Case {
        std::function<void(Bytes&, Bytes&)> mangle;
        std::string error;
    } cases[] = {
        {[](Bytes& qs, Bytes&) { qs.assign(32, 0); }, "Server sent a bad key exchange value"},
        {[](Bytes& qs, Bytes&) { qs.resize(31); }, "Server sent a bad key exchange value"},
        {[](Bytes&, Bytes& sig) { sig[sig.size() - 1] ^= 1; }, kBadSignature},
        {[](Bytes&, Bytes& sig) { sig.resize(10); }, kBadSignature},
    };
    for (const auto& c : cases) {
        Harness h;
        h.Make();
        h.server->Hello();
        h.server->Kex(c.mangle, false);
        EXPECT_TRUE(h.client->Closed());
        EXPECT_EQ(h.client->Error(), c.error);
        EXPECT_FALSE(h.client->Running());
    }
}

TEST(SshTransport, DamagedPacketsEndTheSession) {
    {  // a flipped bit anywhere in a packet fails its MAC
        Harness h;
        h.UpToShell();
        Bytes wire;
        ASSERT_TRUE(SealPacket(h.server->tx, Writer().U8(2).String("x").buf, wire));
        wire[wire.size() - 40] ^= 0x10;
        h.server->SendRaw(wire);
        EXPECT_EQ(h.client->Error(), "Incorrect MAC received on packet");
    }
    {  // a length beyond the limit
        Harness h;
        h.UpToShell();
        h.server->SendRaw(Bytes(64, 0x5a));
        EXPECT_TRUE(h.client->Closed());
        EXPECT_NE(h.client->Error(), "");
    }
    {  // a small packet that inflates beyond the limit
        Harness h;
        h.opt.compression = true;
        h.prompts.passwords = {"pw"};
        h.Make();
        h.server->compression = "zlib";
        h.server->Hello();
        h.server->Kex();
        h.server->tx.deflater = std::make_unique<Deflater>();
        h.server->tx.compressing = true;
        h.server->rx.inflater = std::make_unique<Inflater>();
        h.server->rx.compressing = true;
        h.server->Expect(5);
        h.server->Send(Writer().U8(2).String(Bytes(300000, 0)).buf);
        EXPECT_EQ(h.client->Error(), "Received a packet that does not decompress within limits");
    }
}

TEST(SshTransport, StrictKeyExchange) {
    {  // with the strict rules both sides restart their sequence numbers
        Harness h;
        h.prompts.passwords = {"pw"};
        h.Make();
        h.server->kexinitKex = "curve25519-sha256,kex-strict-s-v00@openssh.com";
        h.server->Hello();
        h.server->Kex();
        h.server->tx.seq = 0;
        h.server->rx.seq = 0;
        h.server->PasswordLogin("pw");
        h.server->OpenSession();
        EXPECT_TRUE(h.client->Running()) << h.client->Error();
    }
    {  // anything before the server's KEXINIT is refused
        Harness h;
        h.Make();
        h.server->kexinitKex = "curve25519-sha256,kex-strict-s-v00@openssh.com";
        h.server->Hello();
        h.server->Expect(20);
        h.server->Send(Writer().U8(2).String("").buf);
        h.server->Send(h.server->Kexinit());
        EXPECT_EQ(h.client->Error(), "Strict key exchange: KEXINIT was not the first packet");
    }
    {  // and so is an IGNORE during the first key exchange
        Harness h;
        h.Make();
        h.server->kexinitKex = "curve25519-sha256,kex-strict-s-v00@openssh.com";
        h.server->Hello();
        h.server->Expect(20);
        h.server->Send(h.server->Kexinit());
        h.server->Send(Writer().U8(2).String("").buf);
        EXPECT_EQ(h.client->Error(), "Strict key exchange: unexpected packet type 2");
    }
}

TEST(SshSession, ServerRequestsAndFlowControl) {
    Harness h;
    h.UpToShell();
    FakeServer& s = *h.server;
    // Replies that real servers rely on.
    s.Send(Writer().U8(80).String("keepalive@openssh.com").Bool(true).buf);
    s.Expect(82);
    s.Send(Writer().U8(80).String("hostkeys-00@openssh.com").Bool(false).String("blob").buf);
    s.Send(Writer().U8(2).String("ignored").buf);
    s.Send(Writer().U8(4).Bool(true).String("debug").String("").buf);
    EXPECT_TRUE(s.NothingSent());
    s.Send(Writer().U8(98).U32(100).String("keepalive@openssh.com").Bool(true).buf);
    Bytes f = s.Expect(100);
    EXPECT_EQ(Reader(f.data() + 1, 4).U32(), 7u);  // the server's channel number
    uint32_t seqBefore = s.tx.seq;
    s.Send(Writer().U8(150).buf);
    Bytes u = s.Expect(3);
    EXPECT_EQ(Reader(u.data() + 1, 4).U32(), seqBefore);
    // Each CHANNEL_DATA of n bytes is answered with a WINDOW_ADJUST of n.
    s.Send(Writer().U8(94).U32(100).String("hello").buf);
    Bytes adj = s.Expect(93);
    Reader ar(adj);
    ar.U8();
    EXPECT_EQ(ar.U32(), 7u);
    EXPECT_EQ(ar.U32(), 5u);
    s.Send(Writer().U8(95).U32(100).U32(1).String(" world").buf);
    s.Expect(93);
    EXPECT_EQ(h.Screen(), "hello world");
    // Output waits for the server's window.
    h.client->Send(reinterpret_cast<const uint8_t*>("x"), 1);
    Bytes d = s.Expect(94);
    EXPECT_TRUE(s.NothingSent());
    // The window opened with 1 MiB; use it up and see the rest wait.
    std::string big(1 << 20, 'y');
    h.client->Send(reinterpret_cast<const uint8_t*>(big.data()), big.size());
    size_t sent = 0;
    s.Pump();
    while (!s.inbox.empty()) {
        Reader r(s.inbox.front().first);
        EXPECT_EQ(r.U8(), 94);
        r.U32();
        sent += r.StringView().size();
        s.inbox.pop_front();
    }
    EXPECT_EQ(sent, big.size() - 1);
    s.Send(Writer().U8(93).U32(100).U32(10).buf);
    Bytes last = s.Expect(94);
    EXPECT_EQ(Reader(last).Raw(1).size(), 1u);
    // The channel closes: the client closes it too and disconnects.
    s.Send(Writer().U8(97).U32(100).buf);
    s.Expect(97);
    s.Expect(1);
    EXPECT_TRUE(h.client->Closed());
    EXPECT_EQ(h.client->Error(), "");
    EXPECT_NE(h.trace.find("All channels closed. Disconnecting"), std::string::npos);
}

TEST(SshSession, PtyRequestAndWindowChangeDuringSetup) {
    Harness h;
    h.prompts.passwords = {"pw"};
    h.opt.columns = 100;
    h.opt.rows = 30;
    h.opt.environment = {{"LANG", "C"}};
    h.Make();
    FakeServer& s = *h.server;
    s.Hello();
    s.Kex();
    s.PasswordLogin("pw");
    s.Send(Writer().U8(80).String("hostkeys-00@openssh.com").Bool(false).buf);  // before the confirmation
    Bytes open = s.Expect(90);
    Reader o(open);
    o.U8();
    EXPECT_EQ(o.StringView(), "session");
    EXPECT_EQ(o.U32(), 100u);
    EXPECT_EQ(o.U32(), 2u << 20);  // the window
    EXPECT_EQ(o.U32(), 16384u);
    s.Send(Writer().U8(91).U32(100).U32(7).U32(1 << 20).U32(32768).buf);
    Bytes pty = s.Expect(98);
    Reader p(pty);
    p.U8();
    EXPECT_EQ(p.U32(), 7u);
    EXPECT_EQ(p.StringView(), "pty-req");
    EXPECT_TRUE(p.Bool());
    EXPECT_EQ(p.StringView(), "vt220");
    EXPECT_EQ(p.U32(), 100u);
    EXPECT_EQ(p.U32(), 30u);
    p.U32();
    p.U32();
    Bytes modes = p.String();
    ASSERT_EQ(modes.size(), 23u * 5 + 1);
    // VERASE (3) is the Backspace setting (8 by default), then OPOST (70).
    EXPECT_EQ(Bytes(modes.begin(), modes.begin() + 6), (Bytes{3, 0, 0, 0, 8, 70}));
    EXPECT_EQ(modes.back(), 0);
    h.client->WindowSize(120, 40);  // arrives while the shell is being started
    s.Send(Writer().U8(100).U32(100).buf);  // pty refused: shown, and the login goes on
    s.Expect(98);
    s.Send(Writer().U8(99).U32(100).buf);
    Bytes wc = s.Expect(98);
    Reader w(wc);
    w.U8();
    w.U32();
    EXPECT_EQ(w.StringView(), "window-change");
    EXPECT_FALSE(w.Bool());
    EXPECT_EQ(w.U32(), 120u);
    EXPECT_EQ(w.U32(), 40u);
    Bytes env = s.Expect(98);
    Reader e(env);
    e.U8();
    e.U32();
    EXPECT_EQ(e.StringView(), "env");
    EXPECT_FALSE(e.Bool());
    EXPECT_EQ(e.StringView(), "LANG");
    EXPECT_EQ(e.StringView(), "C");
    EXPECT_EQ(h.Screen(), "Server refused to allocate pty\r\n");
    EXPECT_TRUE(h.client->Running());
}

TEST(SshAuth, PasswordRetriesAndCancel) {
    for (bool cancelThird : {false, true}) {
        Harness h;
        h.prompts.passwords = {"pw-first-Q1", "pw-second-Q2"};
        if (!cancelThird) h.prompts.passwords.push_back("three");
        h.Make();
        FakeServer& s = *h.server;
        s.Hello();
        s.Kex();
        s.Expect(5);
        s.Send(Writer().U8(6).String("ssh-userauth").buf);
        s.Send(Writer().U8(53).String("Authorised use only\n\x1b[2J").String("").buf);
        for (int round = 0; round < 3; ++round) {
            Bytes none = s.Expect(50);
            if (h.client->Closed()) break;
            s.Send(Writer().U8(51).String("publickey,password").Bool(false).buf);
            if (cancelThird && round == 2) break;
            Bytes pw = s.Expect(50);
            Reader r(pw);
            r.U8();
            EXPECT_EQ(r.StringView(), "bob");
            EXPECT_EQ(r.StringView(), "ssh-connection");
            EXPECT_EQ(r.StringView(), "password");
            r.Bool();
            std::string given(r.StringView());
            if (round < 2) {
                s.Send(Writer().U8(51).String("publickey,password").Bool(false).buf);
            } else {
                EXPECT_EQ(given, "three");
                s.Send(Writer().U8(52).buf);
            }
        }
        std::string screen = h.Screen();
        EXPECT_EQ(screen.rfind("Authorised use only\r\n[2J", 0), 0u) << screen;  // no escape reaches the screen
        EXPECT_NE(screen.find("Access denied\r\nAccess denied\r\n"), std::string::npos);
        EXPECT_EQ(h.prompts.asked, 3);
        EXPECT_EQ(h.trace.find("pw-first-Q1"), std::string::npos);
        EXPECT_EQ(h.trace.find("pw-second-Q2"), std::string::npos);
        if (cancelThird) {
            EXPECT_TRUE(h.client->Closed());
            EXPECT_EQ(h.client->Error(), "Authentication cancelled");
        } else {
            EXPECT_FALSE(h.client->Closed()) << h.client->Error();
            s.Expect(90);
        }
    }
}

TEST(SshLogin, DeadlineCountsNoTimeSpentInPrompts) {
    {
        Harness h;
        h.Make();
        h.clock.now += 59000;
        h.client->Poll();
        EXPECT_FALSE(h.client->Closed());
        h.clock.now += 2000;
        h.client->Poll();
        EXPECT_TRUE(h.client->Closed());
        EXPECT_EQ(h.client->Error(), "SSH login timed out waiting for the server's identification");
    }
    {  // a server that stalls later: the message says where
        Harness h;
        h.prompts.passwords = {"pw"};
        h.Make();
        h.server->Hello();
        h.server->Kex();
        h.server->Expect(5);
        h.clock.now += 61000;
        h.client->Poll();
        EXPECT_EQ(h.client->Error(), "SSH login timed out waiting for authentication");
    }
    {
        Harness h;
        h.prompts.thinkMs = 10 * 60 * 1000;  // the user takes ten minutes to type the password
        h.UpToShell();
        h.client->Poll();
        EXPECT_TRUE(h.client->Running()) << h.client->Error();
    }
    {
        Harness h;
        h.Make();
        h.server->Hello();
        h.client->Cancel();
        EXPECT_TRUE(h.client->Closed());
        EXPECT_EQ(h.client->Error(), "SSH connection cancelled");
    }
}

TEST(SshHostKeys, ValueNamesAndStore) {
    struct Case {
        std::string host;
        std::string name;
    } cases[] = {
        {"alpha", "ssh-dss@22:alpha"},
        {".alpha.b", "ssh-dss@22:%2Ealpha.b"},
        {"a b", "ssh-dss@22:a%20b"},
        {"x%*?\\\x7f\xc3", "ssh-dss@22:x%25%2A%3F%5C%7F%C3"},
    };
    for (const auto& c : cases) EXPECT_EQ(HostKeyValueName("ssh-dss", 22, c.host), c.name);

    char tmpl[] = "/tmp/qw-hostkeys-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/sub/SshHostKeys";
    HostKeyStore store = LoadHostKeyStore(path);
    EXPECT_TRUE(store.values.empty());
    EXPECT_TRUE(StoreHostKey(store, "rsa@22:a", "0x10001,0xabc"));
    EXPECT_TRUE(StoreHostKey(store, "ssh-dss@2222:b", "0x1,0x2,0x3,0x4"));
    std::ofstream(path, std::ios::app) << "garbage-without-value\n\n";
    HostKeyStore back = LoadHostKeyStore(path);
    EXPECT_EQ(back.values.size(), 2u);
    EXPECT_EQ(CheckHostKey(back, "rsa@22:a", "0x10001,0xabc"), HostKeyMatch::Same);
    EXPECT_EQ(CheckHostKey(back, "rsa@22:a", "0x10001,0xabd"), HostKeyMatch::Different);
    EXPECT_EQ(CheckHostKey(back, "rsa@23:a", "0x10001,0xabc"), HostKeyMatch::Absent);
    std::filesystem::remove_all(dir);

    // The question on first contact, and what Yes stores.
    Harness h;
    h.opt.acceptNewHostKey = false;
    h.dialogs.answers = {0};
    h.prompts.passwords = {"pw"};
    h.Make(true);
    h.server->Hello();
    h.server->Kex();
    ASSERT_EQ(h.dialogs.shown.size(), 1u);
    // The key as ssh-keygen -l shows it on the server, and the MD5 form.
    EXPECT_TRUE(std::regex_match(h.dialogs.shown[0],
                                 std::regex("SSH Security Warning: Please verify SSH host key for alpha port 22 is "
                                            "256 SHA256:[A-Za-z0-9+/]{43} \\(ED25519\\), MD5:([0-9a-f]{2}:){15}[0-9a-f]{2}")))
        << h.dialogs.shown[0];
    EXPECT_NE(h.trace.find("Host key fingerprint is:"), std::string::npos);
}

namespace {

// An SSH-1 packet in the clear, as before encryption starts.
Bytes Ssh1Packet(uint8_t type, const Bytes& data, bool breakCrc = false) {
    Bytes payload{type};
    payload.insert(payload.end(), data.begin(), data.end());
    uint32_t len = uint32_t(payload.size() + 4);
    Bytes body(8 - len % 8, 0);
    body.insert(body.end(), payload.begin(), payload.end());
    uint32_t crc = Crc32(body.data(), body.size()) ^ (breakCrc ? 1u : 0u);
    return Writer().U32(len).Raw(body).U32(crc).buf;
}

}  // namespace

TEST(Ssh1Protocol, DamagedOrUnexpectedPackets) {
    struct Case {
        Bytes wire;
        std::string error;
    } cases[] = {
        {Ssh1Packet(14, {}), "Public key packet not received"},
        {Ssh1Packet(2, Bytes(8, 1), true), "Incorrect CRC received on packet"},
        {Ssh1Packet(2, Bytes(12, 1)), "Received data packet with bogus string length"},
        {Writer().U32(0x7fffffff).buf, "Received a packet with a bad length"},
        {Ssh1Packet(36, Writer().U32(1000).buf), "Received data packet with bogus string length"},
    };
    for (const auto& c : cases) {
        Harness h;
        h.opt.preferredVersion = 1;
        SshClient& client = h.Make();
        std::string hello = "SSH-1.5-Old\n";
        client.ReceiveWire(reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
        EXPECT_EQ(client.ProtocolVersion(), 1);
        client.ReceiveWire(c.wire.data(), c.wire.size());
        EXPECT_TRUE(client.Closed());
        EXPECT_EQ(client.Error(), c.error);
    }
}

TEST(SshTransport, ShortSha1KeyOption) {
    EXPECT_EQ(FindMac("hmac-sha1", false)->keyLen, 20u);
    EXPECT_EQ(FindMac("hmac-sha1", true)->keyLen, 16u);
    EXPECT_EQ(FindMac("hmac-sha1", true)->macLen, 20u);
    EXPECT_EQ(FindMac("hmac-md5", true)->keyLen, 16u);
}

TEST(SshTransport, ClientStartsARekeyAndHoldsDataMeanwhile) {
    Harness h;
    h.opt.rekeyBytes = 4096;
    h.UpToShell();
    FakeServer& s = *h.server;
    std::string data(5000, 'd');
    h.client->Send(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    s.Expect(94);
    h.client->Send(reinterpret_cast<const uint8_t*>("after"), 5);  // waits for the new keys
    Bytes sessionBefore = s.sessionId;
    s.Kex();  // the client's KEXINIT comes first
    EXPECT_EQ(s.sessionId, sessionBefore);
    Bytes held = s.Expect(94);
    Reader r(held);
    r.U8();
    r.U32();
    EXPECT_EQ(r.StringView(), "after");
    EXPECT_NE(h.trace.find("Initiating key re-exchange"), std::string::npos);
    s.Send(Writer().U8(94).U32(100).String("still here").buf);
    s.Expect(93);
    EXPECT_EQ(h.Screen(), "still here");
    EXPECT_TRUE(h.client->Running());
}

namespace {

// A host-key store file with one key in it, removed afterwards.
struct StoreFile {
    std::string dir, path;
    StoreFile(const std::string& keyType, const std::string& keyText) {
        char tmpl[] = "/tmp/qw-hostkeys-XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/SshHostKeys";
        HostKeyStore store = LoadHostKeyStore(path);
        StoreHostKey(store, HostKeyValueName(keyType, 22, "alpha"), keyText);
    }
    ~StoreFile() { std::filesystem::remove_all(dir); }
};

}  // namespace

TEST(SshHostKeys, AChangedKeyIsNamedWithBothFingerprints) {
    PrivateKey old = MakeEd25519();
    const std::string rsaText = "0x10001,0xc" + std::string(255, '5');
    auto rsa = HostKeyFromText(KeyType::Rsa, rsaText);
    ASSERT_TRUE(rsa);
    struct Case {
        std::string what, storedType, storedText;
        std::vector<int> answers;  // none: nobody to ask
        bool acceptNew, connects;
    } cases[] = {
        {"nobody to ask", "ssh-ed25519", HostKeyText(old.pub), {}, false, false},
        {"accept-new never takes a changed key", "ssh-ed25519", HostKeyText(old.pub), {}, true, false},
        {"Disconnect", "ssh-ed25519", HostKeyText(old.pub), {0}, false, false},
        {"Escape", "ssh-ed25519", HostKeyText(old.pub), {-1}, false, false},
        {"Accept and save", "ssh-ed25519", HostKeyText(old.pub), {1}, false, true},
        {"a key of another type was stored", "ssh-rsa", rsaText, {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFile file(c.storedType, c.storedText);
        Harness h;
        h.opt.acceptNewHostKey = c.acceptNew;
        h.opt.hostKeyFile = file.path;
        h.dialogs.answers = {c.answers.begin(), c.answers.end()};
        h.prompts.passwords = {"pw"};
        h.Make(!c.answers.empty());
        h.server->Hello();
        h.server->Kex(nullptr, c.connects);
        std::string was = HostKeyDescription(c.storedType == "ssh-rsa" ? *rsa : old.pub);
        std::string now = HostKeyDescription(h.server->hostKey.pub);
        std::string changed = "Host key of alpha port 22 has changed: another machine may be answering for this host "
                              "(was " + was + ", now " + now + ")";
        if (c.connects) {
            EXPECT_FALSE(h.client->Closed()) << h.client->Error();
            EXPECT_NE(h.trace.find(changed), std::string::npos);
            EXPECT_EQ(CheckHostKey(LoadHostKeyStore(file.path), HostKeyValueName("ssh-ed25519", 22, "alpha"),
                                   HostKeyText(h.server->hostKey.pub)), HostKeyMatch::Same);
        } else {
            EXPECT_EQ(h.client->Error(), changed);
            EXPECT_NE(h.trace.find(changed), std::string::npos);
        }
        if (!c.answers.empty()) {
            ASSERT_EQ(h.dialogs.shown.size(), 1u);
            EXPECT_NE(h.dialogs.shown[0].find("Another machine may be answering for this host. Stored key: " + was +
                                              ". Key offered now: " + now + "."), std::string::npos)
                << h.dialogs.shown[0];
        }
    }
    {  // the host's known key type is asked for first, so a host with several keys keeps its accepted one
        StoreFile file("ssh-rsa", rsaText);
        Harness h;
        h.opt.hostKeyFile = file.path;
        h.Make();
        h.server->Hello();
        EXPECT_EQ(KexinitLists(h.server->Expect(20))[1],
                  "rsa-sha2-512,rsa-sha2-256,ssh-rsa,ssh-ed25519,ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,"
                  "ecdsa-sha2-nistp521,ssh-dss");
    }
    {  // a host never seen, and nobody to accept its key
        Harness h;
        h.opt.acceptNewHostKey = false;
        h.Make();
        h.server->Hello();
        h.server->Kex(nullptr, false);
        EXPECT_EQ(h.client->Error(), "Host key of alpha port 22 is not known and nobody can be asked to accept it "
                                     "(" + HostKeyDescription(h.server->hostKey.pub) + ")");
    }
    EXPECT_FALSE(HostKeyFromText(KeyType::Ed25519, "0x12,0x34"));
    EXPECT_FALSE(HostKeyFromText(KeyType::Rsa, "0x10001,0xzz"));
    EXPECT_FALSE(HostKeyFromText(KeyType::Ed25519, "0x1" + std::string(64, '0')));  // 33 bytes
}

TEST(SshLogin, NobodyToAskForWhatTheServerWants) {
    {
        Harness h;
        h.opt.autoLogin = false;
        h.Make(false, false);
        h.server->Hello();
        h.server->Kex();
        h.server->Expect(5);
        h.server->Send(Writer().U8(6).String("ssh-userauth").buf);
        EXPECT_EQ(h.client->Error(), "No user name is set and nobody can be asked for one");
    }
    for (const char* methods : {"password", "keyboard-interactive"}) {
        Harness h;
        h.Make(false, false);
        h.server->Hello();
        h.server->Kex();
        h.server->Expect(5);
        h.server->Send(Writer().U8(6).String("ssh-userauth").buf);
        h.server->Expect(50);
        h.server->Send(Writer().U8(51).String(methods).Bool(false).buf);
        if (std::string(methods) == "keyboard-interactive") {
            h.server->Expect(50);
            h.server->Send(Writer().U8(60).String("").String("").String("").U32(1).String("Password: ").Bool(false).buf);
        }
        EXPECT_EQ(h.client->Error(), "No password can be asked for") << methods;
    }
}

TEST(SshSession, WeakAlgorithmsAreNamedOnce) {
    struct Case {
        std::string cipher, mac, notice;
    } cases[] = {
        {"aes128-ctr", "hmac-sha2-256", ""},
        {"3des-cbc", "hmac-md5", "Weak SSH algorithms in use: 3des-cbc, hmac-md5"},
        {"blowfish-cbc", "hmac-sha1", "Weak SSH algorithms in use: blowfish-cbc"},
    };
    for (const auto& c : cases) {
        Harness h;
        h.prompts.passwords = {"pw"};
        h.Make();
        h.server->cipher = c.cipher;
        h.server->mac = c.mac;
        h.server->Hello();
        h.server->Kex();
        h.server->PasswordLogin("pw");
        h.server->OpenSession();
        ASSERT_TRUE(h.client->Running()) << h.client->Error();
        EXPECT_EQ(h.client->Notice(), c.notice);
        EXPECT_EQ(h.trace.find("Weak SSH algorithms") != std::string::npos, !c.notice.empty());
    }
}

// Output, exit status and close in one burst right after the shell starts:
// the output is kept for the screen and the session ends as a normal end.
TEST(SshSession, OutputJustBeforeTheCloseIsKept) {
    Harness h;
    h.prompts.passwords = {"pw"};
    h.Make();
    FakeServer& s = *h.server;
    s.Hello();
    s.Kex();
    s.PasswordLogin("pw");
    s.Expect(90);
    s.Send(Writer().U8(91).U32(100).U32(7).U32(1 << 20).U32(32768).buf);
    s.Expect(98);
    s.Send(Writer().U8(99).U32(100).buf);
    s.Expect(98);
    Bytes burst;
    for (const Bytes& p : {Writer().U8(99).U32(100).buf, Writer().U8(94).U32(100).String("last words\r\n").buf,
                           Writer().U8(98).U32(100).String("exit-status").Bool(false).U32(0).buf,
                           Writer().U8(96).U32(100).buf, Writer().U8(97).U32(100).buf}) {
        Bytes wire;
        ASSERT_TRUE(SealPacket(s.tx, p, wire));
        burst.insert(burst.end(), wire.begin(), wire.end());
    }
    s.SendRaw(burst);
    EXPECT_TRUE(h.client->Closed());
    EXPECT_TRUE(h.client->SessionRan());
    EXPECT_EQ(h.client->Error(), "");
    EXPECT_EQ(h.Screen(), "last words\r\n");
}
