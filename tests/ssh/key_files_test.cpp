// Key files made at run time by puttygen and ssh-keygen, loaded back, and
// their fingerprints compared with what those programs print.
#include "ssh/key_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "ssh/crypto.h"

using namespace qw::ssh;

namespace {

struct Dir {
    Dir() {
        char tmpl[] = "/tmp/qw-keys-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~Dir() { std::filesystem::remove_all(path); }
    std::string File(const std::string& n) const { return path + "/" + n; }
    std::string path;
};

bool Have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& cmd) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    char buf[512];
    while (p && fgets(buf, sizeof buf, p.get())) out += buf;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class KeyFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Have("puttygen") || !Have("ssh-keygen")) GTEST_SKIP() << "needs puttygen (putty-tools) and ssh-keygen (openssh-client)";
        WriteAll(dir.File("pass"), "secret words\n");
        WriteAll(dir.File("empty"), "");
    }
    // Makes a key with puttygen; returns its path.
    std::string Putty(const std::string& type, const std::string& name, int version, bool encrypted) {
        std::string path = dir.File(name);
        std::string bits = type == "ecdsa" ? " -b 256" : type == "rsa" || type == "dsa" ? " -b 1024" : "";
        std::string cmd = "puttygen -q -t " + type + bits + " -C 'comment " + name + "' -o " + path +
                          " --new-passphrase " + dir.File(encrypted ? "pass" : "empty") +
                          " --ppk-param version=" + std::to_string(version) +
                          (version == 3 && encrypted ? ",memory=1024,passes=2" : "") + " -O private 2>/dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return path;
    }
    Dir dir;
};

}  // namespace

TEST_F(KeyFiles, PuttyFilesLoadWithMatchingFingerprints) {
    struct Case {
        std::string type;
        int version;
        bool encrypted;
    } cases[] = {
        {"rsa", 2, false}, {"rsa", 2, true},   {"dsa", 2, false},    {"dsa", 2, true},
        {"ed25519", 3, false}, {"ed25519", 3, true}, {"ecdsa", 3, false}, {"ecdsa", 3, true},
        {"rsa", 3, true},  {"ed25519", 2, true},
    };
    for (const auto& c : cases) {
        std::string name = c.type + "-v" + std::to_string(c.version) + (c.encrypted ? "-enc" : "") + ".ppk";
        SCOPED_TRACE(name);
        std::string path = Putty(c.type, name, c.version, c.encrypted);
        std::string comment;
        EXPECT_EQ(KeyNeedsPassphrase(path, &comment), c.encrypted);
        EXPECT_EQ(comment, "comment " + name);
        LoadedKey k = LoadPuttyKey(path, c.encrypted ? "secret words" : "");
        ASSERT_EQ(k.status, KeyLoadStatus::Loaded) << k.error;
        EXPECT_EQ(k.key.comment, "comment " + name);
        std::string theirs = Output("puttygen -l -E md5 " + path + " --old-passphrase " + dir.File("pass"));
        // PuTTY counts an Ed25519 key as 255 bits; OpenSSH and this program say 256.
        if (c.type == "ed25519") theirs.replace(theirs.find(" 255 "), 5, " 256 ");
        EXPECT_EQ(theirs, KeyAlgorithmName(k.key.pub.type) + " " + HostKeyFingerprint(k.key.pub));
        // The text form that the host-key store keeps gives the same key back.
        auto back = HostKeyFromText(k.key.pub.type, HostKeyText(k.key.pub));
        ASSERT_TRUE(back);
        EXPECT_EQ(KeyPublicBlob(*back), KeyPublicBlob(k.key.pub));
        std::string pub = dir.File(name + ".pub");
        Output("puttygen -L " + path + " --old-passphrase " + dir.File("pass") + " -o " + pub);
        std::string sha = Output("ssh-keygen -l -f " + pub);
        EXPECT_NE(sha.find(KeyFingerprintSha256(k.key.pub)), std::string::npos) << sha;
        // A signature made with the key verifies, and fails on other data.
        Bytes data = ToBytes("session data");
        std::string alg = k.key.pub.type == KeyType::Rsa ? "rsa-sha2-256" : KeyAlgorithmName(k.key.pub.type);
        auto sig = KeySign(k.key, data, alg);
        ASSERT_TRUE(sig);
        EXPECT_TRUE(KeyVerify(k.key.pub, *sig, data, alg));
        EXPECT_FALSE(KeyVerify(k.key.pub, *sig, ToBytes("other data"), alg));
        if (c.encrypted) {
            EXPECT_EQ(LoadPuttyKey(path, "wrong words").status, KeyLoadStatus::WrongPassphrase);
            EXPECT_EQ(LoadPuttyKey(path, "").status, KeyLoadStatus::WrongPassphrase);
        }
    }
}

