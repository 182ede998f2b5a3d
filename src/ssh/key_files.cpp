#include "ssh/key_files.h"

#include <argon2.h>

#include <cctype>
#include <cstring>
#include <map>
#include <optional>

#include "platform/files.h"
#include "ssh/crypto.h"

namespace qw::ssh {
namespace {

constexpr std::string_view kPuttyMacKey = "putty-private-key-file-mac-key";
constexpr std::string_view kQuillMacKey = "Oohjhf-jrftszk-qib-bbzavj-4363";
constexpr std::string_view kQuillHeader = "Quill-User-Key-File-12.6";
constexpr std::string_view kSsh1Magic = "SSH PRIVATE KEY FILE FORMAT 1.1\n";
constexpr std::string_view kOpenSshBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kOpenSshEnd = "-----END OPENSSH PRIVATE KEY-----";

std::optional<std::string> ReadText(const std::string& path) {
    auto data = platform::ReadFile(path);
    if (!data || data->size() > kMaxKeyFileSize) return std::nullopt;
    return std::string(data->begin(), data->end());
}

// Splits text into lines ended by CR, LF or CR LF.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
        out.push_back(text.substr(i, j - i));
        if (j < text.size() && text[j] == '\r') ++j;
        if (j < text.size() && text[j] == '\n') ++j;
        i = j;
    }
    return out;
}

// A PuTTY header line: a key of at most 39 characters, ": ", the value.
bool SplitHeader(std::string_view line, std::string_view& key, std::string_view& value) {
    size_t colon = line.find(": ");
    if (colon == std::string_view::npos || colon == 0 || colon > 39) return false;
    key = line.substr(0, colon);
    value = line.substr(colon + 2);
    return true;
}

struct PuttyText {
    KeyFileFormat format = KeyFileFormat::Unknown;
    std::string algorithm, encryption, comment;
    Bytes publicBlob, privateBlob;
    std::map<std::string, std::string> kdf;  // Key-Derivation and Argon2-* lines
    std::string mac;
    std::string error;
};

bool ParseCount(std::string_view v, size_t& n) {
    if (v.empty() || v.size() > 4) return false;
    n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + size_t(c - '0');
    }
    return true;
}

bool ReadBase64Lines(const std::vector<std::string_view>& lines, size_t& at, size_t count, Bytes& out) {
    std::string joined;
    for (size_t i = 0; i < count; ++i) {
        if (at >= lines.size()) return false;
        std::string_view l = lines[at++];
        if (l.size() > 64 || l.size() % 4) return false;
        joined.append(l);
    }
    auto decoded = Base64Decode(joined);
    if (!decoded) return false;
    out = std::move(*decoded);
    return true;
}

KeyFileFormat HeaderFormat(std::string_view key) {
    if (key == "PuTTY-User-Key-File-1") return KeyFileFormat::Putty1;
    if (key == "PuTTY-User-Key-File-2") return KeyFileFormat::Putty2;
    if (key == "PuTTY-User-Key-File-3") return KeyFileFormat::Putty3;
    if (key == kQuillHeader) return KeyFileFormat::QuillVariant;
    return KeyFileFormat::Unknown;
}

