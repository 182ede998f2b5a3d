#include <gtest/gtest.h>

#include <openssl/bn.h>

#include "../comm/comm_fixture.h"
#include "ssh/crypto.h"
#include "telnetsec/feedback_stream.h"
#include "telnetsec/srp_client.h"
#include "telnetsec/telnet_security.h"

namespace qw::telnetsec {
namespace {

using comm::testing::operator+;

Bytes Hex(const std::string& h) {
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(uint8_t(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}

const char* const kN1024 =
    "EEAF0AB9ADB38DD69C33F80AFA8FC5E86072618775FF3C0B9EA2314C9C256576D674DF7496EA81D3383B4813D692C6E0E0D5D8E250B98B"
    "E48E495C1D6089DAD15DC7D7B46154D6B6CE8EF4AD69B15D4982559B297BCF1885C529F566660E57EC68EDBC3C05726CC02FD4CBF4976E"
    "AA9AFD5138FE8376435B9FC61D2FC0EB06E3";

TEST(FeedbackStream, KnownAnswersAndInverse) {
    const Bytes key = Hex("0123456712345678234567893456789A"), iv = Hex("0001020304050607");
    const std::string plain = "The quick brown fox jumps over the lazy dog";
    struct Case {
        size_t keyLen;
        FeedbackStream::Mode mode;
        const char* cipher;
    } cases[] = {
        {16, FeedbackStream::kCfb, "71e7f9fa8436ddcf8d3bd644886c32a23943dd798b79225a763150ee089079ea7d38e6d6b0c8ea64ce51d0"},
        {16, FeedbackStream::kOfb, "71e7f9fa8436ddcf403345e0784d1f6eb87bba9f3b0e3d4d053b6a79be8c8014b40148e7bb20d888e71158"},
        {5, FeedbackStream::kCfb, "372dedc20bf0e534b4e9c7df1cdcc40d9567b5d751ce36af435cf49e2cdedd53708868d1740a9f3ab6fe71"},
        {5, FeedbackStream::kOfb, "372dedc20bf0e534e8e8657322d9a82f643701de4e0c65b627184f7557a8d5ad000e8722f233239bf95b4d"},
    };
    for (const Case& k : cases) {
        FeedbackStream enc(k.mode), dec(k.mode);
        enc.SetVector(iv.data());
        enc.SetKey(key.data(), k.keyLen);
        dec.SetKey(key.data(), k.keyLen);
        dec.SetVector(iv.data());
        Bytes data(plain.begin(), plain.end());
        // In uneven pieces: the position carries over between calls.
        enc.Encrypt(data.data(), 3);
        enc.Encrypt(data.data() + 3, data.size() - 3);
        EXPECT_EQ(data, Hex(k.cipher)) << k.keyLen << " " << k.mode;
        std::string back;
        for (uint8_t b : data) back += char(dec.Decrypt(b));
        EXPECT_EQ(back, plain);
    }
}

// The block under the stream, against RFC 2144 appendix B.1: with the
// vector's plaintext as IV, CFB turns eight zero bytes into E(plaintext).
TEST(FeedbackStream, Rfc2144BlockVectors) {
    const Bytes key = Hex("0123456712345678234567893456789A"), block = Hex("0123456789ABCDEF");
    struct Case {
        size_t keyLen;
        const char* cipher;
    } cases[] = {{16, "238B4FE5847E44B2"}, {10, "EB6A711A2C02271B"}, {5, "7AC816D16E9B302E"}};
    for (const Case& k : cases) {
        FeedbackStream enc(FeedbackStream::kCfb);
        enc.SetVector(block.data());
        enc.SetKey(key.data(), k.keyLen);
        Bytes data(8, 0);
        enc.Encrypt(data.data(), data.size());
        EXPECT_EQ(data, Hex(k.cipher)) << k.keyLen;
    }
}

TEST(Srp, Rfc5054VerifierAndInterleave) {
    const Bytes salt = Hex("BEB25379D1A8581EB5A727673A2441EE");
    const Bytes x = SrpX(salt, "alice", "password123");
    EXPECT_EQ(x, Hex("94B7555AABE9127CC58CCF4993DB6CF84D16C124"));
    EXPECT_EQ(ssh::ModExp({2}, x, Hex(kN1024)),
              Hex("7E273DE8696FFC4F4E337D05B4B375BEB0DDE1569E8FA00A9886D8129BADA1F1822223CA1A605B530E379BA4729FDC59"
                  "F105B4787E5186F5C671085A1447B52A48CF1970B4FB6F8400BBF4CEBFBB168152E08AB5EA53D15C1AFF87B2B9DA6E04"
                  "E058AD51CC72BFC9033B564E26480D78E955A5E29E7AB245DB2BE315E2099AFB"));
    // Leading zeros are dropped; odd bytes go to E, even ones to F, from the end.
    const Bytes s = {0, 0, 1, 2, 3, 4, 5};
    const Bytes e = ssh::Hash(ssh::HashAlg::Sha1, Bytes{5, 3}), f = ssh::Hash(ssh::HashAlg::Sha1, Bytes{4, 2});
    const Bytes k = SrpInterleave(s);
    ASSERT_EQ(k.size(), 40u);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(k[2 * i], e[i]);
        EXPECT_EQ(k[2 * i + 1], f[i]);
    }
}

TEST(Srp, GroupCheck) {
    const Bytes n = Hex(kN1024);
    Bytes notSafe = Hex("FFFFFFFFFFFFFFC5");  // prime, but small and not safe
    struct Case {
        Bytes n, g;
        bool ok;
    } cases[] = {{n, {2}, true}, {n, {1}, false}, {n, Bytes(n.begin(), n.end() - 1) + Bytes{0xE2}, false},
                 {notSafe, {2}, false}, {Bytes(257, 0xFF), {2}, false}, {Bytes(128, 0xFF), {2}, false}};
    for (const Case& k : cases) EXPECT_EQ(CheckGroup(k.n, k.g).empty(), k.ok) << CheckGroup(k.n, k.g);
}

// The host's half of SRP-3, written from the server's formulas:
// B = v + g^b, S = (A v^u)^b.
struct SrpHost {
    Bytes n = Hex(kN1024), g{2}, salt = Hex("BEB25379D1A8581EB5A727673A2441EE"), v, b = Bytes(32, 0x5A), bigB;
    explicit SrpHost(const std::string& user, const std::string& password) {
        v = ssh::ModExp(g, SrpX(salt, user, password), n);
        bigB = ssh::ModAdd(v, ssh::ModExp(g, b, n), n);
    }
    Bytes Key(const Bytes& a) {
        const Bytes h = ssh::Hash(ssh::HashAlg::Sha1, bigB);
        const Bytes u(h.begin(), h.begin() + 4);
        Bytes s = ssh::ModExp(ssh::ModMul(a, ssh::ModExp(v, u, n), n), b, n);
        return SrpInterleave(s);
    }
};

using comm::testing::CommFixture;
using comm::testing::B;

// Everything the client sent, as subnegotiations (IAC IAC folded).
std::vector<Bytes> Subs(const Bytes& wire) {
    std::vector<Bytes> out;
    for (size_t i = 0; i + 2 < wire.size(); ++i) {
        if (wire[i] != 255 || wire[i + 1] != 250) continue;
        Bytes sb;
        size_t j = i + 2;
        for (; j + 1 < wire.size() && !(wire[j] == 255 && wire[j + 1] == 240); ++j) {
            sb.push_back(wire[j]);
            if (wire[j] == 255) ++j;
        }
        out.push_back(sb);
        i = j;
    }
    return out;
}

Bytes Field(const Bytes& b) { return Bytes{uint8_t(b.size() >> 8), uint8_t(b.size())} + b; }
Bytes Escaped(const Bytes& b) {
    Bytes o;
    for (uint8_t x : b) {
        o.push_back(x);
        if (x == 255) o.push_back(255);
    }
    return o;
}
Bytes AuthReply(uint8_t cmd, const Bytes& data) { return B({255, 250, 37, 2, 5, 0, cmd}) + Escaped(data) + B({255, 240}); }

struct SecurityFixture : CommFixture {
    TelnetSecurityClient sec{c};
    SecurityFixture() {
        c.hooks.telnetSecurity = &sec;
        c.settings.srpAuthentication = 2;
        c.settings.encryption = 1;
        c.settings.loginUser = "alice";
        EXPECT_EQ(Open(comm::kKindTelnet), 0);
    }
    ~SecurityFixture() { c.hooks.telnetSecurity = nullptr; }
    Bytes Sent() {
        Bytes s = sock->sent;
        sock->sent.clear();
        return s;
    }
    void Host(const Bytes& b) {
        sock->Feed(b);
        Drain();
    }
    // Runs SEND, PARAMS, CHALLENGE and returns the client's A and M.
    std::pair<Bytes, Bytes> Login(SrpHost& host) {
        dialogs.secrets.push_back("password123");
        Host(B({255, 250, 37, 1, 5, 0, 255, 240}));
        Host(AuthReply(9, Field(host.n) + Field(host.g) + Field(host.salt)));
        Host(AuthReply(3, host.bigB));
        Bytes a, m;
        for (const Bytes& sb : Subs(Sent()))
            if (sb.size() > 5 && sb[0] == 37 && sb[1] == 0 && sb[2] == 5) (sb[4] == 8 ? a : m) = Bytes(sb.begin() + 5, sb.end());
        return {a, m};
    }
};

TEST(TelnetSrp, LoginSucceedsOnlyWithTheServersProof) {
    for (bool goodProof : {true, false}) {
        SecurityFixture f;
        SrpHost host("alice", "password123");
        auto [a, m] = f.Login(host);
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(m.size(), 20u);
        const Bytes k = host.Key(a);
        Bytes proof = ssh::Hasher(ssh::HashAlg::Sha1).Update(a).Update(m).Update(k).Final();
        if (!goodProof) proof[0] ^= 1;
        f.Host(AuthReply(2, proof));
        EXPECT_EQ(f.sec.Accepted(), goodProof);
        const uint8_t x = 'x';
        EXPECT_EQ(comm::SendChar(f.c, x), goodProof);
        if (!goodProof) {
            EXPECT_NE(f.dialogs.shown.back().find("SRP authentication failed"), std::string::npos);
        }
    }
}

TEST(TelnetSrp, MalformedAndUnverifiedRepliesNeverSucceed) {
    SecurityFixture f;
    // ACCEPT without any exchange.
    f.Host(AuthReply(2, Bytes(20, 1)));
    EXPECT_FALSE(f.sec.Accepted());
    // PARAMS whose length runs past the data, and an overlong salt.
    f.Host(B({255, 250, 37, 1, 5, 0, 255, 240}));
    f.Host(AuthReply(9, B({0, 200, 1, 2})));
    f.Host(AuthReply(3, Bytes(128, 7)));  // a CHALLENGE without a client is ignored
    SrpHost host("alice", "password123");
    f.Host(AuthReply(9, Field(host.n) + Field(host.g) + Field(Bytes(33, 1))));
    for (const Bytes& sb : Subs(f.Sent())) EXPECT_FALSE(sb.size() > 4 && sb[0] == 37 && sb[4] == 8);
}

TEST(TelnetEncrypt, NegotiatesCfbBothWaysAndRequiredFailsAfterEnd) {
    SecurityFixture f;
    f.c.settings.encryption = 2;
    SrpHost host("alice", "password123");
    auto [a, m] = f.Login(host);
    const Bytes k = host.Key(a);
    f.Host(B({255, 251, 38}));                        // WILL ENCRYPT: SUPPORT goes out
    f.Host(B({255, 250, 38, 1, 10, 8, 255, 240}));    // the host's SUPPORT
    f.Host(AuthReply(2, ssh::Hasher(ssh::HashAlg::Sha1).Update(a).Update(m).Update(k).Final()));
    // The key arrived: IS CAST128_CFB64 FB64_IV with the feed encrypted.
    Bytes iv;
    for (const Bytes& sb : Subs(f.Sent()))
        if (sb.size() == 12 && sb[0] == 38 && sb[1] == 0 && sb[2] == 10) iv.assign(sb.begin() + 4, sb.end());
    ASSERT_EQ(iv.size(), 8u);
    Bytes feed(k.begin() + 32, k.begin() + 40);
    ssh::Cast128(k.data(), 16).EncryptBlock(feed.data());
    EXPECT_EQ(iv, feed);
    f.Host(B({255, 250, 38, 2, 10, 2, 255, 240}));  // FB64_IV_OK
    f.Sent();
    f.Host(B({255, 250, 38, 8, 0, 255, 240}));      // DEC_KEYID 0: output starts
    EXPECT_EQ(f.sec.EncryptMode(), 10);
    Bytes wire = f.Sent();  // START itself goes in clear, last
    ASSERT_GE(wire.size(), 7u);
    EXPECT_EQ(Bytes(wire.end() - 7, wire.end()), B({255, 250, 38, 3, 0, 255, 240}));  // with the key id
    // Host side: its IV (with a 255 and a 240 in it), START, then cipher text.
    const Bytes hostIv = {255, 240, 1, 2, 3, 4, 5, 6};
    f.Host(B({255, 250, 38, 0, 10, 1}) + Escaped(hostIv) + B({255, 240}));
    f.Host(B({255, 250, 38, 3, 255, 240}));
    FeedbackStream hostOut(FeedbackStream::kCfb);
    hostOut.SetVector(hostIv.data());
    hostOut.SetKey(k.data() + 16, 16);
    Bytes text = {'h', 'i', '\r', '\n'};
    hostOut.Encrypt(text.data(), text.size());
    f.sock->Feed(text);
    EXPECT_EQ(f.Drain(), B({'h', 'i', '\r', '\n'}));
    // Everything after START (our FB64_IV_OK, then the typing) is encrypted
    // with the output key and the encrypted feed as the vector.
    const uint8_t x = 'x';
    ASSERT_TRUE(comm::SendChar(f.c, x));
    FeedbackStream hostIn(FeedbackStream::kCfb);
    hostIn.SetVector(feed.data());
    hostIn.SetKey(k.data(), 16);
    Bytes plain;
    for (uint8_t b : f.Sent()) plain.push_back(hostIn.Decrypt(b));
    EXPECT_EQ(plain, B({255, 250, 38, 2, 10, 2, 255, 240, 'x'}));
    // The host ends its encryption: under Required nothing more is sent.
    Bytes end = B({255, 250, 38, 4, 255, 240});
    hostOut.Encrypt(end.data(), end.size());
    f.sock->Feed(end);
    f.Drain();
    EXPECT_FALSE(comm::SendChar(f.c, x));
    EXPECT_TRUE(f.Sent().empty());
}

}  // namespace
}  // namespace qw::telnetsec

namespace qw::telnetsec {
namespace {

TEST(TelnetSrp, SendIsAnsweredWithoutAuthenticationUnlessSrpClientIsOffered) {
    struct Case {
        uint8_t setting;
        Bytes offer;
        bool taken;
    } cases[] = {{1, B({5, 0}), true}, {1, B({5, 2}), false}, {0, B({5, 0}), false}, {2, B({6, 0, 5, 0}), true}};
    for (const Case& k : cases) {
        SecurityFixture f;
        f.c.settings.srpAuthentication = k.setting;
        f.Host(B({255, 250, 37, 1}) + k.offer + B({255, 240}));
        const std::vector<Bytes> subs = Subs(f.Sent());
        ASSERT_FALSE(subs.empty());
        EXPECT_EQ(subs.back(), k.taken ? B({37, 0, 5, 0, 0}) : B({37, 0, 0, 0}));
    }
}

TEST(TelnetEncrypt, HostsSupportOrderChoosesTheTypeAndSupportGoesOnce) {
    SecurityFixture f;
    f.Host(B({255, 251, 38}));
    f.Host(B({255, 251, 38}));
    int supports = 0;
    for (const Bytes& sb : Subs(f.Sent())) supports += sb == B({38, 1, 10, 11, 8, 9});
    EXPECT_EQ(supports, 1);
    f.Host(B({255, 250, 38, 1, 11, 10, 255, 240}));
    EXPECT_EQ(f.sec.EncryptMode(), 11);
}

}  // namespace
}  // namespace qw::telnetsec
