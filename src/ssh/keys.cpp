#include "ssh/keys.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <cstring>
#include <memory>

#include "ssh/crypto.h"

namespace qw::ssh {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
struct BnFree {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn ToBn(const Bytes& b) { return Bn(BN_bin2bn(b.data(), int(b.size()), nullptr)); }

// Left-pads a magnitude to exactly `size` bytes (empty when it is larger).
Bytes Padded(const Bytes& v, size_t size) {
    Bytes t = Trimmed(v);
    if (t.size() > size) return {};
    Bytes out(size - t.size(), 0);
    out.insert(out.end(), t.begin(), t.end());
    return out;
}

Pkey FromData(const char* type, OSSL_PARAM_BLD* bld, bool priv) {
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr);
    EVP_PKEY* key = nullptr;
    if (ctx && params && EVP_PKEY_fromdata_init(ctx) == 1)
        EVP_PKEY_fromdata(ctx, &key, priv ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    return Pkey(key);
}

Pkey RsaKey(const PublicKey& pub, const PrivateKey* priv) {
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    Bn n = ToBn(pub.n), e = ToBn(pub.e);
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e.get());
    Bn d, p, q, dp, dq, iq;
    if (priv) {
        d = ToBn(priv->d), p = ToBn(priv->p), q = ToBn(priv->q), iq = ToBn(priv->iqmp);
        BN_CTX* ctx = BN_CTX_new();
        dp.reset(BN_new());
        dq.reset(BN_new());
        Bn p1(BN_dup(p.get())), q1(BN_dup(q.get()));
        BN_sub_word(p1.get(), 1);
        BN_sub_word(q1.get(), 1);
        BN_mod(dp.get(), d.get(), p1.get(), ctx);
        BN_mod(dq.get(), d.get(), q1.get(), ctx);
        BN_CTX_free(ctx);
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, d.get());
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR1, p.get());
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR2, q.get());
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get());
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get());
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, iq.get());
    }
    Pkey key = FromData("RSA", bld, priv != nullptr);
    OSSL_PARAM_BLD_free(bld);
    return key;
}

const char* GroupName(KeyType t) {
    switch (t) {
    case KeyType::EcdsaP256: return "prime256v1";
    case KeyType::EcdsaP384: return "secp384r1";
    default: return "secp521r1";
    }
}

HashAlg EcdsaHash(KeyType t) {
    switch (t) {
    case KeyType::EcdsaP256: return HashAlg::Sha256;
    case KeyType::EcdsaP384: return HashAlg::Sha384;
    default: return HashAlg::Sha512;
    }
}

size_t CurveBytes(KeyType t) {
    switch (t) {
    case KeyType::EcdsaP256: return 32;
    case KeyType::EcdsaP384: return 48;
    default: return 66;
    }
}

Pkey EcKey(const PublicKey& pub, const PrivateKey* priv) {
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, GroupName(pub.type), 0);
    OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, pub.point.data(), pub.point.size());
    Bn x;
    if (priv) {
        x = ToBn(priv->x);
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, x.get());
    }
    Pkey key = FromData("EC", bld, priv != nullptr);
    OSSL_PARAM_BLD_free(bld);
    return key;
}

HashAlg RsaHash(std::string_view alg) {
    if (alg == "rsa-sha2-256") return HashAlg::Sha256;
    if (alg == "rsa-sha2-512") return HashAlg::Sha512;
    return HashAlg::Sha1;
}

const EVP_MD* MdOf(HashAlg h) {
    switch (h) {
    case HashAlg::Sha256: return EVP_sha256();
    case HashAlg::Sha384: return EVP_sha384();
    case HashAlg::Sha512: return EVP_sha512();
    case HashAlg::Md5: return EVP_md5();
    default: return EVP_sha1();
    }
}

