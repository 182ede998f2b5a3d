// SSH-2: transport (RFC 4253), user authentication (RFC 4252) and the one
// session channel (RFC 4254).
#include <algorithm>
#include <cstring>

#include "ssh/crypto.h"
#include "ssh/key_files.h"
#include "ssh/keys.h"
#include "ssh/ssh2_transport.h"
#include "ssh/ssh_session.h"

namespace qw::ssh {
namespace {

enum : uint8_t {
    kDisconnect = 1, kIgnore = 2, kUnimplemented = 3, kDebug = 4, kServiceRequest = 5, kServiceAccept = 6,
    kExtInfo = 7, kKexinit = 20, kNewkeys = 21, kKexdhInit = 30, kKexdhReply = 31,
    kUserauthRequest = 50, kUserauthFailure = 51, kUserauthSuccess = 52, kUserauthBanner = 53,
    kUserauthPkOk = 60, kUserauthInfoResponse = 61,
    kGlobalRequest = 80, kRequestSuccess = 81, kRequestFailure = 82,
    kChannelOpen = 90, kChannelOpenConfirmation = 91, kChannelOpenFailure = 92, kChannelWindowAdjust = 93,
    kChannelData = 94, kChannelExtendedData = 95, kChannelEof = 96, kChannelClose = 97, kChannelRequest = 98,
    kChannelSuccess = 99, kChannelFailure = 100,
};

constexpr uint32_t kOurChannel = 100;
// What the server may send before our window adjustment reaches it: a small
// window throttles a long stream (a file transfer) to a fraction of the
// line whenever the program is slow to answer for a moment.
constexpr uint32_t kInitialWindow = 2u << 20;
constexpr uint32_t kMaxPacketSize = 16384;
constexpr const char* kStrictClient = "kex-strict-c-v00@openssh.com";
constexpr const char* kStrictServer = "kex-strict-s-v00@openssh.com";
constexpr const char* kNobodyForPassword = "No password can be asked for";

std::vector<std::string> Dedup(std::vector<std::string> v) {
    std::vector<std::string> out;
    for (auto& s : v) {
        bool seen = false;
        for (auto& o : out) seen |= o == s;
        if (!seen) out.push_back(std::move(s));
    }
    return out;
}

struct Kex {
    std::string name;
    enum Kind { Dh, Curve } kind;
    const DhGroup* (*group)();
    HashAlg hash;
    unsigned exponentBits;
};

const Kex* FindKex(std::string_view name) {
    static const Kex table[] = {
        {"curve25519-sha256", Kex::Curve, nullptr, HashAlg::Sha256, 0},
        {"curve25519-sha256@libssh.org", Kex::Curve, nullptr, HashAlg::Sha256, 0},
        {"diffie-hellman-group16-sha512", Kex::Dh, [] { return &DhGroup16(); }, HashAlg::Sha512, 512},
        {"diffie-hellman-group14-sha256", Kex::Dh, [] { return &DhGroup14(); }, HashAlg::Sha256, 512},
        {"diffie-hellman-group1-sha1", Kex::Dh, [] { return &DhGroup1(); }, HashAlg::Sha1, 256},
    };
    for (const auto& k : table)
        if (k.name == name) return &k;
    return nullptr;
}

// The host-key algorithms and the key type each needs.
KeyType HostKeyType(std::string_view alg) {
    if (alg == "rsa-sha2-512" || alg == "rsa-sha2-256" || alg == "ssh-rsa") return KeyType::Rsa;
    return KeyTypeFromName(alg);
}

class Ssh2 final : public Protocol {
public:
    explicit Ssh2(SshClient::Impl& s) : s_(s) {}

    void Begin() override { SendKexinit(); }

    void Feed(const uint8_t* p, size_t n) override {
        in_.insert(in_.end(), p, p + n);
        if (feeding_) return;  // a question is open further up; the outer loop takes these bytes
        feeding_ = true;
        Bytes payload;
        uint32_t seq = 0;
        while (s_.state != SshState::Closed) {
            std::string error;
            int r = reader_.Next(rx_, in_, inPos_, payload, seq, error);
            if (r < 0) {
                s_.Fail(error);
                break;
            }
            if (r == 0) break;
            bytesIn_ += payload.size();
            Handle(payload, seq);
        }
        CompactInput(in_, inPos_);
        feeding_ = false;
    }

    void SendData(const uint8_t* p, size_t n) override {
        chanOut_.insert(chanOut_.end(), p, p + n);
        FlushChannel();
    }

    void WindowChange(int columns, int rows) override {
        if (phase_ != Phase::Running) {
            windowChanged_ = true;
            return;
        }
        SendWindowChange(columns, rows);
    }

    void KeepAlive() override { Send(Writer().U8(kIgnore).String("").buf); }

    void HostDrained() override { AdjustWindow(); }

    std::string Algorithms() const override {
        return kexName_ + " " + hostKeyAlg_ + " " + tx_.cipherName + " " + tx_.macName + " " + tx_.compName;
    }

