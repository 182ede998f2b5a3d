#pragma once
// A scripted SSH-2 server for the engine's tests: it speaks through the
// engine's own packet layer and lets a test send what a hostile or odd
// server would.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <deque>

#include "platform/headless/headless_services.h"
#include "ssh/crypto.h"
#include "ssh/keys.h"
#include "ssh/ssh2_transport.h"
#include "ssh/ssh_client.h"

namespace qw::ssh::testing {

inline PrivateKey MakeEd25519() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    PrivateKey k;
    k.pub.type = KeyType::Ed25519;
    k.pub.point.assign(32, 0);
    k.x.assign(32, 0);
    size_t len = 32;
    EVP_PKEY_get_raw_public_key(key, k.pub.point.data(), &len);
    len = 32;
    EVP_PKEY_get_raw_private_key(key, k.x.data(), &len);
    EVP_PKEY_free(key);
    EVP_PKEY_CTX_free(ctx);
    return k;
}

struct Prompts final : SshPrompts {
    std::deque<std::string> users, passwords, passphrases;
    platform::ManualClock* clock = nullptr;
    uint64_t thinkMs = 0;  // how long the "user" takes to answer
    int asked = 0;
    std::optional<std::string> Take(std::deque<std::string>& q) {
        ++asked;
        if (clock) clock->now += thinkMs;
        if (q.empty()) return std::nullopt;
        std::string v = q.front();
        q.pop_front();
        return v;
    }
    std::optional<std::string> UserName() override { return Take(users); }
    bool LoginAndPassword(std::string& user, std::string& password) override {
        auto p = Take(passwords);
        if (!p) return false;
        password = *p;
        return !user.empty();
    }
    std::optional<std::string> Password(std::string_view) override { return Take(passwords); }
    std::optional<std::string> Passphrase(std::string_view) override { return Take(passphrases); }
};

struct FakeServer {
    SshClient& client;
    std::string ident = "SSH-2.0-FakeServer";
    PacketDirection tx, rx;
    PacketReader reader;
    Bytes fromClient;
    size_t pos = 0;
    bool identSkipped = false;
    std::deque<std::pair<Bytes, uint32_t>> inbox;  // payloads from the client, with their sequence numbers
    Bytes clientKexinit, sessionId;
    PrivateKey hostKey = MakeEd25519();
    std::string kexinitKex = "curve25519-sha256", kexinitHostKey = "ssh-ed25519";
    std::string cipher = "aes128-ctr", mac = "hmac-sha2-256", compression = "none";

    explicit FakeServer(SshClient& c) : client(c) {}

