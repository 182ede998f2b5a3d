#include "telnetsec/telnet_security.h"

#include <openssl/crypto.h>

#include <cstring>

#include "comm/connection.h"
#include "platform/dialogs.h"

namespace qw::telnetsec {

using comm::ProtocolIo;
using namespace comm::telnet;

namespace {

enum EncSub : uint8_t { kIs = 0, kSupport = 1, kReply = 2, kStart = 3, kEnd = 4, kRequestStart = 5,
                        kRequestEnd = 6, kEncKeyId = 7, kDecKeyId = 8 };
enum Fb64 : uint8_t { kFbIv = 1, kFbIvOk = 2, kFbIvBad = 3 };
// Per-direction states: FAILED, SUCCESS, or pending bits.
constexpr int kFailed = -1, kNoSendIv = 1, kNoRecvIv = 2, kNoKeyId = 4, kInProgress = 7;
constexpr uint8_t kAuthIs = 0, kAuthName = 3, kSrp = 5;
constexpr size_t kMaxKeyId = 64, kMaxSrpData = 2048;

struct TypeInfo {
    uint8_t code;
    const char* name;
    FeedbackStream::Mode mode;
    size_t keyLen;
};
constexpr TypeInfo kTypes[4] = {{10, "CAST128_CFB64", FeedbackStream::kCfb, 16},
                                {11, "CAST128_OFB64", FeedbackStream::kOfb, 16},
                                {8, "CAST5_40_CFB64", FeedbackStream::kCfb, 5},
                                {9, "CAST5_40_OFB64", FeedbackStream::kOfb, 5}};

std::string TypeName(uint8_t code) {
    static const char* const names[] = {"ANY", "DES_CFB64", "DES_OFB64", "UNKNOWN", "UNKNOWN", "UNKNOWN",
                                        "UNKNOWN", "UNKNOWN", "CAST5_40_CFB64", "CAST5_40_OFB64",
                                        "CAST128_CFB64", "CAST128_OFB64"};
    return code < 12 ? names[code] : "(unknown)";
}

std::string SrpName(uint8_t cmd) {
    switch (cmd) {
    case kSrpReject: return "REJECT";
    case kSrpAccept: return "ACCEPT";
    case kSrpChallenge: return "CHALLENGE";
    case kSrpResponse: return "RESPONSE";
    case kSrpExp: return "EXP";
    case kSrpParams: return "PARAMS";
    default: return "";
    }
}

void Escape(std::vector<uint8_t>& out, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        out.push_back(p[i]);
        if (p[i] == kIac) out.push_back(kIac);
    }
}

std::string Numbers(const uint8_t* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += " " + std::to_string(p[i]);
    return s;
}

}  // namespace

struct TelnetSecurityClient::TypeState {
    explicit TypeState(const TypeInfo& i) : info(i), out(i.mode), in(i.mode) {}
    const TypeInfo& info;
    uint8_t feed[8] = {};
    bool keySet = false, startPending = false;
    int stateOut = kFailed, stateIn = kFailed;
    FeedbackStream out, in;
};

TelnetSecurityClient::TelnetSecurityClient(comm::Connection& c) : c_(c) {}
TelnetSecurityClient::~TelnetSecurityClient() = default;

TelnetSecurityClient::TypeState* TelnetSecurityClient::Find(uint8_t code) {
    for (auto& t : types_)
        if (t && t->info.code == code) return t.get();
    return nullptr;
}

void TelnetSecurityClient::EncryptInit(ProtocolIo& io) {
    for (size_t i = 0; i < 4; ++i) {
        io.TraceNote(std::string(">>>SRP: I will support ") + kTypes[i].name);
        types_[i] = std::make_unique<TypeState>(kTypes[i]);
    }
    hostDecrypts_ = hostEncrypts_ = 0;
    encryptMode_ = decryptMode_ = 0;
    keyIdOut_.clear();
    keyIdIn_.clear();
    supportPending_ = true;
    autoEncrypt_ = autoDecrypt_ = true;
    result_ = 0;
    responseSent_ = false;
    srp_.reset();
    c_.inputHook = nullptr;
    c_.outputHook = nullptr;
}

