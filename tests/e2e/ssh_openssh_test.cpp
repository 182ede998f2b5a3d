// The SSH client against OpenSSH's sshd on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>

#include "ssh_support.h"

using namespace qw;
using namespace qw::e2e;

namespace {

class OpenSsh : public ::testing::Test {
protected:
    void SetUp() override {
        if (!IsRoot()) GTEST_SKIP() << "needs root (a throwaway login for sshd)";
        if (FindProgram("/usr/sbin/sshd").empty() && access("/usr/sbin/sshd", X_OK) != 0)
            GTEST_SKIP() << "needs openssh-server";
        ASSERT_TRUE(EnsureSshUser());
    }

    ssh::SshOptions Options(const Sshd& d) {
        return LoopbackOptions(d.port, kSshUser, "vt220", 100, 30, keys.File("SshHostKeys"));
    }

    std::unique_ptr<SshSession> Login(const ssh::SshOptions& o, ssh::SshPrompts* prompts, platform::Dialogs* dialogs) {
        return SshLogin(o, prompts, dialogs);
    }
    static bool Await(SshSession& s, const std::string& text, int ms = 10000) { return s.Await(text, ms); }

    TempDir keys;
};

}  // namespace

TEST_F(OpenSsh, DefaultServerPasswordSessionWithResizeAndRekey) {
    Sshd d;
    ASSERT_TRUE(d.Start("ed25519", "RekeyLimit 64K\n"));
    QueuePrompts prompts;
    prompts.passwords = {"not the password", kSshPassword};
    auto s = Login(Options(d), &prompts, nullptr);
    ASSERT_TRUE(s->client->Running()) << s->client->Error() << "\n" << s->trace << d.Log();
    EXPECT_EQ(s->client->Algorithms(), "curve25519-sha256 ssh-ed25519 chacha20-poly1305@openssh.com <implicit> none");
    EXPECT_NE(s->link.screen.find("Access denied\r\n"), std::string::npos);  // the first password was refused
    EXPECT_NE(s->trace.find("Password authentication refused"), std::string::npos);
    EXPECT_EQ(s->trace.find(kSshPassword), std::string::npos);  // never traced

    s->link.Type("stty size; echo T=$TERM\n");
    ASSERT_TRUE(Await(*s, "T=vt220")) << s->link.screen;
    EXPECT_NE(s->link.screen.find("30 100"), std::string::npos) << s->link.screen;
    s->client->WindowSize(132, 43);
    s->link.Type("stty size\n");
    ASSERT_TRUE(Await(*s, "43 132")) << s->link.screen;

    // Two megabytes of base64 arrive whole while the server re-keys every 64K.
    std::string file = keys.File("random.b64");
    ASSERT_EQ(Shell("head -c 2000000 /dev/urandom | base64 > " + file + " && chmod 644 " + file), 0);
    std::ifstream f(file);
    std::string expected((std::istreambuf_iterator<char>(f)), {});
    s->link.screen.clear();
    s->link.Type("stty -onlcr; cat " + file + "; echo END-OF-DATA\n");
    ASSERT_TRUE(Await(*s, "END-OF-DATA\n", 60000)) << s->client->Error();
    EXPECT_NE(s->link.screen.find(expected), std::string::npos) << "data lost or damaged";
    size_t rekeys = 0;
    for (size_t at = 0; (at = s->trace.find("Client-to-server cipher is", at)) != std::string::npos; ++at) ++rekeys;
    EXPECT_GT(rekeys, 10u);

    s->link.Type("exit\n");
    s->link.RunUntil([&] { return s->client->Closed(); }, 10000);
    EXPECT_TRUE(s->client->Closed());
    EXPECT_EQ(s->client->Error(), "");
    EXPECT_NE(s->trace.find("All channels closed. Disconnecting"), std::string::npos);
}