    const char* Waiting() const override {
        switch (phase_) {
        case Phase::Kex: return "the key exchange";
        case Phase::Service: case Phase::Auth: return "authentication";
        default: return "the session to start";
        }
    }

private:
    enum class Phase { Kex, Service, Auth, ChannelOpen, Pty, Shell, Running, Done };
    enum class Auth { None, Pubkey, Password, Keyboard };

    SshClient::Impl& s_;
    Phase phase_ = Phase::Kex;

    // transport
    PacketDirection tx_, rx_;
    PacketReader reader_;
    Bytes in_;
    size_t inPos_ = 0;
    bool feeding_ = false;
    uint64_t bytesIn_ = 0, bytesOut_ = 0;

    // key exchange
    bool inKex_ = false, sentKexinit_ = false, firstKex_ = true, strict_ = false, firstPacket_ = true;
    bool kexinitSeen_ = false, ignoreGuess_ = false, awaitingNewKeys_ = false, awaitingReply_ = false;
    Bytes myKexinit_, serverKexinit_;
    std::vector<Bytes> held_;  // packets waiting for the key exchange to end
    const Kex* kex_ = nullptr;
    std::string kexName_, hostKeyAlg_;
    const CipherSpec *cipherOut_ = nullptr, *cipherIn_ = nullptr;
    const MacSpec *macOut_ = nullptr, *macIn_ = nullptr;
    std::string compOut_, compIn_;
    Bytes dhX_, dhE_, curvePriv_, curvePub_;
    Bytes sharedK_, exchangeHash_, sessionId_, hostKeyBlob_;
    std::vector<std::string> hostKeyOrder_;  // fixed at the first key exchange
    PublicKey hostKey_;
    std::string serverSigAlgs_;

    // authentication
    Auth auth_ = Auth::None;
    std::string user_;
    bool pubkeyTried_ = false, delayedCompression_ = false;

    // channel
    uint32_t remoteChannel_ = 0, remoteWindow_ = 0, remoteMaxPacket_ = 0;
    Bytes chanOut_;
    uint32_t localWindow_ = kInitialWindow;
    uint64_t unadjusted_ = 0;  // bytes received but not yet given back to the window
    bool windowChanged_ = false, channelOpen_ = false;

    // ---- sending ----
    static bool IsKexMessage(uint8_t t) { return t >= 1 && t <= 49 && t != kServiceRequest && t != kServiceAccept; }

    void Send(const Bytes& payload) {
        if (s_.state == SshState::Closed) return;
        if (inKex_ && !IsKexMessage(payload[0])) {
            held_.push_back(payload);
            return;
        }
        Bytes wire;
        if (!SealPacket(tx_, payload, wire)) {
            s_.Fail("Could not build a packet (no random bytes or compression failed)");
            return;
        }
        bytesOut_ += payload.size();
        s_.Wire(wire);
    }

    // ---- key exchange ----
    // Every list offers the modern algorithms first and the weak ones of
    // the old standard last, for old hosts only. A MAC or cipher "none" is
    // never offered.
    std::vector<std::string> KexList() const {
        std::vector<std::string> v;
        if (!s_.opt.classicAlgorithmsOnly) {
            v = {"curve25519-sha256", "curve25519-sha256@libssh.org", "diffie-hellman-group16-sha512",
                 "diffie-hellman-group14-sha256"};
            if (firstKex_) {
                v.push_back("ext-info-c");
                v.push_back(kStrictClient);
            }
        }
        v.push_back("diffie-hellman-group1-sha1");
        return v;
    }
    // The key types already stored for this host come first, so a host with
    // several keys keeps answering with the one the user accepted.
    std::vector<std::string> HostKeyList() {
        if (s_.opt.classicAlgorithmsOnly) return {"ssh-dss"};
        if (hostKeyOrder_.empty()) {
            hostKeyOrder_ = {"ssh-ed25519", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp521",
                             "rsa-sha2-512", "rsa-sha2-256", "ssh-dss", "ssh-rsa"};
            std::vector<std::string> known = s_.KnownHostKeyTypes();
            std::stable_partition(hostKeyOrder_.begin(), hostKeyOrder_.end(), [&](const std::string& alg) {
                return std::find(known.begin(), known.end(), KeyAlgorithmName(HostKeyType(alg))) != known.end();
            });
        }
        return hostKeyOrder_;
    }
    std::vector<std::string> CipherList() const {
        std::string preferred = s_.opt.preferredCipher == 1 ? "blowfish-cbc" : "3des-cbc";
        std::vector<std::string> classic = {preferred, "blowfish-cbc", "3des-cbc"};
        if (s_.opt.classicAlgorithmsOnly) return classic;
        std::vector<std::string> v = {"chacha20-poly1305@openssh.com", "aes256-gcm@openssh.com",
                                      "aes128-gcm@openssh.com", "aes256-ctr", "aes192-ctr", "aes128-ctr"};
        v.insert(v.end(), classic.begin(), classic.end());
        return Dedup(v);
    }
    std::vector<std::string> MacList() const {
        std::vector<std::string> classic = {"hmac-sha1", "hmac-md5"};
        if (s_.opt.classicAlgorithmsOnly) return classic;
        std::vector<std::string> v = {"hmac-sha2-256-etm@openssh.com", "hmac-sha2-512-etm@openssh.com",
                                      "hmac-sha2-256", "hmac-sha2-512"};
        v.insert(v.end(), classic.begin(), classic.end());
        return v;
    }
    std::vector<std::string> CompList() const {
        std::vector<std::string> classic = s_.opt.compression ? std::vector<std::string>{"zlib", "zlib", "none"}
                                                              : std::vector<std::string>{"none", "zlib", "none"};
        if (s_.opt.classicAlgorithmsOnly) return classic;
        if (s_.opt.compression) return {"zlib@openssh.com", "zlib", "none"};
        return {"none", "zlib@openssh.com", "zlib"};
    }