TEST_F(KeyFiles, DamagedPuttyFilesAreRefused) {
    std::string path = Putty("rsa", "k.ppk", 2, false);
    std::string text = ReadAll(path);
    ASSERT_EQ(LoadPuttyKeyText(text, "").status, KeyLoadStatus::Loaded);
    auto mutate = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    size_t pubLine = text.find("Public-Lines: ");
    size_t firstLine = text.find('\n', pubLine) + 1;
    std::string line = text.substr(firstLine, 64);
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"MAC changed", mutate("Private-MAC: ", "Private-MAC: 0") .substr(0, text.size())},
        {"comment changed", mutate("Comment: comment", "Comment: Comment")},
        {"65-character line", mutate(line, line + "A")},
        {"line not a multiple of 4", mutate(line, line.substr(0, 62))},
        {"unknown encryption", mutate("Encryption: none", "Encryption: aes128-cbc")},
        {"unknown algorithm", mutate("PuTTY-User-Key-File-2: ssh-rsa", "PuTTY-User-Key-File-2: ssh-foo")},
        {"missing Comment", mutate("Comment: ", "Remark: ")},
        {"version 1", mutate("PuTTY-User-Key-File-2", "PuTTY-User-Key-File-1")},
        {"truncated", text.substr(0, text.size() / 2)},
        {"empty", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadPuttyKeyText(c.text, "").status, KeyLoadStatus::Unreadable) << c.what;
    // A version 1 file is still recognised.
    WriteAll(dir.File("v1.ppk"), cases[7].text);
    EXPECT_EQ(InspectKeyFile(dir.File("v1.ppk")).format, KeyFileFormat::Putty1);
    EXPECT_EQ(LoadPuttyKey(dir.File("missing.ppk"), "").status, KeyLoadStatus::Unreadable);
}

TEST_F(KeyFiles, OwnVariantUsesItsOwnMacKey) {
    LoadedKey k = LoadPuttyKey(Putty("dsa", "d.ppk", 2, false), "");
    ASSERT_EQ(k.status, KeyLoadStatus::Loaded);
    for (std::string pass : {"", "pw"}) {
        std::string own = WritePuttyKeyV2(k.key, pass, true);
        ASSERT_EQ(own.rfind("Quill-User-Key-File-12.6: ssh-dss\r\n", 0), 0u);
        LoadedKey back = LoadPuttyKeyText(own, pass);
        ASSERT_EQ(back.status, KeyLoadStatus::Loaded) << back.error;
        EXPECT_EQ(back.key.x, k.key.x);
        // The same content under PuTTY's header fails its MAC.
        std::string asPutty = "PuTTY-User-Key-File-2" + own.substr(own.find(':'));
        EXPECT_NE(LoadPuttyKeyText(asPutty, pass).status, KeyLoadStatus::Loaded);
    }
    // Our version 2 writer is read by puttygen.
    WriteAll(dir.File("ours.ppk"), WritePuttyKeyV2(k.key, "secret words"));
    EXPECT_EQ(Output("puttygen -l -E md5 " + dir.File("ours.ppk") + " --old-passphrase " + dir.File("pass")),
              "ssh-dss " + HostKeyFingerprint(k.key.pub));
}