TEST_F(OpenSsh, PublicKeyLoginsWithModernCiphersAndCompression) {
    Sshd d;
    ASSERT_TRUE(d.Start("ed25519", "Compression yes\n"));
    ASSERT_EQ(Shell("ssh-keygen -q -N '' -t ed25519 -f " + keys.File("id_ed25519")), 0);
    ASSERT_EQ(Shell("ssh-keygen -q -N 'pass phrase' -t rsa -b 2048 -f " + keys.File("id_rsa")), 0);
    ASSERT_EQ(Shell("puttygen -q -t ecdsa -b 256 -o " + keys.File("ecdsa.ppk") + " -O private --new-passphrase /dev/null"), 0);
    ASSERT_EQ(Shell("puttygen -L " + keys.File("ecdsa.ppk") + " -o " + keys.File("ecdsa.pub")), 0);
    for (const char* pub : {"id_ed25519.pub", "id_rsa.pub", "ecdsa.pub"}) {
        std::ifstream f(keys.File(pub));
        std::string line;
        std::getline(f, line);
        d.Authorize(line);
    }
    struct Case {
        std::string keyFile, passphrase, serverCiphers, expectAlgorithms;
        bool compression;
    } cases[] = {
        {"id_ed25519", "", "", "curve25519-sha256 ssh-ed25519 chacha20-poly1305@openssh.com <implicit> zlib@openssh.com", true},
        {"id_rsa", "pass phrase", "Ciphers aes256-gcm@openssh.com\n", "curve25519-sha256 ssh-ed25519 aes256-gcm@openssh.com <implicit> none", false},
        {"ecdsa.ppk", "", "Ciphers aes128-ctr\nMACs hmac-sha2-256\nKexAlgorithms diffie-hellman-group14-sha256\n",
         "diffie-hellman-group14-sha256 ssh-ed25519 aes128-ctr hmac-sha2-256 zlib@openssh.com", true},
        {"id_ed25519", "", "Ciphers aes256-ctr\nMACs hmac-sha2-512-etm@openssh.com\nKexAlgorithms diffie-hellman-group16-sha512\n",
         "diffie-hellman-group16-sha512 ssh-ed25519 aes256-ctr hmac-sha2-512-etm@openssh.com none", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyFile + " " + c.serverCiphers);
        Sshd server;
        ASSERT_TRUE(server.Start("ed25519", c.serverCiphers));
        for (const char* pub : {"id_ed25519.pub", "id_rsa.pub", "ecdsa.pub"}) {
            std::ifstream f(keys.File(pub));
            std::string line;
            std::getline(f, line);
            server.Authorize(line);
        }
        QueuePrompts prompts;  // no password: only the key can log in
        if (!c.passphrase.empty()) prompts.passphrases = {"wrong", c.passphrase};
        ssh::SshOptions o = Options(server);
        o.keyFile = keys.File(c.keyFile);
        o.compression = c.compression;
        auto s = Login(o, &prompts, nullptr);
        ASSERT_TRUE(s->client->Running()) << s->client->Error() << "\n" << s->trace << server.Log();
        EXPECT_EQ(s->client->Algorithms(), c.expectAlgorithms);
        EXPECT_NE(s->trace.find("Public key authentication succeeded"), std::string::npos);
        s->link.Type("echo key-$((6*7))\n");
        EXPECT_TRUE(Await(*s, "key-42")) << s->link.screen;
    }
}

TEST_F(OpenSsh, KeyboardInteractiveOnlyServer) {
    Sshd d;
    ASSERT_TRUE(d.Start("ed25519", "PasswordAuthentication no\nKbdInteractiveAuthentication yes\n"));
    QueuePrompts prompts;
    prompts.passwords = {"wrong password", kSshPassword};
    auto s = Login(Options(d), &prompts, nullptr);
    ASSERT_TRUE(s->client->Running()) << s->client->Error() << "\n" << s->trace << d.Log();
    EXPECT_NE(s->trace.find("Attempting keyboard-interactive authentication"), std::string::npos);
    EXPECT_NE(s->link.screen.find("Access denied"), std::string::npos);
    EXPECT_EQ(prompts.asked, 2);
}