void TelnetSecurityClient::Close(ProtocolIo&) {
    srp_.reset();
    c_.inputHook = nullptr;
    c_.outputHook = nullptr;
}

void TelnetSecurityClient::Send(ProtocolIo& io, uint8_t sub, const std::vector<uint8_t>& data) {
    static const char* const names[] = {"IS", "SUPPORT", "REPLY", "START", "END", "REQUEST-START",
                                        "REQUEST-END", "ENC_KEYID", "DEC_KEYID"};
    std::vector<uint8_t> out{kIac, kSb, kOptEncrypt, sub};
    Escape(out, data.data(), data.size());
    out.push_back(kIac);
    out.push_back(kSe);
    io.TraceSent(std::string("IAC SB ENCRYPT ") + names[sub] + Numbers(data.data(), data.size()) + " IAC SE");
    io.SendWire(out.data(), out.size());
}

void TelnetSecurityClient::EncryptSendSupport(ProtocolIo& io) {
    if (!supportPending_) return;
    if (autoDecrypt_) RequestStart(io);
    Send(io, kSupport, {10, 11, 8, 9});
    supportPending_ = false;
}

void TelnetSecurityClient::RequestStart(ProtocolIo& io) {
    Send(io, kRequestStart, keyIdIn_);
    io.TraceNote(">>>SRP: Request input to be encrypted");
}

int TelnetSecurityClient::Start(ProtocolIo& io, TypeState& t, bool output) {
    if (!output) {
        if (t.stateIn == kFailed) t.stateIn = kInProgress;
        return t.stateIn;
    }
    if (t.stateOut == kFailed) t.stateOut = kInProgress;
    if (!(t.stateOut & kNoSendIv)) return t.stateOut;
    if (!t.keySet) {
        t.startPending = true;
        return t.stateOut;
    }
    t.stateOut = (t.stateOut & ~kNoSendIv) | kNoRecvIv;
    io.TraceNote("Creating new feed");
    t.out.EncryptBlock(t.feed);
    std::vector<uint8_t> msg{t.info.code, kFbIv};
    msg.insert(msg.end(), t.feed, t.feed + 8);
    Send(io, kIs, msg);
    return t.stateOut;
}

void TelnetSecurityClient::StartOutput(ProtocolIo& io, TypeState& t) {
    const int r = Start(io, t, true);
    io.TraceNote(">>>SRP: Encrypt start: " + std::string(r < 0 ? "failed" : "initial negotiation in progress") +
                 " (" + std::to_string(r) + ") " + t.info.name);
    if (r != 0) return;
    Send(io, kStart, keyIdOut_);
    TypeState* tp = &t;
    c_.outputHook = [tp](uint8_t* p, size_t n) { tp->out.Encrypt(p, n); };
    encryptMode_ = t.info.code;
    io.TraceNote(std::string(">>>SRP: Started to encrypt output with type ") + t.info.name);
}

void TelnetSecurityClient::SendEnd(ProtocolIo& io) {
    if (!c_.outputHook) return;
    Send(io, kEnd, {});
    c_.outputHook = nullptr;
    io.TraceNote(">>>SRP: Output is back to clear text");
}

int TelnetSecurityClient::Is(ProtocolIo& io, TypeState& t, const uint8_t* d, size_t n) {
    if (n >= 1 && d[0] == kFbIv && n == 9) {
        io.TraceNote("FB64: initial vector received");
        t.in.SetVector(d + 1);
        Send(io, kReply, {t.info.code, kFbIvOk});
        return t.stateIn = kInProgress;
    }
    if (n >= 1 && d[0] == kFbIv) {
        io.TraceNote("FB64: initial vector failed on size");
        t.stateIn = kFailed;
    } else {
        io.TraceNote("Unknown option type: " + std::to_string(n ? d[0] : 0));
    }
    Send(io, kReply, {t.info.code, kFbIvBad});
    return t.stateIn;
}