    void SendKexinit() {
        if (firstKex_ && s_.opt.preferredCipher == 2) s_.Trace("Single DES not supported in SSH2; using 3DES");
        Writer w;
        w.U8(kKexinit);
        uint8_t cookie[16];
        if (!RandomBytes(cookie, 16)) {
            s_.Fail("No random bytes available");
            return;
        }
        w.Raw(cookie, 16);
        std::string ciphers = JoinNameList(CipherList()), macs = JoinNameList(MacList()),
                    comps = JoinNameList(CompList());
        w.String(JoinNameList(KexList())).String(JoinNameList(HostKeyList()));
        w.String(ciphers).String(ciphers).String(macs).String(macs).String(comps).String(comps);
        w.String("").String("").Bool(false).U32(0);
        myKexinit_ = w.buf;
        inKex_ = true;
        sentKexinit_ = true;
        Send(myKexinit_);
    }

    static std::string Choose(const std::vector<std::string>& ours, std::string_view theirs) {
        for (const auto& n : ours)
            if (NameListHas(theirs, n)) return n;
        return "";
    }

    void OnKexinit(const Bytes& payload) {
        if (awaitingReply_ || awaitingNewKeys_) return Fail("Received KEXINIT during a key exchange");
        if (!sentKexinit_) SendKexinit();
        serverKexinit_ = payload;
        Reader r(payload);
        r.U8();
        r.Raw(16);
        std::string_view lists[10];
        for (auto& l : lists) l = r.StringView();
        bool guessFollows = r.Bool();
        r.U32();
        if (!r.ok()) return Fail("Received a malformed KEXINIT");
        if (firstKex_ && !s_.opt.classicAlgorithmsOnly) strict_ = NameListHas(lists[0], kStrictServer);
        if (strict_ && firstKex_ && !firstPacket_)
            return Fail("Strict key exchange: KEXINIT was not the first packet");
        std::vector<std::string> kexOurs;
        for (auto& k : KexList())
            if (FindKex(k)) kexOurs.push_back(k);
        kexName_ = Choose(kexOurs, lists[0]);
        hostKeyAlg_ = Choose(HostKeyList(), lists[1]);
        kex_ = FindKex(kexName_);
        if (!kex_) return Fail("Couldn't agree a key exchange method (server offers " + Shown(lists[0]) + ")");
        if (hostKeyAlg_.empty())
            return Fail("Couldn't agree a host key algorithm (server offers " + Shown(lists[1]) + ")");
        std::string cOut = Choose(CipherList(), lists[2]), cIn = Choose(CipherList(), lists[3]);
        std::string mOut = Choose(MacList(), lists[4]), mIn = Choose(MacList(), lists[5]);
        compOut_ = Choose(CompList(), lists[6]);
        compIn_ = Choose(CompList(), lists[7]);
        cipherOut_ = FindCipher(cOut);
        cipherIn_ = FindCipher(cIn);
        if (!cipherOut_ || !cipherIn_)
            return Fail("Couldn't agree a cipher (server offers " + Shown(lists[2]) + ")");
        bool aeadOut = cipherOut_->kind != CipherSpec::Block, aeadIn = cipherIn_->kind != CipherSpec::Block;
        macOut_ = aeadOut ? nullptr : FindMac(mOut, s_.opt.sha1Key16);
        macIn_ = aeadIn ? nullptr : FindMac(mIn, s_.opt.sha1Key16);
        if ((!aeadOut && !macOut_) || (!aeadIn && !macIn_))
            return Fail("Couldn't agree a MAC (server offers " + Shown(lists[4]) + ")");
        if (compOut_.empty() || compIn_.empty())
            return Fail("Couldn't agree a compression method (server offers " + Shown(lists[6]) + ")");
        // A wrong guess of the server's first key-exchange packet is dropped.
        if (guessFollows) {
            auto first = [](std::string_view l) { auto v = SplitNameList(l); return v.empty() ? std::string() : v[0]; };
            ignoreGuess_ = first(lists[0]) != kexName_ || first(lists[1]) != hostKeyAlg_;
        }
        Writer w;
        w.U8(kKexdhInit);
        if (kex_->kind == Kex::Curve) {
            if (!X25519Generate(curvePriv_, curvePub_)) return Fail("No random bytes available");
            w.String(curvePub_);
        } else {
            if (!DhGenerate(*kex_->group(), kex_->exponentBits, dhX_, dhE_)) return Fail("No random bytes available");
            w.Mpint(dhE_);
        }
        awaitingReply_ = true;
        Send(w.buf);
    }

