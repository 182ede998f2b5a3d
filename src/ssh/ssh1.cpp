// SSH-1 (protocol 1.5): RSA key exchange, user authentication by RSA key
// and password, and the interactive session.
#include <cstring>

#include "ssh/compression.h"
#include "ssh/crypto.h"
#include "ssh/key_files.h"
#include "ssh/keys.h"
#include "ssh/ssh_session.h"

namespace qw::ssh {
namespace {

enum : uint8_t {
    kMsgDisconnect = 1, kSmsgPublicKey = 2, kCmsgSessionKey = 3, kCmsgUser = 4, kCmsgAuthRsa = 6,
    kSmsgAuthRsaChallenge = 7, kCmsgAuthRsaResponse = 8, kCmsgAuthPassword = 9, kCmsgRequestPty = 10,
    kCmsgWindowSize = 11, kCmsgExecShell = 12, kSmsgSuccess = 14, kSmsgFailure = 15, kCmsgStdinData = 16,
    kSmsgStdoutData = 17, kSmsgStderrData = 18, kSmsgExitStatus = 20, kMsgChannelOpenFailure = 22,
    kSmsgX11Open = 27, kMsgPortOpen = 29, kSmsgAgentOpen = 31, kMsgIgnore = 32, kCmsgExitConfirmation = 33,
    kMsgDebug = 36, kCmsgRequestCompression = 37,
};

enum : uint8_t { kCipher3Des = 3, kCipherDes = 2, kCipherBlowfish = 6 };

class Ssh1 final : public Protocol {
public:
    explicit Ssh1(SshClient::Impl& s) : s_(s) {}

    void Begin() override {}

    void Feed(const uint8_t* p, size_t n) override {
        in_.insert(in_.end(), p, p + n);
        if (feeding_) return;
        feeding_ = true;
        while (s_.state != SshState::Closed) {
            Bytes payload;
            int r = NextPacket(payload);
            if (r <= 0) break;
            Handle(payload);
        }
        CompactInput(in_, inPos_);
        feeding_ = false;
    }

    void SendData(const uint8_t* p, size_t n) override {
        while (n > 0) {
            size_t piece = std::min<size_t>(n, 512);
            Send(Writer().U8(kCmsgStdinData).String(p, piece).buf);
            p += piece;
            n -= piece;
        }
    }

    void WindowChange(int columns, int rows) override {
        if (phase_ != Phase::Running) return;  // the pty request carries the size
        Send(Writer().U8(kCmsgWindowSize).U32(uint32_t(rows)).U32(uint32_t(columns)).U32(0).U32(0).buf);
    }

    void KeepAlive() override { Send(Writer().U8(kMsgIgnore).String("").buf); }

    std::string Algorithms() const override { return cipherName_ + (compressing_ ? " zlib" : " none"); }

    const char* Waiting() const override {
        switch (phase_) {
        case Phase::PublicKey: case Phase::Encryption: return "the key exchange";
        case Phase::User: case Phase::RsaOffer: case Phase::RsaResponse: case Phase::Password: return "authentication";
        default: return "the session to start";
        }
    }

private:
    enum class Phase { PublicKey, Encryption, User, RsaOffer, RsaResponse, Password, Pty, Compression, Running, Done };

    SshClient::Impl& s_;
    Phase phase_ = Phase::PublicKey;
    Bytes in_;
    size_t inPos_ = 0;
    bool feeding_ = false;
    std::unique_ptr<StreamingCipher> encrypt_, decrypt_;
    std::unique_ptr<Deflater> deflater_;
    std::unique_ptr<Inflater> inflater_;
    bool compressing_ = false;
    std::string cipherName_ = "none";
    Bytes sessionId_;
    std::string user_, password_;
    PrivateKey key_;

    void Fail(const std::string& text) {
        Wipe(password_);
        s_.Fail(text);
    }

    void Send(const Bytes& payloadIn) {
        if (s_.state == SshState::Closed) return;
        Bytes packed;
        const Bytes* payload = &payloadIn;
        if (compressing_) {
            if (!deflater_->Compress(payloadIn.data(), payloadIn.size(), packed)) return Fail("Compression failed");
            payload = &packed;
        }
        uint32_t len = uint32_t(payload->size() + 4);
        size_t pad = 8 - len % 8;
        Bytes body(pad);
        if (encrypt_ && !RandomBytes(body.data(), pad)) return Fail("No random bytes available");
        body.insert(body.end(), payload->begin(), payload->end());
        uint32_t crc = Crc32(body.data(), body.size());
        Writer w;
        w.U32(len).Raw(body).U32(crc);
        if (encrypt_) encrypt_->Process(w.buf.data() + 4, w.buf.size() - 4);
        s_.Wire(w.buf);
        Wipe(body);
    }