int TelnetSecurityClient::Reply(ProtocolIo& io, TypeState& t, const uint8_t* d, size_t n) {
    if (n >= 1 && d[0] == kFbIvOk) {
        t.out.SetVector(t.feed);
        keyIdOut_ = {0};
        Send(io, kEncKeyId, keyIdOut_);
        t.stateOut = t.stateOut == kFailed ? 5 : t.stateOut & ~kNoRecvIv;
        return t.stateOut;
    }
    if (n >= 1 && d[0] == kFbIvBad) {
        std::memset(t.feed, 0, 8);
        t.out.SetVector(t.feed);
    } else {
        io.TraceNote("Unknown option type: " + std::to_string(n ? d[0] : 0));
    }
    return t.stateOut = kFailed;
}

int TelnetSecurityClient::KeyId(TypeState& t, bool output, std::vector<uint8_t>& keyId) {
    int& state = output ? t.stateOut : t.stateIn;
    if (keyId.size() != 1 || keyId[0] != 0) {
        keyId.clear();
        return state;
    }
    if (state == kFailed) state = kInProgress;
    return state &= ~kNoKeyId;
}

void TelnetSecurityClient::KeyIdExchange(ProtocolIo& io, bool output, const uint8_t* d, size_t n) {
    std::vector<uint8_t>& rec = output ? keyIdOut_ : keyIdIn_;
    TypeState* t = Find(output ? encryptMode_ : decryptMode_);
    if (n > kMaxKeyId) n = kMaxKeyId;
    std::vector<uint8_t> got(d, d + n);
    if (!t) {
        if (n == 0) return;
        rec.clear();
    } else if (n == 0) {
        if (rec.empty()) return;
        rec.clear();
        KeyId(*t, output, rec);
    } else if (got != rec) {
        rec = got;
        KeyId(*t, output, rec);
    } else {
        if (KeyId(*t, output, rec) == 0 && output && autoEncrypt_) StartOutput(io, *t);
        return;
    }
    Send(io, output ? kEncKeyId : kDecKeyId, rec);
}

void TelnetSecurityClient::EncryptSubnegotiation(ProtocolIo& io, const uint8_t* data, size_t n) {
    if (n == 0) return;
    const uint8_t sub = data[0];
    const uint8_t* d = data + 1;
    const size_t len = n - 1;
    switch (sub) {
    case kIs: {
        if (len == 0) break;
        const uint8_t type = d[0];
        if (type < 12 && type > 0) hostEncrypts_ |= 1u << (type - 1);
        TypeState* t = Find(type);
        if (!t) {
            io.TraceNote(">>>SRP: Can't find ttype " + TypeName(type) + " (" + std::to_string(type) +
                         ") for initial negotiation");
            break;
        }
        const int r = Is(io, *t, d + 1, len - 1);
        if (r < 0) {
            autoDecrypt_ = false;
        } else {
            decryptMode_ = type;
            if (r == 0 && autoDecrypt_) RequestStart(io);
        }
        break;
    }
    case kSupport: {
        hostDecrypts_ = 0;
        TypeState* chosen = nullptr;
        for (size_t i = 0; i < len; ++i) {
            io.TraceNote(">>>SRP: He is supporting " + TypeName(d[i]) + " (" + std::to_string(d[i]) + ")");
            TypeState* t = d[i] > 0 && d[i] < 12 ? Find(d[i]) : nullptr;
            if (!t) continue;
            hostDecrypts_ |= 1u << (d[i] - 1);
            if (!chosen) chosen = t;
        }
        if (!chosen) break;
        const int r = Start(io, *chosen, true);
        if (r >= 0) encryptMode_ = chosen->info.code;
        if (r == 0) StartOutput(io, *chosen);
        break;
    }
    case kReply: {
        if (len == 0) break;
        const uint8_t type = d[0];
        TypeState* t = Find(type);
        if (!t || !(hostDecrypts_ & (1u << (type - 1)))) {
            io.TraceNote(">>>SRP: Can't find type " + TypeName(type) + " (" + std::to_string(type) +
                         ") for initial negotiation");
            break;
        }
        const int r = Reply(io, *t, d + 1, len - 1);
        io.TraceNote(">>>SRP: encrypt_reply returned " + std::to_string(r));
        if (r < 0) {
            autoEncrypt_ = false;
        } else {
            encryptMode_ = type;
            if (r == 0 && autoEncrypt_) StartOutput(io, *t);
        }
        break;
    }
    case kStart: {
        TypeState* t = Find(decryptMode_);
        if (!decryptMode_ || !t) {
            io.TraceNote(decryptMode_ ? "SRP: Warning, Cannot decrypt type " + TypeName(decryptMode_) + " (" +
                                            std::to_string(decryptMode_) + ")!!!"
                                      : std::string("SRP: Warning, Cannot decrypt input stream!!!"));
            Send(io, kRequestEnd, {});
            io.TraceNote(">>>SRP: Request input to be clear text");
            break;
        }
        c_.inputHook = [t](uint8_t b) { return t->in.Decrypt(b); };
        io.TraceNote(std::string("[ Input is now decrypted with type ") + t->info.name + " ]");
        break;
    }
    case kEnd:
        c_.inputHook = nullptr;
        io.TraceNote(">>>SRP: Input is back to clear text");
        break;
    case kRequestStart:
        if (TypeState* t = Find(encryptMode_)) StartOutput(io, *t);
        break;
    case kRequestEnd: SendEnd(io); break;
    case kEncKeyId: KeyIdExchange(io, false, d, len); break;
    case kDecKeyId: KeyIdExchange(io, true, d, len); break;
    default: io.TraceNote("Encryption protocol error");
    }
}