    void OnKexReply(const Bytes& payload) {
        Reader r(payload);
        r.U8();
        Bytes ks = r.String();
        Bytes f = kex_->kind == Kex::Curve ? r.String() : r.Mpint();
        Bytes sig = r.String();
        if (!r.ok()) return Fail("Received a malformed key exchange reply");
        Bytes k;
        if (kex_->kind == Kex::Curve) {
            if (!X25519Shared(curvePriv_, f, k)) return Fail("Server sent a bad key exchange value");
            Wipe(curvePriv_);
        } else {
            if (!DhShared(*kex_->group(), dhX_, f, k)) return Fail("Server sent a bad Diffie-Hellman value");
            Wipe(dhX_);
        }
        auto key = ParsePublicBlob(ks);
        if (!key || key->type != HostKeyType(hostKeyAlg_))
            return Fail("Server failed host key check: its key is not a " + hostKeyAlg_ + " key");
        Hasher h(kex_->hash);
        h.Update(Writer().String(s_.clientIdent).String(s_.serverIdent).buf);
        h.Update(Writer().String(myKexinit_).String(serverKexinit_).String(ks).buf);
        if (kex_->kind == Kex::Curve) h.Update(Writer().String(curvePub_).String(f).buf);
        else h.Update(Writer().Mpint(dhE_).Mpint(f).buf);
        Bytes kEncoded = Writer().Mpint(k).buf;
        Wipe(k);
        h.Update(kEncoded);
        exchangeHash_ = h.Final();
        if (!KeyVerify(*key, sig, exchangeHash_, hostKeyAlg_))
            return Fail("Server failed host key check: its signature does not verify with its host key");
        if (!firstKex_ && ks != hostKeyBlob_) return Fail("Server changed its host key during a re-key");
        hostKeyBlob_ = ks;
        hostKey_ = *key;
        Wipe(sharedK_);
        sharedK_ = std::move(kEncoded);
        if (sessionId_.empty()) sessionId_ = exchangeHash_;
        awaitingReply_ = false;
        awaitingNewKeys_ = true;
    }

    Bytes DeriveKey(char letter, size_t len) {
        Hasher h(kex_->hash);
        Bytes out = h.Update(sharedK_).Update(exchangeHash_).Update(reinterpret_cast<const uint8_t*>(&letter), 1)
                        .Update(sessionId_).Final();
        while (out.size() < len) {
            Bytes more = Hasher(kex_->hash).Update(sharedK_).Update(exchangeHash_).Update(out).Final();
            out.insert(out.end(), more.begin(), more.end());
        }
        out.resize(len);
        return out;
    }

    void StartCompression(PacketDirection& d, const std::string& name, bool outgoing) {
        d.compName = name;
        if (name == "none" || d.compressing) return;
        if (name == "zlib@openssh.com" && !delayedCompression_) return;
        if (outgoing) {
            d.deflater = std::make_unique<Deflater>();
            s_.Trace("Initialised zlib (RFC1950) compression");
        } else {
            d.inflater = std::make_unique<Inflater>();
            s_.Trace("Initialised zlib (RFC1950) decompression");
        }
        d.compressing = true;
    }

    void OnNewKeys() {
        if (firstKex_) {
            if (!s_.AcceptHostKey(hostKey_) || s_.state == SshState::Closed) return;
            s_.Trace("Host key fingerprint is:");
            s_.Trace(HostKeyDescription(hostKey_));
        }
        // Incoming packets from here on use the new keys.
        Bytes iv = DeriveKey('B', cipherIn_->ivLen), key = DeriveKey('D', cipherIn_->keyLen);
        Bytes mk = DeriveKey('F', macIn_ ? macIn_->keyLen : 0);
        rx_.SetKeys(cipherIn_, macIn_, iv, key, mk, false);
        Wipe(key);
        Wipe(mk);
        if (strict_) rx_.seq = 0;
        StartCompression(rx_, compIn_, false);
        // Our NEWKEYS goes out under the old keys.
        Send(Writer().U8(kNewkeys).buf);
        iv = DeriveKey('A', cipherOut_->ivLen);
        key = DeriveKey('C', cipherOut_->keyLen);
        mk = DeriveKey('E', macOut_ ? macOut_->keyLen : 0);
        tx_.SetKeys(cipherOut_, macOut_, iv, key, mk, true);
        Wipe(key);
        Wipe(mk);
        if (strict_) tx_.seq = 0;
        StartCompression(tx_, compOut_, true);
        s_.Trace("Client-to-server cipher is " + tx_.cipherName);
        s_.Trace("Server-to-client cipher is " + rx_.cipherName);
        s_.Trace("Client-to-server MAC is " + tx_.macName);
        s_.Trace("Server-to-client MAC is " + rx_.macName);
        s_.Trace("Client-to-server compression is " + compOut_);
        s_.Trace("Server-to-client compression is " + compIn_);
        if (firstKex_) {
            std::vector<std::string> weak;
            for (const std::string& a : {kexName_, hostKeyAlg_, tx_.cipherName, rx_.cipherName, tx_.macName, rx_.macName})
                if (IsWeakAlgorithm(a)) weak.push_back(a);
            s_.NoteWeak(weak);
        }
        Wipe(sharedK_);
        awaitingNewKeys_ = false;
        inKex_ = false;
        sentKexinit_ = false;
        bytesIn_ = bytesOut_ = 0;
        std::vector<Bytes> held;
        held.swap(held_);
        for (auto& p : held) Send(p);
        if (firstKex_) {
            firstKex_ = false;
            phase_ = Phase::Service;
            Send(Writer().U8(kServiceRequest).String("ssh-userauth").buf);
        }
    }