std::optional<PuttyText> ParsePutty(std::string_view text, std::string& error) {
    auto lines = Lines(text);
    size_t at = 0;
    PuttyText t;
    std::string_view k, v;
    auto next = [&](std::string_view want) -> bool {
        if (at >= lines.size() || !SplitHeader(lines[at], k, v) || k != want) {
            error = "missing \"" + std::string(want) + "\" line";
            return false;
        }
        ++at;
        return true;
    };
    if (lines.empty() || !SplitHeader(lines[0], k, v) || HeaderFormat(k) == KeyFileFormat::Unknown) {
        error = "not a PuTTY key file";
        return std::nullopt;
    }
    t.format = HeaderFormat(k);
    t.algorithm = std::string(v);
    ++at;
    if (t.format == KeyFileFormat::Putty1) {
        error = "PuTTY key files of version 1 are not supported";
        return std::nullopt;
    }
    if (!next("Encryption")) return std::nullopt;
    t.encryption = std::string(v);
    if (t.encryption != "none" && t.encryption != "aes256-cbc") {
        error = "unknown encryption \"" + t.encryption + "\"";
        return std::nullopt;
    }
    if (!next("Comment")) return std::nullopt;
    t.comment = std::string(v);
    size_t n = 0;
    if (!next("Public-Lines")) return std::nullopt;
    if (!ParseCount(v, n) || !ReadBase64Lines(lines, at, n, t.publicBlob)) {
        error = "bad public key lines";
        return std::nullopt;
    }
    if (t.format == KeyFileFormat::Putty3 && t.encryption != "none") {
        for (std::string_view name : {"Key-Derivation", "Argon2-Memory", "Argon2-Passes", "Argon2-Parallelism",
                                      "Argon2-Salt"}) {
            if (!next(name)) return std::nullopt;
            t.kdf[std::string(name)] = std::string(v);
        }
    }
    if (!next("Private-Lines")) return std::nullopt;
    if (!ParseCount(v, n) || !ReadBase64Lines(lines, at, n, t.privateBlob)) {
        error = "bad private key lines";
        return std::nullopt;
    }
    if (!next("Private-MAC")) return std::nullopt;
    t.mac = std::string(v);
    size_t macDigits = t.format == KeyFileFormat::Putty3 ? 64 : 40;
    if (t.mac.size() != macDigits) {
        error = "bad Private-MAC line";
        return std::nullopt;
    }
    return t;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    uint8_t diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= uint8_t(std::tolower(uint8_t(a[i])) ^ std::tolower(uint8_t(b[i])));
    return diff == 0;
}

std::optional<Bytes> FromHex(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    Bytes out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        auto d = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            c = char(std::tolower(uint8_t(c)));
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        int hi = d(hex[i]), lo = d(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(uint8_t(hi << 4 | lo));
    }
    return out;
}

Bytes MacData(const PuttyText& t, const Bytes& privatePlain) {
    return Writer().String(t.algorithm).String(t.encryption).String(t.comment).String(t.publicBlob)
        .String(privatePlain).buf;
}

// Rebuilds the private key from the public blob and the private blob.
bool BuildPrivate(const Bytes& publicBlob, const Bytes& privateBlob, PrivateKey& key) {
    auto pub = ParsePublicBlob(publicBlob);
    if (!pub) return false;
    key.pub = *pub;
    Reader r(privateBlob);
    switch (pub->type) {
    case KeyType::Rsa:
        key.d = r.Mpint();
        key.p = r.Mpint();
        key.q = r.Mpint();
        key.iqmp = r.Mpint();
        break;
    case KeyType::Dsa: key.x = r.Mpint(); break;
    case KeyType::Ed25519: key.x = r.String(); break;
    default: key.x = r.Mpint(); break;  // ECDSA
    }
    // The private blob is padded to the cipher's block size, so trailing
    // bytes are allowed.
    return r.ok() && KeyIsConsistent(key);
}

bool Argon2Derive(const PuttyText& t, std::string_view passphrase, Bytes& out) {
    auto get = [&](const char* name) { return t.kdf.at(name); };
    argon2_type type;
    std::string flavour = get("Key-Derivation");
    if (flavour == "Argon2d") type = Argon2_d;
    else if (flavour == "Argon2i") type = Argon2_i;
    else if (flavour == "Argon2id") type = Argon2_id;
    else return false;
    size_t mem = 0, passes = 0, par = 0;
    std::string m = get("Argon2-Memory"), p = get("Argon2-Passes"), l = get("Argon2-Parallelism");
    for (auto [s, v] : {std::pair{&m, &mem}, std::pair{&p, &passes}, std::pair{&l, &par}}) {
        if (s->empty() || s->size() > 8) return false;
        for (char c : *s) {
            if (c < '0' || c > '9') return false;
            *v = *v * 10 + size_t(c - '0');
        }
    }
    // Bound the work a hostile file can ask for: 1 GiB, 1000 passes.
    if (mem == 0 || mem > (1u << 20) || passes == 0 || passes > 1000 || par == 0 || par > 64) return false;
    auto salt = FromHex(get("Argon2-Salt"));
    if (!salt || salt->empty()) return false;
    out.assign(80, 0);
    int rc = argon2_hash(uint32_t(passes), uint32_t(mem), uint32_t(par), passphrase.data(), passphrase.size(),
                         salt->data(), salt->size(), out.data(), out.size(), nullptr, 0, type, ARGON2_VERSION_13);
    return rc == ARGON2_OK;
}