TEST_F(OpenSsh, EcdsaAndRsaHostKeys) {
    struct Case {
        std::string type, algorithm;
    } cases[] = {{"ecdsa", "ecdsa-sha2-nistp256"}, {"rsa", "rsa-sha2-512"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Sshd d;
        ASSERT_TRUE(d.Start(c.type));
        QueuePrompts prompts;
        prompts.passwords = {kSshPassword};
        auto s = Login(Options(d), &prompts, nullptr);
        ASSERT_TRUE(s->client->Running()) << s->client->Error() << "\n" << s->trace;
        EXPECT_NE(s->client->Algorithms().find(" " + c.algorithm + " "), std::string::npos) << s->client->Algorithms();
    }
}

TEST_F(OpenSsh, ClassicAlgorithmsAgainstLegacyConfiguration) {
    Sshd d;
    ASSERT_TRUE(d.Start("dsa",
                        "KexAlgorithms +diffie-hellman-group1-sha1\nHostKeyAlgorithms +ssh-dss\nCiphers +3des-cbc\n"
                        "MACs +hmac-md5\nPubkeyAcceptedAlgorithms +ssh-rsa,ssh-dss\n"));
    ASSERT_EQ(Shell("puttygen -q -t dsa -b 1024 -o " + keys.File("dsa.ppk") +
                    " -O private --ppk-param version=2 --new-passphrase /dev/null"), 0);
    ASSERT_EQ(Shell("puttygen -L " + keys.File("dsa.ppk") + " -o " + keys.File("dsa.pub")), 0);
    ASSERT_EQ(Shell("puttygen -q -t rsa -b 2048 -o " + keys.File("rsa.ppk") +
                    " -O private --ppk-param version=2 --new-passphrase /dev/null"), 0);
    ASSERT_EQ(Shell("puttygen -L " + keys.File("rsa.ppk") + " -o " + keys.File("rsa.pub")), 0);
    for (const char* pub : {"dsa.pub", "rsa.pub"}) {
        std::ifstream f(keys.File(pub));
        std::string line;
        std::getline(f, line);
        d.Authorize(line);
    }
    for (const char* key : {"dsa.ppk", "rsa.ppk", ""}) {
        SCOPED_TRACE(key);
        QueuePrompts prompts;
        if (!*key) prompts.passwords = {kSshPassword};
        ssh::SshOptions o = Options(d);
        o.classicAlgorithmsOnly = true;
        o.preferredCipher = 1;  // Blowfish first; this server falls through to 3DES
        if (*key) o.keyFile = keys.File(key);
        auto s = Login(o, &prompts, nullptr);
        ASSERT_TRUE(s->client->Running()) << s->client->Error() << "\n" << s->trace << d.Log();
        EXPECT_EQ(s->client->Algorithms(), "diffie-hellman-group1-sha1 ssh-dss 3des-cbc hmac-sha1 none");
        s->link.Type("stty size; echo T=$TERM\n");
        ASSERT_TRUE(Await(*s, "T=vt220")) << s->link.screen;
        EXPECT_NE(s->link.screen.find("30 100"), std::string::npos);
    }
}

TEST_F(OpenSsh, HostKeyStoreAsksOnceAndRefusesChangedKeys) {
    Sshd d;
    ASSERT_TRUE(d.Start());
    ssh::SshOptions o = Options(d);
    o.acceptNewHostKey = false;
    auto run = [&](platform::QueueDialogs* dialogs, bool acceptNew = false) {
        QueuePrompts prompts;
        prompts.passwords = {kSshPassword};
        ssh::SshOptions oo = o;
        oo.acceptNewHostKey = acceptNew;
        return Login(oo, &prompts, dialogs);
    };
    const std::string host = "Host key of 127.0.0.1 port " + std::to_string(d.port);
    // The key as ssh-keygen -l shows it on the server, then its MD5 form.
    const std::string key = KeygenFingerprint(d.dir.File("host_ed25519.pub")) + ", MD5:";
    {  // nobody to ask: a new host is refused
        auto s = run(nullptr);
        EXPECT_FALSE(s->client->Running());
        EXPECT_EQ(s->client->Error().rfind(host + " is not known and nobody can be asked to accept it (" + key, 0),
                  0u) << s->client->Error();
    }
    {  // first contact: asked, Yes stores
        platform::QueueDialogs dialogs;
        dialogs.answers = {0};
        auto s = run(&dialogs);
        ASSERT_TRUE(s->client->Running()) << s->client->Error();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].rfind("SSH Security Warning: Please verify SSH host key for 127.0.0.1 port " +
                                         std::to_string(d.port) + " is " + key, 0), 0u) << dialogs.shown[0];
    }
    {  // known key: silent
        platform::QueueDialogs dialogs;
        auto s = run(&dialogs);
        EXPECT_TRUE(s->client->Running()) << s->client->Error();
        EXPECT_TRUE(dialogs.shown.empty());
    }
    // Change the stored key; Escape, Disconnect and no person all refuse.
    std::string store = o.hostKeyFile;
    std::ifstream in(store);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    in.close();
    ASSERT_NE(text.find("ssh-ed25519@" + std::to_string(d.port) + ":127.0.0.1 0x"), std::string::npos) << text;
    std::string changed = text;
    changed[changed.size() - 2] = changed[changed.size() - 2] == '1' ? '2' : '1';
    WriteText(store, changed);
    for (int answer : {-1, 0}) {
        platform::QueueDialogs dialogs;
        if (answer >= 0) dialogs.answers = {answer};
        auto s = run(&dialogs, true);  // accept-new never accepts a changed key
        EXPECT_FALSE(s->client->Running());
        EXPECT_EQ(s->client->Error().rfind(host + " has changed: another machine may be answering for this host "
                                           "(was 256 SHA256:", 0), 0u) << s->client->Error();
        EXPECT_NE(s->client->Error().find(", now " + key), std::string::npos) << s->client->Error();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_NE(dialogs.shown[0].find("Another machine may be answering for this host."), std::string::npos);
    }
    {  // accept once: connects, the store keeps the old value
        platform::QueueDialogs dialogs;
        dialogs.answers = {2};
        auto s = run(&dialogs);
        EXPECT_TRUE(s->client->Running());
        std::ifstream again(store);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), changed);
    }
    {  // accept and save
        platform::QueueDialogs dialogs;
        dialogs.answers = {1};
        auto s = run(&dialogs);
        EXPECT_TRUE(s->client->Running());
        std::ifstream again(store);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), text);
    }
}