    void MaybeRekey() {
        uint64_t limit = s_.opt.rekeyBytes;
        if (limit && !inKex_ && phase_ == Phase::Running && (bytesIn_ > limit || bytesOut_ > limit)) {
            s_.Trace("Initiating key re-exchange");
            SendKexinit();
        }
    }

    // ---- authentication ----
    void StartAuth() {
        phase_ = Phase::Auth;
        std::string user = s_.opt.autoLogin ? s_.opt.userName : "";
        if (user.empty()) {
            if (s_.prompts) {
                auto answer = s_.Asking([&] { return s_.prompts->UserName(); });
                if (s_.state == SshState::Closed) return;
                if (answer) user = *answer;
            }
            if (user.empty())
                return Fail(s_.prompts ? "No user name given" : "No user name is set and nobody can be asked for one");
        }
        user_ = user;
        SendNone();
    }

    void SendNone() {
        s_.Trace("Checking allowed authentications for username: " + user_);
        auth_ = Auth::None;
        Send(Writer().U8(kUserauthRequest).String(user_).String("ssh-connection").String("none").buf);
    }

    std::string RsaSignatureAlgorithm() const {
        if (s_.opt.classicAlgorithmsOnly) return "ssh-rsa";
        if (NameListHas(serverSigAlgs_, "rsa-sha2-512")) return "rsa-sha2-512";
        if (NameListHas(serverSigAlgs_, "rsa-sha2-256")) return "rsa-sha2-256";
        return "ssh-rsa";
    }

    // Loads the key file, asking for the passphrase as often as needed.
    std::optional<PrivateKey> LoadUserKey(bool& gaveUpAfterWrong) {
        gaveUpAfterWrong = false;
        KeyFileInfo info = InspectKeyFile(s_.opt.keyFile);
        std::string passphrase;
        bool wrongBefore = false;
        while (true) {
            if (info.encrypted) {
                if (!s_.prompts) {
                    s_.Trace("No passphrase can be asked for");
                    return std::nullopt;
                }
                auto answer = s_.Asking([&] { return s_.prompts->Passphrase(info.comment); });
                if (s_.state == SshState::Closed) return std::nullopt;
                if (!answer || answer->empty()) {
                    if (answer) Wipe(*answer);
                    gaveUpAfterWrong = wrongBefore;
                    return std::nullopt;
                }
                passphrase = std::move(*answer);
            }
            LoadedKey k = LoadKeyFile(s_.opt.keyFile, passphrase);
            Wipe(passphrase);
            if (k.status == KeyLoadStatus::Loaded) return k.key;
            if (k.status == KeyLoadStatus::WrongPassphrase && info.encrypted) {
                wrongBefore = true;
                continue;
            }
            return std::nullopt;
        }
    }

    bool TryPublicKey() {
        pubkeyTried_ = true;
        s_.Trace("Trying private key file " + s_.opt.keyFile);
        bool wrong = false;
        auto key = LoadUserKey(wrong);
        if (s_.state == SshState::Closed) return true;
        if (!key) {
            s_.Trace(wrong ? "Wrong passphrase" : "Unable to load private key");
            return false;
        }
        std::string alg = key->pub.type == KeyType::Rsa ? RsaSignatureAlgorithm() : KeyAlgorithmName(key->pub.type);
        Bytes blob = KeyPublicBlob(key->pub);
        Writer req;
        req.U8(kUserauthRequest).String(user_).String("ssh-connection").String("publickey").Bool(true);
        req.String(alg).String(blob);
        Writer signed_;
        signed_.String(sessionId_).Raw(req.buf);
        auto sig = KeySign(*key, signed_.buf, alg);
        if (!sig) {
            s_.Trace("Unable to load private key");
            return false;
        }
        req.String(*sig);
        auth_ = Auth::Pubkey;
        Send(req.buf);
        return true;
    }