    int NextPacket(Bytes& payload) {
        size_t avail = in_.size() - inPos_;
        if (avail < 4) return 0;
        uint8_t* p = in_.data() + inPos_;
        uint32_t len = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        if (len < 5 || len > kMaxPacket) {
            Fail("Received a packet with a bad length");
            return -1;
        }
        size_t pad = 8 - len % 8;
        size_t total = 4 + pad + len;
        if (avail < total) return 0;
        if (decrypt_) decrypt_->Process(p + 4, pad + len);
        uint32_t crc = uint32_t(p[total - 4]) << 24 | uint32_t(p[total - 3]) << 16 | uint32_t(p[total - 2]) << 8 |
                       p[total - 1];
        if (Crc32(p + 4, pad + len - 4) != crc) {
            Fail("Incorrect CRC received on packet");
            return -1;
        }
        const uint8_t* body = p + 4 + pad;
        size_t bodyLen = len - 4;
        if (compressing_) {
            if (!inflater_->Decompress(body, bodyLen, payload, kMaxPacket) || payload.empty()) {
                Fail("Received a packet that does not decompress within limits");
                return -1;
            }
        } else {
            payload.assign(body, body + bodyLen);
        }
        inPos_ += total;
        return 1;
    }

    // ---- key exchange ----
    void OnPublicKey(const Bytes& payload) {
        Reader r(payload);
        r.U8();
        Bytes cookie = r.Raw(8);
        r.U32();
        PublicKey serverKey, hostKey;
        serverKey.type = hostKey.type = KeyType::Rsa;
        serverKey.e = r.Mpint1();
        serverKey.n = r.Mpint1();
        r.U32();
        hostKey.e = r.Mpint1();
        hostKey.n = r.Mpint1();
        r.U32();
        uint32_t ciphers = r.U32();
        r.U32();
        if (!r.ok() || serverKey.n.empty() || hostKey.n.empty())
            return Fail("Received data packet with bogus string length");
        s_.Trace("Received public keys");
        s_.Trace("Host key fingerprint is:");
        s_.Trace(HostKeyDescription(hostKey, true));
        Hasher h(HashAlg::Md5);
        sessionId_ = h.Update(hostKey.n).Update(serverKey.n).Update(cookie).Final();
        if (!s_.AcceptHostKey(hostKey) || s_.state == SshState::Closed) return;

        uint8_t sessionKey[32];
        if (!RandomBytes(sessionKey, 32)) return Fail("No random bytes available");
        Bytes mixed(sessionKey, sessionKey + 32);
        for (int i = 0; i < 16; ++i) mixed[size_t(i)] ^= sessionId_[size_t(i)];
        const PublicKey* first = &serverKey;
        const PublicKey* second = &hostKey;
        if (CompareNumbers(hostKey.n, serverKey.n) < 0) std::swap(first, second);
        auto inner = RsaEncryptPkcs1(first->n, first->e, mixed);
        Wipe(mixed);
        std::optional<Bytes> outer;
        if (inner) outer = RsaEncryptPkcs1(second->n, second->e, *inner);
        if (!outer) return Fail("Server's RSA keys are too small for the session key");

        uint8_t cipher = s_.opt.preferredCipher == 1 ? kCipherBlowfish
                         : s_.opt.preferredCipher == 2 ? kCipherDes : kCipher3Des;
        if (!(ciphers & (1u << cipher))) {
            s_.ToScreen("Selected cipher not supported, falling back to 3DES\r\n");
            cipher = kCipher3Des;
        }
        if (!(ciphers & (1u << cipher))) return Fail("Server supports none of our ciphers");
        s_.Trace("Encrypted session key");
        s_.Trace(cipher == kCipher3Des ? "Using 3DES encryption"
                 : cipher == kCipherDes ? "Using single-DES encryption" : "Using Blowfish encryption");
        Send(Writer().U8(kCmsgSessionKey).U8(cipher).Raw(cookie).Mpint1(*outer).U32(0).buf);
        s_.Trace("Trying to enable encryption...");
        CipherKind kind = cipher == kCipher3Des ? CipherKind::TripleDesSsh1
                          : cipher == kCipherDes ? CipherKind::DesCbc : CipherKind::BlowfishCbcSsh1;
        encrypt_ = MakeCipher(kind, sessionKey, nullptr, true);
        decrypt_ = MakeCipher(kind, sessionKey, nullptr, false);
        std::memset(sessionKey, 0, sizeof sessionKey);
        cipherName_ = cipher == kCipher3Des ? "3des" : cipher == kCipherDes ? "des" : "blowfish";
        s_.NoteWeak({"SSH-1", cipherName_});  // every SSH-1 session is weak
        phase_ = Phase::Encryption;
    }