std::optional<Bytes> EvpSign(EVP_PKEY* key, const EVP_MD* md, const Bytes& data) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::optional<Bytes> out;
    size_t len = 0;
    if (EVP_DigestSignInit(ctx, nullptr, md, nullptr, key) == 1 &&
        EVP_DigestSign(ctx, nullptr, &len, data.data(), data.size()) == 1) {
        Bytes sig(len);
        if (EVP_DigestSign(ctx, sig.data(), &len, data.data(), data.size()) == 1) {
            sig.resize(len);
            out = std::move(sig);
        }
    }
    EVP_MD_CTX_free(ctx);
    return out;
}

bool EvpVerify(EVP_PKEY* key, const EVP_MD* md, const Bytes& sig, const Bytes& data) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = EVP_DigestVerifyInit(ctx, nullptr, md, nullptr, key) == 1 &&
              EVP_DigestVerify(ctx, sig.data(), sig.size(), data.data(), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

// DSA by hand: libcrypto 3.0 has no deterministic nonces, and the arithmetic
// is short.
std::optional<Bytes> DsaSign(const PrivateKey& key, const Bytes& data) {
    const PublicKey& k = key.pub;
    if (k.q.empty() || key.x.empty()) return std::nullopt;
    Bytes h = Hash(HashAlg::Sha1, data);
    Bytes xHash = Hash(HashAlg::Sha512, Writer().Mpint(key.x).buf);
    for (uint32_t round = 0; round < 8; ++round) {
        Hasher kh(HashAlg::Sha512);
        kh.Update("DSA deterministic k generator").Update(xHash).Update(h);
        if (round) kh.Update(Writer().U32(round).buf);
        Bytes nonce = kh.Final();
        // Reduce modulo q: (nonce * 1) mod q.
        Bytes kk = ModMul(nonce, Bytes{1}, k.q);
        Wipe(nonce);
        if (kk.empty()) continue;
        Bytes r = ModMul(ModExp(k.g, kk, k.p), Bytes{1}, k.q);
        Bytes kinv = ModInverse(kk, k.q);
        Wipe(kk);
        if (r.empty() || kinv.empty()) continue;
        Bytes s = ModMul(kinv, ModAdd(h, ModMul(key.x, r, k.q), k.q), k.q);
        Wipe(kinv);
        if (s.empty()) continue;
        Bytes rr = Padded(r, 20), ss = Padded(s, 20);
        if (rr.empty() || ss.empty()) return std::nullopt;  // q longer than 160 bits
        rr.insert(rr.end(), ss.begin(), ss.end());
        return rr;
    }
    return std::nullopt;
}

bool DsaVerify(const PublicKey& k, const Bytes& sig, const Bytes& data) {
    if (sig.size() != 40 || k.q.empty() || k.p.empty()) return false;
    Bytes r = Trimmed(Bytes(sig.begin(), sig.begin() + 20));
    Bytes s = Trimmed(Bytes(sig.begin() + 20, sig.end()));
    if (r.empty() || s.empty() || CompareNumbers(r, k.q) >= 0 || CompareNumbers(s, k.q) >= 0) return false;
    Bytes h = Hash(HashAlg::Sha1, data);
    Bytes w = ModInverse(s, k.q);
    if (w.empty()) return false;
    Bytes u1 = ModMul(h, w, k.q), u2 = ModMul(r, w, k.q);
    Bytes v = ModMul(ModMul(ModExp(k.g, u1, k.p), ModExp(k.y, u2, k.p), k.p), Bytes{1}, k.q);
    return CompareNumbers(v, r) == 0;
}

Bytes Md5Colons(const Bytes& data) {
    Bytes md5 = Hash(HashAlg::Md5, data);
    std::string s;
    for (size_t i = 0; i < md5.size(); ++i) {
        if (i) s += ':';
        s += HexLower(&md5[i], 1);
    }
    return ToBytes(s);
}

std::string Hex0x(const Bytes& v) {
    Bytes t = Trimmed(v);
    std::string h = HexLower(t);
    size_t i = 0;
    while (i + 1 < h.size() && h[i] == '0') ++i;
    return "0x" + (h.empty() ? std::string("0") : h.substr(i));
}

}  // namespace

PrivateKey::~PrivateKey() {
    Wipe(d);
    Wipe(p);
    Wipe(q);
    Wipe(iqmp);
    Wipe(x);
}