    void TryPassword() {
        if (!s_.prompts) return Fail(kNobodyForPassword);
        auto password = s_.Asking([&] { return s_.prompts->Password(user_); });
        if (s_.state == SshState::Closed) return;
        if (!password) return Fail("Authentication cancelled");
        s_.Trace("Attempting password authentication");
        auth_ = Auth::Password;
        Writer w;
        w.U8(kUserauthRequest).String(user_).String("ssh-connection").String("password").Bool(false).String(*password);
        Wipe(*password);
        Send(w.buf);
        Wipe(w.buf);
    }

    void OnAuthFailure(const Bytes& payload) {
        Reader r(payload);
        r.U8();
        std::string methods(r.StringView());
        bool partial = r.Bool();
        if (!r.ok()) return Fail("Received a malformed authentication failure");
        switch (auth_) {
        case Auth::None: s_.Trace("Host allows authentications: " + methods); break;
        case Auth::Pubkey:
            s_.Trace(partial ? "Public key authentication accepted; more needed" : "Public key authentication refused");
            s_.Trace("Host allows authentications: " + methods);
            break;
        case Auth::Password:
        case Auth::Keyboard:
            if (partial) {
                s_.Trace("Password authentication accepted; more needed");
                s_.Trace("Host allows authentications: " + methods);
                return Fail("Further authentication needed, which is not supported");
            }
            s_.Trace("Password authentication refused");
            s_.ToScreen("Access denied\r\n");
            s_.Trace("Authentication refused");
            return SendNone();
        }
        if (auth_ == Auth::None && !pubkeyTried_ && NameListHas(methods, "publickey") && !s_.opt.keyFile.empty()) {
            if (TryPublicKey()) return;
        }
        if (NameListHas(methods, "password")) return TryPassword();
        if (NameListHas(methods, "keyboard-interactive")) return TryKeyboard();
        Fail("No supported authentication methods left (server offers " + methods + ")");
    }

    // Servers that take passwords only through keyboard-interactive
    // (RFC 4256) are common; the prompts they send are answered like the
    // password question.
    void TryKeyboard() {
        s_.Trace("Attempting keyboard-interactive authentication");
        auth_ = Auth::Keyboard;
        Send(Writer().U8(kUserauthRequest).String(user_).String("ssh-connection").String("keyboard-interactive")
                 .String("").String("").buf);
    }

    void OnInfoRequest(const Bytes& payload) {
        Reader r(payload);
        r.U8();
        std::string_view name = r.StringView(), instruction = r.StringView();
        r.StringView();
        uint32_t n = r.U32();
        if (!r.ok() || n > 16) return Fail("Received a malformed keyboard-interactive request");
        for (std::string_view t : {name, instruction})
            if (!t.empty()) ShowText(std::string(t) + "\n");
        Writer w;
        w.U8(kUserauthInfoResponse).U32(n);
        for (uint32_t i = 0; i < n; ++i) {
            std::string_view prompt = r.StringView();
            bool echo = r.Bool();
            if (!r.ok()) return Fail("Received a malformed keyboard-interactive request");
            if (!s_.prompts) return Fail(kNobodyForPassword);
            std::optional<std::string> answer = s_.Asking([&] {
                return echo ? s_.prompts->UserName() : s_.prompts->Password(user_);
            });
            if (s_.state == SshState::Closed) return;
            if (!answer) return Fail("Authentication cancelled");
            (void)prompt;
            w.String(*answer);
            Wipe(*answer);
        }
        Send(w.buf);
        Wipe(w.buf);
    }

    void OnAuthSuccess() {
        if (auth_ == Auth::Pubkey) s_.Trace("Public key authentication succeeded");
        s_.Trace("Authentication successful");
        delayedCompression_ = true;
        StartCompression(tx_, compOut_, true);
        StartCompression(rx_, compIn_, false);
        phase_ = Phase::ChannelOpen;
        Send(Writer().U8(kChannelOpen).String("session").U32(kOurChannel).U32(kInitialWindow).U32(kMaxPacketSize).buf);
    }

    void ShowBanner(const Bytes& payload) {
        Reader r(payload);
        r.U8();
        std::string_view text = r.StringView();
        if (r.ok()) ShowText(text);
    }

    // Text from the server before the login ends: line ends made CR LF, and
    // no control sequences reach the terminal.
    void ShowText(std::string_view text) {
        std::string out;
        for (char c : text) {
            if (c == '\n') out += "\r\n";
            else if (c == '\t' || (uint8_t(c) >= 32 && c != 127)) out += c;  // no control sequences before login
        }
        s_.ToScreen(out);
    }