void TelnetSecurityClient::EncryptSessionKey(ProtocolIo& io, const uint8_t* key, size_t n) {
    for (auto& tp : types_) {
        if (!tp) continue;
        TypeState& t = *tp;
        const size_t l = t.info.keyLen;
        if (n < l) {
            io.TraceNote("Can't set CAST session key (" + std::to_string(n) + " < " + std::to_string(l) + ")");
            continue;
        }
        t.out.SetKey(key, l);
        t.in.SetKey(n >= 2 * l ? key + l : key, l);
        if (n >= 2 * l + 8) std::memcpy(t.feed, key + 2 * l, 8);
        else ssh::RandomBytes(t.feed, 8);
        t.keySet = true;
        if (t.startPending) {
            t.startPending = false;
            Start(io, t, true);
        }
    }
}

// ---- Authentication -------------------------------------------------------

bool TelnetSecurityClient::AuthSend(ProtocolIo& io, const uint8_t* data, size_t n) {
    bool srpOffered = false;
    for (size_t i = 1; i + 1 < n; i += 2) srpOffered |= data[i] == kSrp && data[i + 1] == 0;
    if (c_.settings.srpAuthentication == 0 || !srpOffered) {
        const uint8_t none[] = {kIac, kSb, kOptAuth, kAuthIs, 0, 0, kIac, kSe};
        io.TraceSent("IAC SB AUTH IS 0 0 IAC SE");
        io.SendWire(none, sizeof none);
        return false;
    }
    if (c_.settings.loginUser.empty()) {
        std::optional<std::string> name;
        if (c_.hooks.askUserName) name = c_.hooks.askUserName();
        else if (c_.dialogs) name = c_.dialogs->AskText("Username", "Enter username:", "");
        if (name) {
            c_.settings.loginUser = *name;
            c_.settingsChanged = true;
        }
    }
    sentName_ = c_.hooks.expandVariables ? c_.hooks.expandVariables(c_.settings.loginUser) : c_.settings.loginUser;
    std::vector<uint8_t> msg{kIac, kSb, kOptAuth, kAuthName};
    Escape(msg, reinterpret_cast<const uint8_t*>(sentName_.data()), sentName_.size());
    msg.insert(msg.end(), {kIac, kSe});
    io.TraceSent("IAC SB AUTH NAME " + sentName_ + " IAC SE");
    io.SendWire(msg.data(), msg.size());
    const uint8_t is[] = {kIac, kSb, kOptAuth, kAuthIs, kSrp, 0, kSrpAuth, kIac, kSe};
    io.TraceSent("IAC SB AUTH IS SRP CLIENT|ONE-WAY AUTH IAC SE");
    io.SendWire(is, sizeof is);
    return true;
}