std::string KeyAlgorithmName(KeyType type) {
    switch (type) {
    case KeyType::Rsa: return "ssh-rsa";
    case KeyType::Dsa: return "ssh-dss";
    case KeyType::Ed25519: return "ssh-ed25519";
    case KeyType::EcdsaP256: return "ecdsa-sha2-nistp256";
    case KeyType::EcdsaP384: return "ecdsa-sha2-nistp384";
    case KeyType::EcdsaP521: return "ecdsa-sha2-nistp521";
    case KeyType::None: break;
    }
    return "";
}

KeyType KeyTypeFromName(std::string_view name) {
    for (KeyType t : {KeyType::Rsa, KeyType::Dsa, KeyType::Ed25519, KeyType::EcdsaP256, KeyType::EcdsaP384,
                      KeyType::EcdsaP521})
        if (KeyAlgorithmName(t) == name) return t;
    return KeyType::None;
}

std::string_view CurveName(KeyType type) {
    switch (type) {
    case KeyType::EcdsaP256: return "nistp256";
    case KeyType::EcdsaP384: return "nistp384";
    case KeyType::EcdsaP521: return "nistp521";
    default: return "";
    }
}

Bytes KeyPublicBlob(const PublicKey& k) {
    Writer w;
    w.String(KeyAlgorithmName(k.type));
    switch (k.type) {
    case KeyType::Rsa: w.Mpint(k.e).Mpint(k.n); break;
    case KeyType::Dsa: w.Mpint(k.p).Mpint(k.q).Mpint(k.g).Mpint(k.y); break;
    case KeyType::Ed25519: w.String(k.point); break;
    case KeyType::EcdsaP256: case KeyType::EcdsaP384: case KeyType::EcdsaP521:
        w.String(CurveName(k.type)).String(k.point);
        break;
    case KeyType::None: return {};
    }
    return w.buf;
}

std::optional<PublicKey> ParsePublicBlob(const Bytes& blob) {
    Reader r(blob);
    PublicKey k;
    k.type = KeyTypeFromName(r.StringView());
    switch (k.type) {
    case KeyType::Rsa:
        k.e = r.Mpint();
        k.n = r.Mpint();
        if (k.n.empty() || k.e.empty()) return std::nullopt;
        break;
    case KeyType::Dsa:
        k.p = r.Mpint();
        k.q = r.Mpint();
        k.g = r.Mpint();
        k.y = r.Mpint();
        if (k.p.empty() || k.q.empty() || k.g.empty() || k.y.empty()) return std::nullopt;
        break;
    case KeyType::Ed25519:
        k.point = r.String();
        if (k.point.size() != 32) return std::nullopt;
        break;
    case KeyType::EcdsaP256: case KeyType::EcdsaP384: case KeyType::EcdsaP521:
        if (r.StringView() != CurveName(k.type)) return std::nullopt;
        k.point = r.String();
        if (k.point.size() != 1 + 2 * CurveBytes(k.type) || k.point[0] != 4) return std::nullopt;
        break;
    case KeyType::None: return std::nullopt;
    }
    if (!r.AtEnd()) return std::nullopt;
    return k;
}

unsigned KeyBits(const PublicKey& k) {
    switch (k.type) {
    case KeyType::Rsa: return NumberBits(k.n);
    case KeyType::Dsa: return NumberBits(k.p);
    // 256, as OpenSSH counts it (a curve over a 255-bit prime, 32-byte keys).
    case KeyType::Ed25519: return 256;
    case KeyType::EcdsaP256: return 256;
    case KeyType::EcdsaP384: return 384;
    case KeyType::EcdsaP521: return 521;
    case KeyType::None: break;
    }
    return 0;
}