// The AES-256 key of a version 2 file: SHA-1 of a counter and the
// passphrase, twice, cut to 32 bytes.
Bytes PuttyV2CipherKey(std::string_view passphrase) {
    Bytes k1 = Hasher(HashAlg::Sha1).Update(Bytes{0, 0, 0, 0}).Update(passphrase).Final();
    Bytes k2 = Hasher(HashAlg::Sha1).Update(Bytes{0, 0, 0, 1}).Update(passphrase).Final();
    k1.insert(k1.end(), k2.begin(), k2.begin() + 12);
    Wipe(k2);
    return k1;
}

LoadedKey Fail(KeyLoadStatus s, std::string why) {
    LoadedKey k;
    k.status = s;
    k.error = std::move(why);
    return k;
}

}  // namespace

KeyFileInfo InspectKeyText(std::string_view text) {
    KeyFileInfo info;
    if (text.substr(0, kSsh1Magic.size()) == kSsh1Magic) {
        info.format = KeyFileFormat::Ssh1;
        Reader r(text.substr(kSsh1Magic.size()));
        r.U8();
        uint8_t cipher = r.U8();
        r.U32();
        r.U32();
        r.Mpint1();
        r.Mpint1();
        std::string_view comment = r.StringView();
        if (!r.ok()) return KeyFileInfo{};
        info.encrypted = cipher != 0;
        info.comment = std::string(comment);
        return info;
    }
    auto lines = Lines(text);
    std::string_view k, v;
    if (!lines.empty() && SplitHeader(lines[0], k, v) && HeaderFormat(k) != KeyFileFormat::Unknown) {
        if (lines.size() < 3) return KeyFileInfo{};
        std::string_view ek, ev, ck, cv;
        if (!SplitHeader(lines[1], ek, ev) || ek != "Encryption") return KeyFileInfo{};
        info.format = HeaderFormat(k);
        info.encrypted = ev == "aes256-cbc";
        if (SplitHeader(lines[2], ck, cv) && ck == "Comment") info.comment = std::string(cv);
        return info;
    }
    if (text.find(kOpenSshBegin) != std::string_view::npos) {
        LoadedKey probe = LoadOpenSshKeyText(text, "");
        info.format = KeyFileFormat::OpenSsh;
        info.encrypted = probe.status == KeyLoadStatus::WrongPassphrase;
        info.comment = probe.key.comment;
    }
    return info;
}

KeyFileInfo InspectKeyFile(const std::string& path) {
    auto text = ReadText(path);
    return text ? InspectKeyText(*text) : KeyFileInfo{};
}

bool KeyNeedsPassphrase(const std::string& path, std::string* comment) {
    KeyFileInfo info = InspectKeyFile(path);
    bool putty = info.format == KeyFileFormat::Putty1 || info.format == KeyFileFormat::Putty2 ||
                 info.format == KeyFileFormat::Putty3 || info.format == KeyFileFormat::QuillVariant;
    if (comment) *comment = info.comment;
    return putty && info.encrypted;
}

bool Ssh1KeyInfo(const std::string& path, bool* encrypted, std::string* comment) {
    KeyFileInfo info = InspectKeyFile(path);
    if (!info.ssh1()) return false;
    if (encrypted) *encrypted = info.encrypted;
    if (comment) *comment = info.comment;
    return true;
}