void TelnetSecurityClient::SendSrp(ProtocolIo& io, uint8_t cmd, const Bytes& data) {
    std::vector<uint8_t> msg{kIac, kSb, kOptAuth, kAuthIs, kSrp, 0, cmd};
    Escape(msg, data.data(), data.size());
    msg.insert(msg.end(), {kIac, kSe});
    std::string line = "IAC SB AUTH IS SRP CLIENT|ONE-WAY " + SrpName(cmd);
    for (uint8_t b : data) {
        line += " " + std::to_string(b);
        if (line.size() > 70) {
            io.TraceSent(line);
            line.clear();
        }
    }
    io.TraceSent(line + " IAC SE");
    io.SendWire(msg.data(), msg.size());
}

void TelnetSecurityClient::Fail(const std::string& why) {
    result_ = kSrpReject;
    if (c_.dialogs) c_.dialogs->Message(c_.programTitle, "SRP authentication failed" + why);
}

void TelnetSecurityClient::AuthReply(ProtocolIo& io, const uint8_t* data, size_t n) {
    // REPLY, SRP, modifier 0, the command, its data.
    if (n < 4 || data[1] != kSrp || data[2] != 0) return;
    const uint8_t cmd = data[3];
    const uint8_t* d = data + 4;
    const size_t len = n - 4;
    std::string line = "SRP CLIENT|ONE-WAY " + SrpName(cmd);
    for (size_t i = 0; i < len; ++i) {
        line += " " + std::to_string(d[i]);
        if (line.size() > 70) {
            io.TraceReceived(line);
            line.clear();
        }
    }
    io.TraceReceived(line + " IAC SE");
    if (len > kMaxSrpData) return;
    Bytes fields[3];
    if (cmd == kSrpParams) {
        size_t pos = 0;
        for (Bytes& f : fields) {
            if (pos + 2 > len) return;
            const size_t l = size_t(d[pos]) << 8 | d[pos + 1];
            pos += 2;
            if (pos + l > len) return;
            f.assign(d + pos, d + pos + l);
            pos += l;
        }
    }
    result_ = cmd;
    switch (cmd) {
    case kSrpReject: {
        std::string text(reinterpret_cast<const char*>(d), len);
        io.TraceNote("SRP authentication rejected: " + text);
        Fail(": " + text);
        break;
    }
    case kSrpParams: {
        srp_.reset();
        responseSent_ = false;
        std::string bad = fields[2].size() > kMaxSalt ? std::string("salt too long") : CheckGroup(fields[0], fields[1]);
        if (!bad.empty()) {
            io.TraceNote("SRP parameters refused: " + bad);
            Fail(": " + bad);
            break;
        }
        srp_ = std::make_unique<SrpClient>(sentName_, fields[0], fields[1], fields[2]);
        std::optional<Bytes> a = srp_->Exponent();
        if (!a) {
            srp_.reset();
            Fail(": no random numbers");
            break;
        }
        SendSrp(io, kSrpExp, *a);
        std::string password;
        if (c_.dialogs)
            if (auto p = c_.dialogs->AskSecret("Password", "Enter password:")) password = std::move(*p);
        srp_->Password(password);
        if (!password.empty()) OPENSSL_cleanse(password.data(), password.size());
        break;
    }
    case kSrpChallenge: {
        if (!srp_) break;
        std::optional<Bytes> m = srp_->Response(Bytes(d, d + len));
        if (!m) {
            // No key can be had from this B: nothing sound to answer.
            srp_.reset();
            Fail(": bad server value");
            break;
        }
        SendSrp(io, kSrpResponse, *m);
        responseSent_ = true;
        break;
    }
    case kSrpAccept:
        // Only the server's proof makes an ACCEPT count.
        if (!srp_ || !responseSent_ || !srp_->CheckServerProof(d, len)) {
            Fail("");
            break;
        }
        EncryptSessionKey(io, srp_->Key().data(), srp_->Key().size());
        break;
    default: break;
    }
}

}  // namespace qw::telnetsec