bool KeyIsConsistent(const PrivateKey& key) {
    const PublicKey& k = key.pub;
    switch (k.type) {
    case KeyType::Rsa: {
        if (key.d.empty() || key.p.empty() || key.q.empty() || k.n.empty()) return false;
        Bytes big(k.n.size() + 1, 0);
        big[0] = 1;  // a modulus larger than any product of interest
        return CompareNumbers(ModMul(key.p, key.q, big), k.n) == 0;
    }
    case KeyType::Dsa:
        return !key.x.empty() && CompareNumbers(ModExp(k.g, key.x, k.p), k.y) == 0;
    case KeyType::Ed25519: {
        if (key.x.size() != 32) return false;
        Pkey p(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.x.data(), 32));
        uint8_t pub[32];
        size_t len = 32;
        return p && EVP_PKEY_get_raw_public_key(p.get(), pub, &len) == 1 && k.point.size() == 32 &&
               std::memcmp(pub, k.point.data(), 32) == 0;
    }
    case KeyType::EcdsaP256: case KeyType::EcdsaP384: case KeyType::EcdsaP521: {
        Pkey p = EcKey(k, &key);
        if (!p) return false;
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(p.get(), nullptr);
        bool ok = ctx && EVP_PKEY_pairwise_check(ctx) == 1;
        EVP_PKEY_CTX_free(ctx);
        return ok;
    }
    case KeyType::None: break;
    }
    return false;
}

std::optional<Bytes> KeySign(const PrivateKey& key, const Bytes& data, std::string_view algorithm) {
    std::optional<Bytes> sig;
    std::string name(algorithm);
    switch (key.pub.type) {
    case KeyType::Rsa: {
        if (name != "ssh-rsa" && name != "rsa-sha2-256" && name != "rsa-sha2-512") return std::nullopt;
        Pkey p = RsaKey(key.pub, &key);
        if (p) sig = EvpSign(p.get(), MdOf(RsaHash(name)), data);
        break;
    }
    case KeyType::Dsa: sig = DsaSign(key, data); name = "ssh-dss"; break;
    case KeyType::Ed25519: {
        Pkey p(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.x.data(), key.x.size()));
        if (p) sig = EvpSign(p.get(), nullptr, data);
        name = "ssh-ed25519";
        break;
    }
    case KeyType::EcdsaP256: case KeyType::EcdsaP384: case KeyType::EcdsaP521: {
        Pkey p = EcKey(key.pub, &key);
        if (!p) return std::nullopt;
        auto der = EvpSign(p.get(), MdOf(EcdsaHash(key.pub.type)), data);
        if (!der) return std::nullopt;
        const uint8_t* q = der->data();
        ECDSA_SIG* es = d2i_ECDSA_SIG(nullptr, &q, long(der->size()));
        if (!es) return std::nullopt;
        auto mag = [](const BIGNUM* b) {
            Bytes v(size_t(BN_num_bytes(b)));
            BN_bn2bin(b, v.data());
            return v;
        };
        sig = Writer().Mpint(mag(ECDSA_SIG_get0_r(es))).Mpint(mag(ECDSA_SIG_get0_s(es))).buf;
        ECDSA_SIG_free(es);
        name = KeyAlgorithmName(key.pub.type);
        break;
    }
    case KeyType::None: return std::nullopt;
    }
    if (!sig) return std::nullopt;
    return Writer().String(name).String(*sig).buf;
}