    // ---- channel ----
    Bytes PtyRequest() {
        std::string term = s_.opt.termName.empty() ? "vt100" : s_.opt.termName;
        Writer modes;
        // VERASE first: the host's line editing erases with what the
        // Backspace key sends (RFC 4254 8).
        const std::pair<uint8_t, uint32_t> list[] = {
            {3, s_.opt.backspace}, {70, 1}, {72, 1}, {51, 1}, {36, 1}, {53, 1}, {30, 1}, {38, 1}, {50, 1},
            {55, 1}, {59, 1}, {91, 1}, {92, 0}, {33, 0}, {37, 0}, {52, 0}, {54, 0}, {56, 0}, {57, 0}, {71, 0}, {73, 0}, {74, 0}, {75, 0},
        };
        for (auto [op, v] : list) modes.U8(op).U32(v);
        modes.U8(0);
        Writer w;
        w.U8(kChannelRequest).U32(remoteChannel_).String("pty-req").Bool(true).String(term);
        w.U32(uint32_t(s_.columns)).U32(uint32_t(s_.rows)).U32(0).U32(0).String(modes.buf);
        return w.buf;
    }

    void SendWindowChange(int columns, int rows) {
        Send(Writer().U8(kChannelRequest).U32(remoteChannel_).String("window-change").Bool(false)
                 .U32(uint32_t(columns)).U32(uint32_t(rows)).U32(0).U32(0).buf);
    }

    void FlushChannel() {
        while (!chanOut_.empty() && remoteWindow_ > 0 && channelOpen_) {
            size_t n = std::min<size_t>({chanOut_.size(), remoteWindow_, std::max<uint32_t>(remoteMaxPacket_, 1)});
            Writer w;
            w.U8(kChannelData).U32(remoteChannel_).String(chanOut_.data(), n);
            Send(w.buf);
            chanOut_.erase(chanOut_.begin(), chanOut_.begin() + long(n));
            remoteWindow_ -= uint32_t(n);
        }
        MaybeRekey();
    }

    // Gives received bytes back to the server's window, unless the screen
    // is so far behind that the server should wait.
    void AdjustWindow() {
        if (!channelOpen_ || unadjusted_ == 0 || s_.HostBuffered() > kHostBufferLimit) return;
        Send(Writer().U8(kChannelWindowAdjust).U32(remoteChannel_).U32(uint32_t(unadjusted_)).buf);
        unadjusted_ = 0;
    }

    void OnChannelData(const Bytes& payload, bool extended) {
        Reader r(payload);
        r.U8();
        uint32_t channel = r.U32();
        uint32_t type = extended ? r.U32() : 0;
        std::string_view data = r.StringView();
        if (!r.ok()) return Fail("Received data packet with bogus string length");
        if (channel != kOurChannel) return;
        if (!extended || type == 1) s_.ToScreen(data);
        unadjusted_ += data.size();
        AdjustWindow();
        MaybeRekey();
    }

    void OnChannelMessage(uint8_t type, const Bytes& payload) {
        Reader r(payload);
        r.U8();
        uint32_t channel = r.U32();
        if (!r.ok()) return Fail("Received a malformed channel message");
        switch (type) {
        case kChannelOpenConfirmation: {
            if (phase_ != Phase::ChannelOpen) return Strange(type);
            if (channel != kOurChannel) return Fail("Server's channel confirmation cited wrong channel");
            remoteChannel_ = r.U32();
            remoteWindow_ = r.U32();
            remoteMaxPacket_ = r.U32();
            if (!r.ok()) return Fail("Received a malformed channel confirmation");
            channelOpen_ = true;
            s_.Trace("Opened channel for session");
            phase_ = Phase::Pty;
            Send(PtyRequest());
            return;
        }
        case kChannelOpenFailure:
            if (phase_ != Phase::ChannelOpen) return Strange(type);
            return Fail("Server refused to open a session");
        case kChannelWindowAdjust: {
            uint32_t add = r.U32();
            if (!r.ok() || channel != kOurChannel) return;
            uint64_t w = uint64_t(remoteWindow_) + add;
            remoteWindow_ = uint32_t(std::min<uint64_t>(w, 0xffffffffu));
            FlushChannel();
            return;
        }
        case kChannelData: return OnChannelData(payload, false);
        case kChannelExtendedData: return OnChannelData(payload, true);
        case kChannelEof: return;
        case kChannelRequest: {
            r.StringView();
            bool wantReply = r.Bool();
            if (r.ok() && wantReply) Send(Writer().U8(kChannelFailure).U32(remoteChannel_).buf);
            return;
        }
        case kChannelSuccess:
        case kChannelFailure: {
            bool ok = type == kChannelSuccess;
            if (phase_ == Phase::Pty) {
                if (ok) s_.Trace("Allocated pty");
                else s_.ToScreen("Server refused to allocate pty\r\n");
                phase_ = Phase::Shell;
                Send(Writer().U8(kChannelRequest).U32(remoteChannel_).String("shell").Bool(true).buf);
            } else if (phase_ == Phase::Shell) {
                if (!ok) return Fail("Server refused to start a shell/command");
                s_.Trace("Started a shell/command");
                phase_ = Phase::Running;
                s_.Running();
                if (windowChanged_) SendWindowChange(s_.columns, s_.rows);
                for (const auto& [name, value] : s_.opt.environment)
                    Send(Writer().U8(kChannelRequest).U32(remoteChannel_).String("env").Bool(false).String(name)
                             .String(value).buf);
                FlushChannel();
            }
            return;
        }
        case kChannelClose:
            if (channel != kOurChannel) return;
            Send(Writer().U8(kChannelClose).U32(remoteChannel_).buf);
            s_.Trace("All channels closed. Disconnecting");
            Send(Writer().U8(kDisconnect).U32(11).String("All open channels closed").String("en").buf);
            channelOpen_ = false;
            phase_ = Phase::Done;
            if (s_.loginDone) s_.Finish();
            else Fail("Server closed the session during setup");
            return;
        }
    }