// The whole program without a window: the password comes from the
// SSH_ASKPASS program; with nothing to ask, the login says so. A host never
// seen is refused, and the refusal names its key as ssh-keygen -l does.
TEST_F(OpenSsh, TheProgramWithoutAWindowAsksThroughAskpass) {
    Sshd d;
    ASSERT_TRUE(d.Start("ed25519", "ForceCommand echo LOGGED-IN-AS-$(id -un)\n"));
    TempDir config;
    std::string askpass = config.File("askpass.sh"), asked = config.File("asked");
    WriteText(askpass, "#!/bin/sh\nprintf '%s' \"$1\" > " + asked + "\necho '" + kSshPassword + "'\n");
    ASSERT_EQ(Shell("chmod 755 " + askpass), 0);
    const std::string target =
        "--exit-after=30 NONE '(USER=" + std::string(kSshUser) + ")' SSH://127.0.0.1 " + std::to_string(d.port);

    ProgramRun unknown = RunProgram(config, target);
    EXPECT_EQ(unknown.status, 1) << unknown.output;
    std::string keygen = KeygenFingerprint(d.dir.File("host_ed25519.pub"));
    ASSERT_NE(keygen, "");
    EXPECT_NE(unknown.output.find("nobody can be asked to accept it (" + keygen + ", MD5:"), std::string::npos)
        << unknown.output;

    for (std::string require : {"force", ""}) {  // forced, or because there is no terminal
        SCOPED_TRACE(require);
        ProgramRun r = RunProgram(config, "--accept-new-host-key --exit-on=LOGGED-IN-AS- --dump-screen=" +
                                              config.File("screen.txt") + " " + target,
                                  "SSH_ASKPASS=" + askpass + " SSH_ASKPASS_REQUIRE=" + require);
        EXPECT_EQ(r.status, 0) << r.output << d.Log();
        std::ifstream screen(config.File("screen.txt"));
        EXPECT_NE(std::string(std::istreambuf_iterator<char>(screen), {}).find("LOGGED-IN-AS-" + std::string(kSshUser)),
                  std::string::npos);
        std::ifstream prompt(asked);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(prompt), {}),
                  "Password for " + std::string(kSshUser) + ":");
    }

    ProgramRun nobody = RunProgram(config, target, "SSH_ASKPASS=");
    EXPECT_EQ(nobody.status, 1);
    EXPECT_NE(nobody.output.find("SSH login failed: No password can be asked for"), std::string::npos)
        << nobody.output;
}