LoadedKey LoadPuttyKeyText(std::string_view text, std::string_view passphrase) {
    std::string error;
    auto t = ParsePutty(text, error);
    if (!t) return Fail(KeyLoadStatus::Unreadable, error);
    if (KeyTypeFromName(t->algorithm) == KeyType::None)
        return Fail(KeyLoadStatus::Unreadable, "unknown key algorithm \"" + t->algorithm + "\"");
    bool encrypted = t->encryption == "aes256-cbc";
    if (!encrypted) passphrase = {};
    Bytes priv = t->privateBlob;
    Bytes macKey;
    if (t->format == KeyFileFormat::Putty3) {
        if (encrypted) {
            Bytes derived;
            if (!Argon2Derive(*t, passphrase, derived))
                return Fail(KeyLoadStatus::Unreadable, "bad key derivation parameters");
            if (priv.size() % 16) {
                Wipe(derived);
                return Fail(KeyLoadStatus::Unreadable, "bad private key length");
            }
            auto c = MakeCipher(CipherKind::Aes256Cbc, derived.data(), derived.data() + 32, false);
            c->Process(priv.data(), priv.size());
            macKey.assign(derived.begin() + 48, derived.end());
            Wipe(derived);
        }
    } else {
        if (encrypted) {
            if (priv.size() % 16) return Fail(KeyLoadStatus::Unreadable, "bad private key length");
            Bytes key = PuttyV2CipherKey(passphrase);
            uint8_t iv[16] = {0};
            MakeCipher(CipherKind::Aes256Cbc, key.data(), iv, false)->Process(priv.data(), priv.size());
            Wipe(key);
        }
        std::string_view text = t->format == KeyFileFormat::QuillVariant ? kQuillMacKey : kPuttyMacKey;
        macKey = Hasher(HashAlg::Sha1).Update(text).Update(passphrase).Final();
    }
    HashAlg macAlg = t->format == KeyFileFormat::Putty3 ? HashAlg::Sha256 : HashAlg::Sha1;
    Bytes data = MacData(*t, priv);
    std::string mac = HexLower(HmacOnce(macAlg, macKey, data));
    Wipe(macKey);
    Wipe(data);
    LoadedKey out;
    if (!EqualIgnoringCase(mac, t->mac)) {
        Wipe(priv);
        if (encrypted) return Fail(KeyLoadStatus::WrongPassphrase, "wrong passphrase");
        return Fail(KeyLoadStatus::Unreadable, "MAC check failed");
    }
    if (!BuildPrivate(t->publicBlob, priv, out.key)) {
        Wipe(priv);
        return Fail(KeyLoadStatus::Unreadable, "key components do not fit together");
    }
    Wipe(priv);
    out.key.comment = t->comment;
    out.status = KeyLoadStatus::Loaded;
    return out;
}

LoadedKey LoadPuttyKey(const std::string& path, std::string_view passphrase) {
    auto text = ReadText(path);
    if (!text) return Fail(KeyLoadStatus::Unreadable, "cannot read the file");
    return LoadPuttyKeyText(*text, passphrase);
}

LoadedKey LoadSsh1KeyBytes(const Bytes& data, std::string_view passphrase) {
    std::string_view text = AsText(data);
    if (data.size() > 16384 || text.substr(0, kSsh1Magic.size()) != kSsh1Magic)
        return Fail(KeyLoadStatus::Unreadable, "not an SSH-1 key file");
    Reader r(data.data() + kSsh1Magic.size(), data.size() - kSsh1Magic.size());
    r.U8();
    uint8_t cipher = r.U8();
    r.U32();
    r.U32();  // the bit count of the key
    LoadedKey out;
    out.key.pub.type = KeyType::Rsa;
    out.key.pub.n = r.Mpint1();
    out.key.pub.e = r.Mpint1();
    out.key.comment = std::string(r.StringView());
    if (!r.ok() || (cipher != 0 && cipher != 3)) return Fail(KeyLoadStatus::Unreadable, "bad SSH-1 key file");
    size_t rest = r.Remaining();
    Bytes priv(r.Pos(), r.Pos() + rest);
    if (cipher == 3) {
        Bytes k = Hash(HashAlg::Md5, passphrase);
        uint8_t key24[24];
        std::memcpy(key24, k.data(), 16);
        std::memcpy(key24 + 16, k.data(), 8);
        auto c = MakeCipher(CipherKind::TripleDesSsh1, key24, nullptr, false);
        c->Process(priv.data(), priv.size() - priv.size() % 8);
        std::memset(key24, 0, sizeof key24);
        Wipe(k);
    }
    Reader pr(priv);
    Bytes check = pr.Raw(4);
    if (!pr.ok() || check[0] != check[2] || check[1] != check[3]) {
        Wipe(priv);
        return Fail(cipher ? KeyLoadStatus::WrongPassphrase : KeyLoadStatus::Unreadable, "wrong passphrase");
    }
    out.key.d = pr.Mpint1();
    out.key.iqmp = pr.Mpint1();
    out.key.q = pr.Mpint1();
    out.key.p = pr.Mpint1();
    Wipe(priv);
    if (!pr.ok() || !KeyIsConsistent(out.key)) return Fail(KeyLoadStatus::Unreadable, "bad SSH-1 private part");
    out.status = KeyLoadStatus::Loaded;
    return out;
}