bool KeyVerify(const PublicKey& key, const Bytes& sigBlob, const Bytes& data, std::string_view algorithm) {
    Reader r(sigBlob);
    std::string_view name = r.StringView();
    Bytes sig = r.String();
    if (!r.AtEnd() || name != algorithm) return false;
    switch (key.type) {
    case KeyType::Rsa: {
        if (name != "ssh-rsa" && name != "rsa-sha2-256" && name != "rsa-sha2-512") return false;
        size_t modBytes = (NumberBits(key.n) + 7) / 8;
        if (sig.size() > modBytes) return false;
        // Some servers drop leading zero bytes of the signature.
        Bytes full(modBytes - sig.size(), 0);
        full.insert(full.end(), sig.begin(), sig.end());
        Pkey p = RsaKey(key, nullptr);
        return p && EvpVerify(p.get(), MdOf(RsaHash(name)), full, data);
    }
    case KeyType::Dsa: return name == "ssh-dss" && DsaVerify(key, sig, data);
    case KeyType::Ed25519: {
        if (name != "ssh-ed25519" || sig.size() != 64) return false;
        Pkey p(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.point.data(), key.point.size()));
        return p && EvpVerify(p.get(), nullptr, sig, data);
    }
    case KeyType::EcdsaP256: case KeyType::EcdsaP384: case KeyType::EcdsaP521: {
        if (name != KeyAlgorithmName(key.type)) return false;
        Reader sr(sig);
        Bytes rr = sr.Mpint(), ss = sr.Mpint();
        if (!sr.AtEnd() || rr.empty() || ss.empty()) return false;
        ECDSA_SIG* es = ECDSA_SIG_new();
        ECDSA_SIG_set0(es, BN_bin2bn(rr.data(), int(rr.size()), nullptr), BN_bin2bn(ss.data(), int(ss.size()), nullptr));
        uint8_t* der = nullptr;
        int len = i2d_ECDSA_SIG(es, &der);
        ECDSA_SIG_free(es);
        if (len <= 0) return false;
        Bytes d(der, der + len);
        OPENSSL_free(der);
        Pkey p = EcKey(key, nullptr);
        return p && EvpVerify(p.get(), MdOf(EcdsaHash(key.type)), d, data);
    }
    case KeyType::None: break;
    }
    return false;
}

std::string HostKeyText(const PublicKey& k) {
    switch (k.type) {
    case KeyType::Rsa: return Hex0x(k.e) + "," + Hex0x(k.n);
    case KeyType::Dsa: return Hex0x(k.p) + "," + Hex0x(k.q) + "," + Hex0x(k.g) + "," + Hex0x(k.y);
    case KeyType::Ed25519: return Hex0x(k.point);
    case KeyType::EcdsaP256: case KeyType::EcdsaP384: case KeyType::EcdsaP521: {
        size_t n = CurveBytes(k.type);
        if (k.point.size() != 1 + 2 * n) return "";
        return Hex0x(Bytes(k.point.begin() + 1, k.point.begin() + 1 + long(n))) + "," +
               Hex0x(Bytes(k.point.begin() + 1 + long(n), k.point.end()));
    }
    case KeyType::None: break;
    }
    return "";
}

namespace {

// One "0x" number of the text form, left-padded with zeros to `width` bytes
// when it is given.
std::optional<Bytes> HexNumber(std::string_view t, size_t width = 0) {
    if (t.size() < 3 || t.size() > 2 + 2 * 2048 || t.substr(0, 2) != "0x") return std::nullopt;
    t.remove_prefix(2);
    Bytes out((t.size() + 1) / 2, 0);
    size_t nibble = t.size() % 2;  // an odd count starts in the low half of the first byte
    for (char c : t) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0) return std::nullopt;
        out[nibble / 2] |= uint8_t(nibble % 2 ? v : v << 4);
        ++nibble;
    }
    if (width) {
        out = Trimmed(out);
        if (out.size() > width) return std::nullopt;
        out.insert(out.begin(), width - out.size(), 0);
    }
    return out;
}

}  // namespace

std::optional<PublicKey> HostKeyFromText(KeyType type, std::string_view text) {
    std::vector<Bytes> n;
    size_t width = type == KeyType::Ed25519 ? 32 : type == KeyType::Rsa || type == KeyType::Dsa ? 0 : CurveBytes(type);
    for (size_t pos = 0; pos <= text.size() && n.size() < 5;) {
        size_t comma = std::min(text.find(',', pos), text.size());
        auto v = HexNumber(text.substr(pos, comma - pos), width);
        if (!v) return std::nullopt;
        n.push_back(std::move(*v));
        pos = comma + 1;
    }
    PublicKey k;
    k.type = type;
    switch (type) {
    case KeyType::Rsa:
        if (n.size() != 2) return std::nullopt;
        k.e = n[0], k.n = n[1];
        return k;
    case KeyType::Dsa:
        if (n.size() != 4) return std::nullopt;
        k.p = n[0], k.q = n[1], k.g = n[2], k.y = n[3];
        return k;
    case KeyType::Ed25519:
        if (n.size() != 1) return std::nullopt;
        k.point = n[0];
        return k;
    case KeyType::EcdsaP256: case KeyType::EcdsaP384: case KeyType::EcdsaP521:
        if (n.size() != 2) return std::nullopt;
        k.point = {4};
        k.point.insert(k.point.end(), n[0].begin(), n[0].end());
        k.point.insert(k.point.end(), n[1].begin(), n[1].end());
        return k;
    case KeyType::None: break;
    }
    return std::nullopt;
}