    // ---- authentication ----
    void AskLogin() {
        user_ = s_.opt.autoLogin ? s_.opt.userName : "";
        bool ok = s_.prompts && s_.Asking([&] { return s_.prompts->LoginAndPassword(user_, password_); });
        if (s_.state == SshState::Closed) return;
        if (!s_.prompts) return Fail("The server wants a user name and password and nobody can be asked for them");
        if (!ok || user_.empty()) return Fail("Login cancelled");
        Send(Writer().U8(kCmsgUser).String(user_).buf);
        s_.Trace("Sent username \"" + user_ + "\"");
        phase_ = Phase::User;
    }

    void AfterUserRefused() {
        if (!s_.opt.keyFile.empty()) return TryRsa();
        SendPassword();
    }

    void TryRsa() {
        bool encrypted = false;
        std::string comment;
        if (!Ssh1KeyInfo(s_.opt.keyFile, &encrypted, &comment)) {
            s_.ToScreen("Couldn't load public key from " + s_.opt.keyFile + ".\r\n");
            return SendPassword();
        }
        std::string passphrase;
        if (encrypted) {
            auto answer = s_.prompts ? s_.Asking([&] { return s_.prompts->Passphrase(comment); })
                                     : std::optional<std::string>();
            if (s_.state == SshState::Closed) return;
            if (answer) passphrase = std::move(*answer);
        }
        int loaded = LoadSsh1Key(s_.opt.keyFile, passphrase, key_);
        Wipe(passphrase);
        if (loaded != 1) {
            s_.ToScreen(loaded < 0 ? "Wrong passphrase.\r\n" : "Couldn't load public key from " + s_.opt.keyFile + ".\r\n");
            return SendPassword();
        }
        Send(Writer().U8(kCmsgAuthRsa).Mpint1(key_.pub.n).buf);
        phase_ = Phase::RsaOffer;
    }

    void OnChallenge(const Bytes& payload) {
        Reader r(payload);
        r.U8();
        Bytes challenge = r.Mpint1();
        if (!r.ok()) return Fail("Received data packet with bogus string length");
        auto plain = RsaDecryptPkcs1(key_, challenge);
        if (!plain || plain->size() != 32) return Fail("Bizarre response to offer of public key");
        Bytes response = Hasher(HashAlg::Md5).Update(*plain).Update(sessionId_).Final();
        Wipe(*plain);
        Send(Writer().U8(kCmsgAuthRsaResponse).Raw(response).buf);
        phase_ = Phase::RsaResponse;
    }

    void SendPassword() {
        if (password_.empty()) {
            auto answer = s_.prompts ? s_.Asking([&] { return s_.prompts->Password(user_); })
                                     : std::optional<std::string>();
            if (s_.state == SshState::Closed) return;
            if (!answer) {
                s_.Trace("No more passwords to try");
                return Fail("Login cancelled");
            }
            password_ = std::move(*answer);
        }
        Writer w;
        w.U8(kCmsgAuthPassword).String(password_);
        Send(w.buf);
        Wipe(w.buf);
        Wipe(password_);
        s_.Trace("Sent password");
        phase_ = Phase::Password;
    }

    void Authenticated() {
        s_.Trace("Authentication successful");
        Wipe(password_);
        std::string term = s_.opt.termName.empty() ? "vt100" : s_.opt.termName;
        Writer w;
        w.U8(kCmsgRequestPty).String(term).U32(uint32_t(s_.rows)).U32(uint32_t(s_.columns)).U32(0).U32(0);
        const std::pair<uint8_t, uint8_t> modes[] = {{3, s_.opt.backspace}, {51, 1}, {38, 1}, {50, 1}, {30, 1},
                                                     {33, 0}, {53, 1}, {70, 1}, {72, 1}, {36, 1}};
        for (auto [op, v] : modes) w.U8(op).U8(v);
        w.U8(0);
        Send(w.buf);
        phase_ = Phase::Pty;
    }