int LoadSsh1Key(const std::string& path, std::string_view passphrase, PrivateKey& key) {
    auto data = platform::ReadFile(path);
    if (!data) return 0;
    LoadedKey k = LoadSsh1KeyBytes(*data, passphrase);
    Wipe(*data);
    if (k.status == KeyLoadStatus::WrongPassphrase) return -1;
    if (k.status != KeyLoadStatus::Loaded) return 0;
    key = k.key;
    return 1;
}

bool BcryptPbkdf(std::string_view pass, const Bytes& salt, unsigned rounds, uint8_t* out, size_t outLen);

LoadedKey LoadOpenSshKeyText(std::string_view text, std::string_view passphrase) {
    size_t b = text.find(kOpenSshBegin), e = text.find(kOpenSshEnd);
    if (b == std::string_view::npos || e == std::string_view::npos || e < b)
        return Fail(KeyLoadStatus::Unreadable, "not an OpenSSH private key");
    std::string b64;
    for (char c : text.substr(b + kOpenSshBegin.size(), e - b - kOpenSshBegin.size()))
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') b64 += c;
    auto blob = Base64Decode(b64);
    static const char magic[] = "openssh-key-v1";
    if (!blob || blob->size() < sizeof magic || std::memcmp(blob->data(), magic, sizeof magic) != 0)
        return Fail(KeyLoadStatus::Unreadable, "bad OpenSSH key encoding");
    Reader r(blob->data() + sizeof magic, blob->size() - sizeof magic);
    std::string cipher(r.StringView()), kdf(r.StringView());
    Bytes kdfOptions = r.String();
    uint32_t count = r.U32();
    Bytes pubBlob = r.String();
    Bytes priv = r.String();
    if (!r.ok() || count != 1) return Fail(KeyLoadStatus::Unreadable, "bad OpenSSH key file");
    if (cipher != "none") {
        if (kdf != "bcrypt" || (cipher != "aes256-ctr" && cipher != "aes256-cbc"))
            return Fail(KeyLoadStatus::Unreadable, "unsupported OpenSSH key encryption " + cipher);
        Reader kr(kdfOptions);
        Bytes salt = kr.String();
        uint32_t rounds = kr.U32();
        if (!kr.ok() || rounds == 0 || rounds > 10000 || priv.size() % 16)
            return Fail(KeyLoadStatus::Unreadable, "bad OpenSSH key derivation");
        if (passphrase.empty()) return Fail(KeyLoadStatus::WrongPassphrase, "passphrase needed");
        uint8_t keyIv[48];
        if (!BcryptPbkdf(passphrase, salt, rounds, keyIv, sizeof keyIv))
            return Fail(KeyLoadStatus::Unreadable, "bad OpenSSH key derivation");
        auto c = MakeCipher(cipher == "aes256-ctr" ? CipherKind::Aes256Ctr : CipherKind::Aes256Cbc, keyIv,
                            keyIv + 32, false);
        c->Process(priv.data(), priv.size());
        std::memset(keyIv, 0, sizeof keyIv);
    }
    Reader pr(priv);
    uint32_t c1 = pr.U32(), c2 = pr.U32();
    if (!pr.ok() || c1 != c2) {
        Wipe(priv);
        return Fail(cipher != "none" ? KeyLoadStatus::WrongPassphrase : KeyLoadStatus::Unreadable,
                    "wrong passphrase");
    }
    LoadedKey out;
    auto pub = ParsePublicBlob(pubBlob);
    std::string_view type = pr.StringView();
    if (!pub || type != KeyAlgorithmName(pub->type)) {
        Wipe(priv);
        return Fail(KeyLoadStatus::Unreadable, "unsupported OpenSSH key type");
    }
    out.key.pub = *pub;
    switch (pub->type) {
    case KeyType::Rsa:
        pr.Mpint();  // n
        pr.Mpint();  // e
        out.key.d = pr.Mpint();
        out.key.iqmp = pr.Mpint();
        out.key.p = pr.Mpint();
        out.key.q = pr.Mpint();
        break;
    case KeyType::Dsa:
        for (int i = 0; i < 4; ++i) pr.Mpint();
        out.key.x = pr.Mpint();
        break;
    case KeyType::Ed25519: {
        pr.String();
        Bytes both = pr.String();  // seed, then the public key
        if (both.size() == 64) out.key.x.assign(both.begin(), both.begin() + 32);
        Wipe(both);
        break;
    }
    default:
        pr.StringView();  // curve
        pr.String();      // point
        out.key.x = pr.Mpint();
        break;
    }
    out.key.comment = std::string(pr.StringView());
    Wipe(priv);
    if (!pr.ok() || !KeyIsConsistent(out.key)) return Fail(KeyLoadStatus::Unreadable, "bad OpenSSH private key");
    out.status = KeyLoadStatus::Loaded;
    return out;
}