TEST_F(KeyFiles, Ssh1KeyFiles) {
    for (bool encrypted : {false, true}) {
        std::string path = dir.File(encrypted ? "enc.key" : "plain.key");
        ASSERT_EQ(std::system(("puttygen -q -t rsa1 -b 1024 -C 'old key' -o " + path + " --new-passphrase " +
                               dir.File(encrypted ? "pass" : "empty") + " -O private 2>/dev/null").c_str()), 0);
        bool enc = !encrypted;
        std::string comment;
        ASSERT_TRUE(Ssh1KeyInfo(path, &enc, &comment));
        EXPECT_EQ(enc, encrypted);
        EXPECT_EQ(comment, "old key");
        PrivateKey key;
        EXPECT_EQ(LoadSsh1Key(path, encrypted ? "secret words" : "", key), 1);
        EXPECT_EQ(Output("puttygen -l -E md5 " + path + " --old-passphrase " + dir.File("pass")),
                  Ssh1KeyFingerprint(key.pub) + " old key");
        EXPECT_EQ(HostKeyText(key.pub).rfind("0x10001,0x", 0), 0u);
        if (encrypted) EXPECT_EQ(LoadSsh1Key(path, "wrong", key), -1);
        // SSH-1 RSA: what is encrypted to the public key decrypts with the private one.
        Bytes secret = ToBytes("thirty-two bytes of session key!");
        auto sealed = RsaEncryptPkcs1(key.pub.n, key.pub.e, secret);
        ASSERT_TRUE(sealed);
        auto opened = RsaDecryptPkcs1(key, *sealed);
        ASSERT_TRUE(opened);
        EXPECT_EQ(*opened, secret);
        // A first line without its LF is not a key file.
        std::string text = ReadAll(path);
        WriteAll(dir.File("bad.key"), text.substr(0, 31) + text.substr(32));
        EXPECT_FALSE(Ssh1KeyInfo(dir.File("bad.key"), &enc, &comment));
        EXPECT_EQ(LoadSsh1Key(dir.File("bad.key"), "", key), 0);
    }
}

TEST_F(KeyFiles, OpenSshFiles) {
    for (std::string type : {"ed25519", "ecdsa", "rsa"}) {
        for (bool encrypted : {false, true}) {
            std::string path = dir.File("id_" + type + (encrypted ? "_enc" : ""));
            std::string cmd = "ssh-keygen -q -t " + type + (type == "rsa" ? " -b 2048" : "") + " -N '" +
                              (encrypted ? "secret words" : "") + "' -C 'me@here' -f " + path;
            ASSERT_EQ(std::system(cmd.c_str()), 0);
            SCOPED_TRACE(path);
            KeyFileInfo info = InspectKeyFile(path);
            EXPECT_EQ(info.format, KeyFileFormat::OpenSsh);
            EXPECT_EQ(info.encrypted, encrypted);
            LoadedKey k = LoadKeyFile(path, encrypted ? "secret words" : "");
            ASSERT_EQ(k.status, KeyLoadStatus::Loaded) << k.error;
            EXPECT_EQ(k.key.comment, "me@here");
            // ssh-keygen -l shows "BITS SHA256:... COMMENT (TYPE)": without the
            // comment, that is how the host-key question shows a key, and the
            // MD5 form follows.
            auto words = [](const std::string& line) {
                std::istringstream in(line);
                return std::vector<std::string>(std::istream_iterator<std::string>(in), {});
            };
            auto sha = words(Output("ssh-keygen -l -f " + path + ".pub"));
            auto md5 = words(Output("ssh-keygen -l -E md5 -f " + path + ".pub"));
            ASSERT_GE(sha.size(), 3u);
            ASSERT_GE(md5.size(), 2u);
            EXPECT_EQ(HostKeyDescription(k.key.pub), sha[0] + " " + sha[1] + " " + sha.back() + ", " + md5[1]);
            if (encrypted) EXPECT_EQ(LoadKeyFile(path, "wrong").status, KeyLoadStatus::WrongPassphrase);
        }
    }
}