    void StartShell() {
        Send(Writer().U8(kCmsgExecShell).buf);
        s_.Trace("Started session");
        phase_ = Phase::Running;
        s_.Running();
    }

    void Handle(const Bytes& payload) {
        uint8_t type = payload[0];
        if (type == kMsgIgnore) return;
        if (type == kMsgDebug) {
            Reader r(payload);
            r.U8();
            std::string_view text = r.StringView();
            if (!r.ok()) return Fail("Received data packet with bogus string length");
            s_.Trace("Remote: " + std::string(text.substr(0, 70)));
            return;
        }
        if (type == kMsgDisconnect) {
            s_.Trace("Received disconnect request");
            if (s_.loginDone) return s_.Finish();
            return Fail("Received disconnect request");
        }
        switch (phase_) {
        case Phase::PublicKey:
            if (type != kSmsgPublicKey) return Fail("Public key packet not received");
            return OnPublicKey(payload);
        case Phase::Encryption:
            if (type != kSmsgSuccess) return Fail("Encryption not successfully enabled");
            s_.Trace("Successfully started encryption");
            return AskLogin();
        case Phase::User:
            if (type == kSmsgSuccess) return Authenticated();
            if (type != kSmsgFailure) return Fail(Format("Strange packet received, type %d", type));
            return AfterUserRefused();
        case Phase::RsaOffer:
            if (type == kSmsgFailure) {
                s_.ToScreen("Server refused our public key.\r\n");
                return SendPassword();
            }
            if (type != kSmsgAuthRsaChallenge) return Fail("Bizarre response to offer of public key");
            return OnChallenge(payload);
        case Phase::RsaResponse:
            if (type == kSmsgSuccess) return Authenticated();
            if (type != kSmsgFailure) return Fail("Bizarre response to RSA authentication response");
            s_.ToScreen("Failed to authenticate with our public key.\r\n");
            return SendPassword();
        case Phase::Password:
            if (type == kSmsgSuccess) return Authenticated();
            if (type != kSmsgFailure) return Fail(Format("Strange packet received, type %d", type));
            s_.Trace("Authentication refused");
            s_.ToScreen("Access denied\r\n");
            return SendPassword();
        case Phase::Pty:
            if (type == kSmsgSuccess) s_.Trace("Allocated pty");
            else if (type == kSmsgFailure) s_.ToScreen("Server refused to allocate pty\r\n");
            else return Fail("Protocol confusion");
            if (s_.opt.compression) {
                Send(Writer().U8(kCmsgRequestCompression).U32(6).buf);
                phase_ = Phase::Compression;
                return;
            }
            return StartShell();
        case Phase::Compression:
            if (type == kSmsgSuccess) {
                // Both directions compress from the next packet on.
                deflater_ = std::make_unique<Deflater>();
                inflater_ = std::make_unique<Inflater>();
                compressing_ = true;
                s_.Trace("Started compression");
            } else if (type == kSmsgFailure) {
                s_.ToScreen("Server refused to compress\r\n");
            } else {
                return Fail("Protocol confusion");
            }
            return StartShell();
        case Phase::Running: return OnRunning(type, payload);
        case Phase::Done: return;
        }
    }

    void OnRunning(uint8_t type, const Bytes& payload) {
        Reader r(payload);
        r.U8();
        switch (type) {
        case kSmsgStdoutData:
        case kSmsgStderrData: {
            std::string_view data = r.StringView();
            if (!r.ok()) return Fail("Received data packet with bogus string length");
            s_.ToScreen(data);
            return;
        }
        case kSmsgExitStatus:
            Send(Writer().U8(kCmsgExitConfirmation).buf);
            phase_ = Phase::Done;
            s_.Finish();
            return;
        case kSmsgX11Open:
        case kMsgPortOpen:
        case kSmsgAgentOpen: {
            uint32_t channel = r.U32();
            if (r.ok()) Send(Writer().U8(kMsgChannelOpenFailure).U32(channel).buf);
            return;
        }
        case kSmsgSuccess:
        case kSmsgFailure: return;
        default: return Fail(Format("Strange packet received: type %d", type));
        }
    }
};

}  // namespace

std::unique_ptr<Protocol> MakeSsh1(SshClient::Impl& s) { return std::make_unique<Ssh1>(s); }

}  // namespace qw::ssh