LoadedKey LoadKeyText(std::string_view text, std::string_view passphrase) {
    if (text.find(kOpenSshBegin) != std::string_view::npos) return LoadOpenSshKeyText(text, passphrase);
    if (text.substr(0, kSsh1Magic.size()) == kSsh1Magic)
        return Fail(KeyLoadStatus::Unreadable, "an SSH-1 key cannot be used with SSH-2");
    return LoadPuttyKeyText(text, passphrase);
}

LoadedKey LoadKeyFile(const std::string& path, std::string_view passphrase) {
    auto text = ReadText(path);
    if (!text) return Fail(KeyLoadStatus::Unreadable, "cannot read the file");
    LoadedKey k = LoadKeyText(*text, passphrase);
    Wipe(*text);
    return k;
}

std::string WritePuttyKeyV2(const PrivateKey& key, std::string_view passphrase, bool quillVariant) {
    Writer priv;
    switch (key.pub.type) {
    case KeyType::Rsa: priv.Mpint(key.d).Mpint(key.p).Mpint(key.q).Mpint(key.iqmp); break;
    case KeyType::Dsa: priv.Mpint(key.x); break;
    case KeyType::Ed25519: priv.String(key.x); break;
    default: priv.Mpint(key.x); break;
    }
    bool encrypted = !passphrase.empty();
    PuttyText t;
    t.algorithm = KeyAlgorithmName(key.pub.type);
    t.encryption = encrypted ? "aes256-cbc" : "none";
    t.comment = key.comment;
    t.publicBlob = KeyPublicBlob(key.pub);
    Bytes plain = priv.buf;
    if (encrypted) {
        // Pad with bytes derived from the key, as the format's writers do.
        Bytes pad = Hash(HashAlg::Sha1, plain);
        size_t i = 0;
        while (plain.size() % 16) plain.push_back(pad[i++ % pad.size()]);
    }
    std::string_view macText = quillVariant ? kQuillMacKey : kPuttyMacKey;
    Bytes macKey = Hasher(HashAlg::Sha1).Update(macText).Update(passphrase).Final();
    std::string mac = HexLower(HmacOnce(HashAlg::Sha1, macKey, MacData(t, plain)));
    Bytes blob = plain;
    if (encrypted) {
        Bytes key = PuttyV2CipherKey(passphrase);
        uint8_t iv[16] = {0};
        MakeCipher(CipherKind::Aes256Cbc, key.data(), iv, true)->Process(blob.data(), blob.size());
        Wipe(key);
    }
    auto lines = [](const Bytes& b) {
        std::string s = Base64Encode(b), out;
        size_t n = 0;
        for (size_t i = 0; i < s.size(); i += 64, ++n) out += s.substr(i, 64) + "\r\n";
        return std::to_string(n) + "\r\n" + out;
    };
    std::string out = std::string(quillVariant ? kQuillHeader : "PuTTY-User-Key-File-2") + ": " + t.algorithm +
                      "\r\nEncryption: " + t.encryption + "\r\nComment: " + t.comment + "\r\nPublic-Lines: " +
                      lines(t.publicBlob) + "Private-Lines: " + lines(blob) + "Private-MAC: " + mac + "\r\n";
    Wipe(plain);
    return out;
}

}  // namespace qw::ssh