    void Strange(uint8_t type) {
        if (phase_ == Phase::Pty) return Fail("Server got confused by pty request");
        if (phase_ == Phase::Shell) return Fail("Server got confused by shell/command request");
        Fail(Format("Strange packet received: type %d", type));
    }

    void Fail(const std::string& text) { s_.Fail(text); }

    // ---- dispatch ----
    void Handle(const Bytes& payload, uint32_t seq) {
        if (payload.empty()) return Fail("Received an empty packet");
        uint8_t type = payload[0];
        if (type == kKexinit) kexinitSeen_ = true;
        else if (!kexinitSeen_) firstPacket_ = false;  // something came before the server's KEXINIT
        // During the first key exchange under the strict rules only key
        // exchange messages may arrive.
        if (strict_ && firstKex_ && inKex_ && !(type == kKexinit || type == kNewkeys || type == kKexdhReply ||
                                                  type == kDisconnect))
            return Fail(Format("Strict key exchange: unexpected packet type %d", type));
        if (ignoreGuess_ && type >= 30 && type <= 49) {
            ignoreGuess_ = false;
            return;
        }
        switch (type) {
        case kDisconnect: {
            Reader r(payload);
            r.U8();
            uint32_t reason = r.U32();
            std::string desc(r.StringView());
            std::string text = Format("Received disconnect message: %u %s", reason, desc.c_str());
            if (s_.loginDone) {
                s_.Trace(text);
                s_.Finish();
            } else {
                Fail(text);
            }
            return;
        }
        case kIgnore: case kDebug: case kUnimplemented: case kRequestSuccess: case kRequestFailure: return;
        case kExtInfo: {
            Reader r(payload);
            r.U8();
            uint32_t n = r.U32();
            for (uint32_t i = 0; i < n && i < 64 && r.ok(); ++i) {
                std::string_view name = r.StringView(), value = r.StringView();
                if (r.ok() && name == "server-sig-algs") serverSigAlgs_ = std::string(value);
            }
            return;
        }
        case kKexinit: return OnKexinit(payload);
        case kKexdhReply:
            if (!awaitingReply_) return Fail("expected key exchange packet from server");
            return OnKexReply(payload);
        case kNewkeys:
            if (!awaitingNewKeys_) return Fail("expected new-keys packet from server");
            return OnNewKeys();
        case kGlobalRequest: {
            Reader r(payload);
            r.U8();
            r.StringView();
            if (r.Bool() && r.ok()) Send(Writer().U8(kRequestFailure).buf);
            return;
        }
        case kChannelOpen: {
            Reader r(payload);
            r.U8();
            r.StringView();
            uint32_t sender = r.U32();
            if (!r.ok()) return;
            Send(Writer().U8(kChannelOpenFailure).U32(sender).U32(1).String("Channel refused").String("en").buf);
            return;
        }
        default: break;
        }
        if (inKex_ && firstKex_) {
            if (type == kServiceAccept || (type >= 50 && type <= 100))
                return Fail("expected key exchange packet from server");
        }
        if (type >= 30 && type <= 49) return Fail("expected key exchange packet from server");
        if (type == kServiceAccept || (type >= 50 && type <= 79)) {
            if (phase_ == Phase::Service) {
                if (type != kServiceAccept)
                    return Fail(Format("Server refused user authentication protocol, packet type %d", type));
                return StartAuth();
            }
            if (phase_ != Phase::Auth) {
                if (type == kUserauthBanner) return ShowBanner(payload);
                return Strange(type);
            }
            switch (type) {
            case kUserauthBanner: return ShowBanner(payload);
            case kUserauthFailure: return OnAuthFailure(payload);
            case kUserauthSuccess: return OnAuthSuccess();
            case kUserauthPkOk:
                if (auth_ == Auth::Keyboard) return OnInfoRequest(payload);
                if (auth_ == Auth::Password) {
                    s_.ToScreen("Server asks for a new password, which is not supported\r\n");
                    return SendNone();
                }
                return;
            default: return Strange(type);
            }
        }
        if (type >= 90 && type <= 100) {
            if (phase_ < Phase::ChannelOpen) return Strange(type);
            return OnChannelMessage(type, payload);
        }
        // Anything this client does not know gets the standard answer.
        Send(Writer().U8(kUnimplemented).U32(seq).buf);
    }
};

}  // namespace

std::unique_ptr<Protocol> MakeSsh2(SshClient::Impl& s) { return std::make_unique<Ssh2>(s); }

}  // namespace qw::ssh