namespace {

// What a fingerprint is taken over: the public key blob, or for an SSH-1
// key its modulus then its exponent (big-endian, without lengths).
Bytes FingerprintData(const PublicKey& key, bool ssh1) {
    if (!ssh1) return KeyPublicBlob(key);
    Bytes data = Trimmed(key.n);
    Bytes e = Trimmed(key.e);
    data.insert(data.end(), e.begin(), e.end());
    return data;
}

std::string Sha256Text(const Bytes& data) {
    std::string b64 = Base64Encode(Hash(HashAlg::Sha256, data));
    while (!b64.empty() && b64.back() == '=') b64.pop_back();
    return "SHA256:" + b64;
}

// The type as ssh-keygen -l names it.
const char* KeyTypeLabel(KeyType type, bool ssh1) {
    switch (type) {
    case KeyType::Rsa: return ssh1 ? "RSA1" : "RSA";
    case KeyType::Dsa: return "DSA";
    case KeyType::Ed25519: return "ED25519";
    case KeyType::EcdsaP256: case KeyType::EcdsaP384: case KeyType::EcdsaP521: return "ECDSA";
    case KeyType::None: break;
    }
    return "?";
}

}  // namespace

std::string HostKeyFingerprint(const PublicKey& key) {
    return std::to_string(KeyBits(key)) + " " + std::string(AsText(Md5Colons(KeyPublicBlob(key))));
}

std::string Ssh1KeyFingerprint(const PublicKey& key) {
    return std::to_string(NumberBits(key.n)) + " " + std::string(AsText(Md5Colons(FingerprintData(key, true))));
}

std::string KeyFingerprintSha256(const PublicKey& key) { return Sha256Text(KeyPublicBlob(key)); }

std::string HostKeyDescription(const PublicKey& key, bool ssh1) {
    Bytes data = FingerprintData(key, ssh1);
    unsigned bits = ssh1 ? NumberBits(key.n) : KeyBits(key);
    return std::to_string(bits) + " " + Sha256Text(data) + " (" + KeyTypeLabel(key.type, ssh1) +
           "), MD5:" + std::string(AsText(Md5Colons(data)));
}

std::optional<Bytes> RsaEncryptPkcs1(const Bytes& n, const Bytes& e, const Bytes& data) {
    size_t k = (NumberBits(n) + 7) / 8;
    if (k < data.size() + 11) return std::nullopt;
    Bytes block(k, 0);
    block[1] = 2;
    size_t psLen = k - data.size() - 3;
    for (size_t i = 0; i < psLen; ++i) {
        uint8_t b = 0;
        while (b == 0)
            if (!RandomBytes(&b, 1)) return std::nullopt;
        block[2 + i] = b;
    }
    std::memcpy(block.data() + 3 + psLen, data.data(), data.size());
    Bytes out = Padded(ModExp(block, e, n), k);
    Wipe(block);
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<Bytes> RsaDecryptPkcs1(const PrivateKey& key, const Bytes& data) {
    Pkey p = RsaKey(key.pub, &key);
    if (!p) return std::nullopt;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(p.get(), nullptr);
    std::optional<Bytes> out;
    size_t k = (NumberBits(key.pub.n) + 7) / 8;
    Bytes in = Padded(data, k);
    Bytes buf(k);
    size_t len = k;
    if (ctx && !in.empty() && EVP_PKEY_decrypt_init(ctx) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_decrypt(ctx, buf.data(), &len, in.data(), in.size()) == 1) {
        buf.resize(len);
        out = std::move(buf);
    }
    EVP_PKEY_CTX_free(ctx);
    return out;
}

}  // namespace qw::ssh