    void Hello() {
        std::string line = ident + "\r\n";
        client.ReceiveWire(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    }

    // Collects what the client wrote.
    void Pump() {
        const Bytes& out = client.PendingWire();
        fromClient.insert(fromClient.end(), out.begin(), out.end());
        client.ConsumeWire(out.size());
        if (!identSkipped) {
            auto lf = std::find(fromClient.begin() + long(pos), fromClient.end(), uint8_t('\n'));
            if (lf == fromClient.end()) return;
            pos = size_t(lf - fromClient.begin()) + 1;
            identSkipped = true;
        }
        Bytes payload;
        uint32_t seq;
        std::string error;
        // Stop after NEWKEYS: what follows needs the new keys.
        while ((inbox.empty() || inbox.back().first[0] != 21) &&
               reader.Next(rx, fromClient, pos, payload, seq, error) == 1)
            inbox.emplace_back(payload, seq);
        EXPECT_EQ(error, "");
    }

    // The next packet from the client; fails the test when it is of another type.
    Bytes Expect(uint8_t type) {
        Pump();
        if (inbox.empty()) {
            ADD_FAILURE() << "client sent nothing; expected type " << int(type) << "; error: " << client.Error();
            return {};
        }
        Bytes p = inbox.front().first;
        inbox.pop_front();
        EXPECT_EQ(int(p.empty() ? 0 : p[0]), int(type)) << "error: " << client.Error();
        return p;
    }
    bool NothingSent() {
        Pump();
        return inbox.empty();
    }

    void Send(const Bytes& payload) {
        Bytes wire;
        ASSERT_TRUE(SealPacket(tx, payload, wire));
        client.ReceiveWire(wire.data(), wire.size());
    }
    void SendRaw(const Bytes& wire) { client.ReceiveWire(wire.data(), wire.size()); }

    Bytes Kexinit() {
        Writer w;
        w.U8(20).Raw(Bytes(16, 7));
        w.String(kexinitKex).String(kexinitHostKey).String(cipher).String(cipher).String(mac).String(mac);
        w.String(compression).String(compression).String("").String("").Bool(false).U32(0);
        return w.buf;
    }

    Bytes Derive(const Bytes& k, const Bytes& h, char letter, size_t n) {
        Bytes out = Hasher(HashAlg::Sha256).Update(k).Update(h).Update(reinterpret_cast<uint8_t*>(&letter), 1)
                        .Update(sessionId).Final();
        while (out.size() < n) {
            Bytes more = Hasher(HashAlg::Sha256).Update(k).Update(h).Update(out).Final();
            out.insert(out.end(), more.begin(), more.end());
        }
        out.resize(n);
        return out;
    }

    // The whole key exchange with curve25519. `mangle` may spoil the reply.
    void Kex(const std::function<void(Bytes& qs, Bytes& sig)>& mangle = nullptr, bool expectNewKeys = true) {
        clientKexinit = Expect(20);
        Bytes serverKexinit = Kexinit();
        Send(serverKexinit);
        Bytes init = Expect(30);
        Reader r(init);
        r.U8();
        Bytes qc = r.String();
        Bytes priv, qs, k;
        ASSERT_TRUE(X25519Generate(priv, qs));
        ASSERT_TRUE(X25519Shared(priv, qc, k));
        Bytes ks = KeyPublicBlob(hostKey.pub);
        Bytes kEnc = Writer().Mpint(k).buf;
        Bytes h = Hasher(HashAlg::Sha256)
                      .Update(Writer().String("SSH-2.0-Quill").String(ident).String(clientKexinit)
                                  .String(serverKexinit).String(ks).String(qc).String(qs).buf)
                      .Update(kEnc)
                      .Final();
        if (sessionId.empty()) sessionId = h;
        Bytes sig = *KeySign(hostKey, h, "ssh-ed25519");
        if (mangle) mangle(qs, sig);
        Send(Writer().U8(31).String(ks).String(qs).String(sig).buf);
        Send(Writer().U8(21).buf);
        if (!expectNewKeys) return;
        const CipherSpec* c = FindCipher(cipher);
        const MacSpec* m = FindMac(mac, false);
        tx.SetKeys(c, m, Derive(kEnc, h, 'B', c->ivLen), Derive(kEnc, h, 'D', c->keyLen),
                   Derive(kEnc, h, 'F', m ? m->keyLen : 0), true);
        Expect(21);
        rx.SetKeys(c, m, Derive(kEnc, h, 'A', c->ivLen), Derive(kEnc, h, 'C', c->keyLen),
                   Derive(kEnc, h, 'E', m ? m->keyLen : 0), false);
    }

    // Service request, the "none" probe and a password login.
    void PasswordLogin(const std::string& password) {
        Expect(5);
        Send(Writer().U8(6).String("ssh-userauth").buf);
        Expect(50);
        Send(Writer().U8(51).String("password").Bool(false).buf);
        Bytes req = Expect(50);
        Reader r(req);
        r.U8();
        r.StringView();
        r.StringView();
        EXPECT_EQ(r.StringView(), "password");
        r.Bool();
        EXPECT_EQ(r.StringView(), password);
        Send(Writer().U8(52).buf);
    }

    // Channel open, pty and shell, all granted.
    void OpenSession(uint32_t window = 1 << 20) {
        Bytes open = Expect(90);
        Send(Writer().U8(91).U32(100).U32(7).U32(window).U32(32768).buf);
        Expect(98);  // pty-req
        Send(Writer().U8(99).U32(100).buf);
        Expect(98);  // shell
        Send(Writer().U8(99).U32(100).buf);
    }
};

}  // namespace qw::ssh::testing
