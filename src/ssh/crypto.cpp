// Glue between the SSH code and libcrypto. The low-level DES, Blowfish and
// CAST calls are used on purpose: OpenSSL 3 keeps those ciphers in its
// legacy provider, and the low-level calls work without it.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include "ssh/crypto.h"

#include <openssl/blowfish.h>
#include <openssl/bn.h>
#include <openssl/cast.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "platform/entropy.h"

namespace qw::ssh {
namespace {

const EVP_MD* Md(HashAlg alg) {
    switch (alg) {
    case HashAlg::Md5: return EVP_md5();
    case HashAlg::Sha1: return EVP_sha1();
    case HashAlg::Sha256: return EVP_sha256();
    case HashAlg::Sha384: return EVP_sha384();
    case HashAlg::Sha512: return EVP_sha512();
    }
    return EVP_sha1();
}

const char* MdName(HashAlg alg) {
    switch (alg) {
    case HashAlg::Md5: return "MD5";
    case HashAlg::Sha1: return "SHA1";
    case HashAlg::Sha256: return "SHA256";
    case HashAlg::Sha384: return "SHA384";
    case HashAlg::Sha512: return "SHA512";
    }
    return "SHA1";
}

struct BnFree {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct CtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};

Bn ToBn(const Bytes& b) { return Bn(BN_bin2bn(b.data(), int(b.size()), nullptr)); }
Bytes FromBn(const BIGNUM* b) {
    Bytes out(size_t(BN_num_bytes(b)));
    if (!out.empty()) BN_bn2bin(b, out.data());
    return out;
}

// ---- random generator state ----
struct RandomPool {
    std::mutex lock;
    bool seeded = false;
    uint8_t key[64];
    uint8_t block[64];
    size_t used = 64;  // bytes of `block` already handed out

    void Seed(const uint8_t* seed, size_t n) {
        Bytes k = Hash(HashAlg::Sha512, seed, n);
        std::memcpy(key, k.data(), 64);
        Wipe(k);
        std::memset(block, 0, sizeof block);
        used = 64;
        seeded = true;
    }
    void Next() {
        Hasher h(HashAlg::Sha512);
        h.Update(key, 64).Update(block, 64).Update(key, 64);
        Bytes b = h.Final();
        std::memcpy(block, b.data(), 64);
        Wipe(b);
        used = 0;
    }
};

RandomPool& Pool() {
    static RandomPool pool;
    return pool;
}

}  // namespace

// ---- Random source ----------------------------------------------------
bool RandomBytes(uint8_t* buf, size_t n) {
    RandomPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    if (!pool.seeded) {
        uint8_t seed[64];
        if (!platform::SystemEntropy(seed, sizeof seed)) return false;
        pool.Seed(seed, sizeof seed);
        OPENSSL_cleanse(seed, sizeof seed);
    }
    for (size_t i = 0; i < n; ++i) {
        if (pool.used == 64) pool.Next();
        buf[i] = pool.block[pool.used++];
    }
    return true;
}

void SeedRandomForTests(const uint8_t* seed, size_t n) {
    RandomPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.Seed(seed, n);
}

// ---- Hashes -------------------------------------------------------------
size_t HashSize(HashAlg alg) {
    switch (alg) {
    case HashAlg::Md5: return 16;
    case HashAlg::Sha1: return 20;
    case HashAlg::Sha256: return 32;
    case HashAlg::Sha384: return 48;
    case HashAlg::Sha512: return 64;
    }
    return 20;
}

Hasher::Hasher(HashAlg alg) : alg_(alg), ctx_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), Md(alg), nullptr);
}
Hasher::~Hasher() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

Hasher& Hasher::Update(const uint8_t* p, size_t n) {
    if (n) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), p, n);
    return *this;
}

Bytes Hasher::Final() {
    Bytes out(HashSize(alg_));
    unsigned len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), out.data(), &len);
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), Md(alg_), nullptr);
    return out;
}

Bytes Hash(HashAlg alg, const uint8_t* p, size_t n) { return Hasher(alg).Update(p, n).Final(); }

// ---- HMAC ---------------------------------------------------------------
Hmac::Hmac(HashAlg alg, const uint8_t* key, size_t keyLen) : alg_(alg) {
    static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(MdName(alg)), 0),
        OSSL_PARAM_construct_end()};
    // HMAC allows an empty key; libcrypto wants a non-null pointer for it.
    static const uint8_t none = 0;
    EVP_MAC_init(ctx, keyLen ? key : &none, keyLen, params);
    ctx_ = ctx;
}
Hmac::~Hmac() { EVP_MAC_CTX_free(static_cast<EVP_MAC_CTX*>(ctx_)); }
void Hmac::Begin() { EVP_MAC_init(static_cast<EVP_MAC_CTX*>(ctx_), nullptr, 0, nullptr); }
void Hmac::Update(const uint8_t* p, size_t n) {
    if (n) EVP_MAC_update(static_cast<EVP_MAC_CTX*>(ctx_), p, n);
}
void Hmac::Final(uint8_t* out) {
    size_t len = 0;
    EVP_MAC_final(static_cast<EVP_MAC_CTX*>(ctx_), out, &len, Size());
}

Bytes HmacOnce(HashAlg alg, const Bytes& key, const Bytes& data) {
    Hmac h(alg, key.data(), key.size());
    h.Update(data.data(), data.size());
    Bytes out(h.Size());
    h.Final(out.data());
    return out;
}

// ---- Ciphers ------------------------------------------------------------
namespace {

class EvpCipher final : public StreamingCipher {
public:
    EvpCipher(const EVP_CIPHER* c, const uint8_t* key, const uint8_t* iv, bool encrypt)
        : ctx_(EVP_CIPHER_CTX_new()), block_(size_t(EVP_CIPHER_get_block_size(c))) {
        EVP_CipherInit_ex(ctx_, c, nullptr, key, iv, encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(ctx_, 0);
    }
    ~EvpCipher() override { EVP_CIPHER_CTX_free(ctx_); }
    size_t BlockSize() const override { return block_ < 8 ? 16 : block_; }
    void Process(uint8_t* data, size_t n) override {
        int out = 0;
        if (n) EVP_CipherUpdate(ctx_, data, &out, data, int(n));
    }

private:
    EVP_CIPHER_CTX* ctx_;
    size_t block_;
};

void Swap32(uint8_t* p, size_t n) {
    for (size_t i = 0; i + 4 <= n; i += 4) {
        std::swap(p[i], p[i + 3]);
        std::swap(p[i + 1], p[i + 2]);
    }
}

class BlowfishCipher final : public StreamingCipher {
public:
    BlowfishCipher(const uint8_t* key, size_t keyLen, const uint8_t* iv, bool encrypt, bool littleEndian)
        : encrypt_(encrypt), little_(littleEndian) {
        BF_set_key(&ks_, int(keyLen), key);
        if (iv) std::memcpy(iv_, iv, 8); else std::memset(iv_, 0, 8);
        if (little_) Swap32(iv_, 8);
    }
    ~BlowfishCipher() override { OPENSSL_cleanse(&ks_, sizeof ks_); }
    size_t BlockSize() const override { return 8; }
    void Process(uint8_t* data, size_t n) override {
        n -= n % 8;
        if (little_) Swap32(data, n);
        BF_cbc_encrypt(data, data, long(n), &ks_, iv_, encrypt_ ? BF_ENCRYPT : BF_DECRYPT);
        if (little_) Swap32(data, n);
    }

private:
    BF_KEY ks_;
    uint8_t iv_[8];
    bool encrypt_, little_;
};

// One or three DES stages, each in its own CBC (SSH-1 style). With one
// stage this is plain DES-CBC.
class DesStages final : public StreamingCipher {
public:
    DesStages(const uint8_t* key, int stages, const uint8_t* iv, bool encrypt) : stages_(stages), encrypt_(encrypt) {
        for (int i = 0; i < stages; ++i) {
            DES_cblock k;
            std::memcpy(k, key + 8 * i, 8);
            DES_set_key_unchecked(&k, &ks_[i]);
            OPENSSL_cleanse(k, 8);
            if (iv) std::memcpy(iv_[i], iv, 8); else std::memset(iv_[i], 0, 8);
        }
    }
    ~DesStages() override { OPENSSL_cleanse(ks_, sizeof ks_); }
    size_t BlockSize() const override { return 8; }
    void Process(uint8_t* data, size_t n) override {
        n -= n % 8;
        if (stages_ == 1) {
            DES_ncbc_encrypt(data, data, long(n), &ks_[0], &iv_[0], encrypt_ ? DES_ENCRYPT : DES_DECRYPT);
            return;
        }
        if (encrypt_) {
            DES_ncbc_encrypt(data, data, long(n), &ks_[0], &iv_[0], DES_ENCRYPT);
            DES_ncbc_encrypt(data, data, long(n), &ks_[1], &iv_[1], DES_DECRYPT);
            DES_ncbc_encrypt(data, data, long(n), &ks_[2], &iv_[2], DES_ENCRYPT);
        } else {
            DES_ncbc_encrypt(data, data, long(n), &ks_[2], &iv_[2], DES_DECRYPT);
            DES_ncbc_encrypt(data, data, long(n), &ks_[1], &iv_[1], DES_ENCRYPT);
            DES_ncbc_encrypt(data, data, long(n), &ks_[0], &iv_[0], DES_DECRYPT);
        }
    }

private:
    int stages_;
    bool encrypt_;
    DES_key_schedule ks_[3];
    DES_cblock iv_[3];
};

class CastCbc final : public StreamingCipher {
public:
    CastCbc(const uint8_t* key, const uint8_t* iv, bool encrypt) : encrypt_(encrypt) {
        CAST_set_key(&ks_, 16, key);
        if (iv) std::memcpy(iv_, iv, 8); else std::memset(iv_, 0, 8);
    }
    ~CastCbc() override { OPENSSL_cleanse(&ks_, sizeof ks_); }
    size_t BlockSize() const override { return 8; }
    void Process(uint8_t* data, size_t n) override {
        CAST_cbc_encrypt(data, data, long(n - n % 8), &ks_, iv_, encrypt_ ? CAST_ENCRYPT : CAST_DECRYPT);
    }

private:
    CAST_KEY ks_;
    uint8_t iv_[8];
    bool encrypt_;
};

}  // namespace

size_t CipherKeyLength(CipherKind kind) {
    switch (kind) {
    case CipherKind::Aes128Ctr: case CipherKind::Aes128Cbc: return 16;
    case CipherKind::Aes192Ctr: return 24;
    case CipherKind::Aes256Ctr: case CipherKind::Aes256Cbc: return 32;
    case CipherKind::TripleDesCbc: case CipherKind::TripleDesSsh1: return 24;
    case CipherKind::BlowfishCbc: return 16;
    case CipherKind::BlowfishCbcSsh1: return 32;
    case CipherKind::DesCbc: return 8;
    case CipherKind::Cast128Cbc: return 16;
    }
    return 16;
}

size_t CipherIvLength(CipherKind kind) {
    switch (kind) {
    case CipherKind::Aes128Ctr: case CipherKind::Aes192Ctr: case CipherKind::Aes256Ctr:
    case CipherKind::Aes128Cbc: case CipherKind::Aes256Cbc: return 16;
    default: return 8;
    }
}

std::unique_ptr<StreamingCipher> MakeCipher(CipherKind kind, const uint8_t* key, const uint8_t* iv, bool encrypt) {
    switch (kind) {
    case CipherKind::Aes128Ctr: return std::make_unique<EvpCipher>(EVP_aes_128_ctr(), key, iv, encrypt);
    case CipherKind::Aes192Ctr: return std::make_unique<EvpCipher>(EVP_aes_192_ctr(), key, iv, encrypt);
    case CipherKind::Aes256Ctr: return std::make_unique<EvpCipher>(EVP_aes_256_ctr(), key, iv, encrypt);
    case CipherKind::Aes128Cbc: return std::make_unique<EvpCipher>(EVP_aes_128_cbc(), key, iv, encrypt);
    case CipherKind::Aes256Cbc: return std::make_unique<EvpCipher>(EVP_aes_256_cbc(), key, iv, encrypt);
    case CipherKind::TripleDesCbc: return std::make_unique<EvpCipher>(EVP_des_ede3_cbc(), key, iv, encrypt);
    case CipherKind::BlowfishCbc: return std::make_unique<BlowfishCipher>(key, 16, iv, encrypt, false);
    case CipherKind::BlowfishCbcSsh1: return std::make_unique<BlowfishCipher>(key, 32, iv, encrypt, true);
    case CipherKind::DesCbc: return std::make_unique<DesStages>(key, 1, iv, encrypt);
    case CipherKind::TripleDesSsh1: return std::make_unique<DesStages>(key, 3, iv, encrypt);
    case CipherKind::Cast128Cbc: return std::make_unique<CastCbc>(key, iv, encrypt);
    }
    return nullptr;
}

struct Cast128::Schedule {
    CAST_KEY key;
};
Cast128::Cast128(const uint8_t* key, size_t keyLen) : ks_(std::make_unique<Schedule>()) {
    CAST_set_key(&ks_->key, int(keyLen), key);
}
Cast128::~Cast128() { OPENSSL_cleanse(&ks_->key, sizeof ks_->key); }
void Cast128::EncryptBlock(uint8_t block[8]) const { CAST_ecb_encrypt(block, block, &ks_->key, CAST_ENCRYPT); }
void Cast128::DecryptBlock(uint8_t block[8]) const { CAST_ecb_encrypt(block, block, &ks_->key, CAST_DECRYPT); }

// ---- AES-GCM ----
AesGcm::AesGcm(const uint8_t* key, size_t keyLen, const uint8_t iv[12], bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, keyLen == 16 ? EVP_aes_128_gcm() : EVP_aes_256_gcm(), nullptr, nullptr, nullptr,
                      encrypt ? 1 : 0);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
    EVP_CipherInit_ex(ctx, nullptr, nullptr, key, nullptr, -1);
    std::memcpy(iv_, iv, 12);
    ctx_ = ctx;
}
AesGcm::~AesGcm() { EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx_)); }

void AesGcm::Advance() {
    for (int i = 11; i >= 4; --i)
        if (++iv_[i] != 0) break;
}

bool AesGcm::Seal(const uint8_t* aad, size_t aadLen, uint8_t* data, size_t n, uint8_t tag[16]) {
    auto* ctx = static_cast<EVP_CIPHER_CTX*>(ctx_);
    int out = 0;
    EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv_, -1);
    EVP_CipherUpdate(ctx, nullptr, &out, aad, int(aadLen));
    EVP_CipherUpdate(ctx, data, &out, data, int(n));
    EVP_CipherFinal_ex(ctx, data + n, &out);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
    Advance();
    return true;
}

bool AesGcm::Open(const uint8_t* aad, size_t aadLen, uint8_t* data, size_t n, const uint8_t tag[16]) {
    auto* ctx = static_cast<EVP_CIPHER_CTX*>(ctx_);
    int out = 0;
    EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv_, -1);
    EVP_CipherUpdate(ctx, nullptr, &out, aad, int(aadLen));
    EVP_CipherUpdate(ctx, data, &out, data, int(n));
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<uint8_t*>(tag));
    bool good = EVP_CipherFinal_ex(ctx, data + n, &out) == 1;
    Advance();
    return good;
}

// ---- chacha20-poly1305 ----
ChaChaPoly::ChaChaPoly(const uint8_t key[64]) {
    std::memcpy(mainKey_, key, 32);
    std::memcpy(headerKey_, key + 32, 32);
    ctx_ = EVP_CIPHER_CTX_new();
    static EVP_MAC* poly = EVP_MAC_fetch(nullptr, "POLY1305", nullptr);
    mac_ = EVP_MAC_CTX_new(poly);
}
ChaChaPoly::~ChaChaPoly() {
    OPENSSL_cleanse(mainKey_, 32);
    OPENSSL_cleanse(headerKey_, 32);
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx_));
    EVP_MAC_CTX_free(static_cast<EVP_MAC_CTX*>(mac_));
}

void ChaChaPoly::Keystream(const uint8_t key[32], uint32_t seq, uint32_t counter, uint8_t* data, size_t n) {
    // libcrypto's ChaCha20 takes a 32-bit block counter and a 96-bit nonce;
    // the original layout used here has a 64-bit counter and a 64-bit nonce,
    // so the counter's high word goes into the first nonce word.
    uint8_t iv[16] = {uint8_t(counter), uint8_t(counter >> 8), uint8_t(counter >> 16), uint8_t(counter >> 24),
                      0, 0, 0, 0, 0, 0, 0, 0,
                      uint8_t(seq >> 24), uint8_t(seq >> 16), uint8_t(seq >> 8), uint8_t(seq)};
    auto* ctx = static_cast<EVP_CIPHER_CTX*>(ctx_);
    EVP_CipherInit_ex(ctx, EVP_chacha20(), nullptr, key, iv, 1);
    int out = 0;
    EVP_CipherUpdate(ctx, data, &out, data, int(n));
}

void ChaChaPoly::CryptLength(uint32_t seq, const uint8_t in[4], uint8_t out[4]) {
    std::memcpy(out, in, 4);
    Keystream(headerKey_, seq, 0, out, 4);
}

namespace {
void PolyTag(void* macCtx, const uint8_t key[32], const uint8_t* p, size_t n, uint8_t tag[16]) {
    auto* ctx = static_cast<EVP_MAC_CTX*>(macCtx);
    EVP_MAC_init(ctx, key, 32, nullptr);
    EVP_MAC_update(ctx, p, n);
    size_t len = 0;
    EVP_MAC_final(ctx, tag, &len, 16);
}
}  // namespace

void ChaChaPoly::Seal(uint32_t seq, uint8_t* packet, size_t n, uint8_t tag[16]) {
    uint8_t polyKey[32] = {0};
    Keystream(mainKey_, seq, 0, polyKey, 32);
    Keystream(mainKey_, seq, 1, packet + 4, n - 4);
    PolyTag(mac_, polyKey, packet, n, tag);
    OPENSSL_cleanse(polyKey, 32);
}

bool ChaChaPoly::Open(uint32_t seq, uint8_t* packet, size_t n, const uint8_t tag[16]) {
    uint8_t polyKey[32] = {0};
    uint8_t expect[16];
    Keystream(mainKey_, seq, 0, polyKey, 32);
    PolyTag(mac_, polyKey, packet, n, expect);
    OPENSSL_cleanse(polyKey, 32);
    if (!SameBytes(expect, tag, 16)) return false;
    Keystream(mainKey_, seq, 1, packet + 4, n - 4);
    return true;
}

// ---- Numbers ------------------------------------------------------------
namespace {
template <typename F>
Bytes WithNumbers(const Bytes& mod, F f) {
    Bn m = ToBn(mod);
    if (!m || BN_is_zero(m.get())) return {};
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    Bn r(BN_new());
    if (!f(r.get(), m.get(), ctx.get())) return {};
    return FromBn(r.get());
}
}  // namespace

Bytes ModExp(const Bytes& base, const Bytes& exp, const Bytes& mod) {
    return WithNumbers(mod, [&](BIGNUM* r, BIGNUM* m, BN_CTX* ctx) {
        Bn b = ToBn(base), e = ToBn(exp);
        if (BN_is_odd(m)) return BN_mod_exp_mont_consttime(r, b.get(), e.get(), m, ctx, nullptr) == 1;
        return BN_mod_exp(r, b.get(), e.get(), m, ctx) == 1;
    });
}
Bytes ModMul(const Bytes& a, const Bytes& b, const Bytes& mod) {
    return WithNumbers(mod, [&](BIGNUM* r, BIGNUM* m, BN_CTX* ctx) {
        Bn x = ToBn(a), y = ToBn(b);
        return BN_mod_mul(r, x.get(), y.get(), m, ctx) == 1;
    });
}
Bytes ModAdd(const Bytes& a, const Bytes& b, const Bytes& mod) {
    return WithNumbers(mod, [&](BIGNUM* r, BIGNUM* m, BN_CTX* ctx) {
        Bn x = ToBn(a), y = ToBn(b);
        return BN_mod_add(r, x.get(), y.get(), m, ctx) == 1;
    });
}
Bytes ModSub(const Bytes& a, const Bytes& b, const Bytes& mod) {
    return WithNumbers(mod, [&](BIGNUM* r, BIGNUM* m, BN_CTX* ctx) {
        Bn x = ToBn(a), y = ToBn(b);
        return BN_mod_sub(r, x.get(), y.get(), m, ctx) == 1;
    });
}
Bytes ModInverse(const Bytes& a, const Bytes& mod) {
    return WithNumbers(mod, [&](BIGNUM* r, BIGNUM* m, BN_CTX* ctx) {
        Bn x = ToBn(a);
        return BN_mod_inverse(r, x.get(), m, ctx) != nullptr;
    });
}
int CompareNumbers(const Bytes& a, const Bytes& b) {
    Bn x = ToBn(a), y = ToBn(b);
    return BN_cmp(x.get(), y.get());
}
unsigned NumberBits(const Bytes& a) {
    Bn x = ToBn(a);
    return unsigned(BN_num_bits(x.get()));
}
bool IsSafePrime(const Bytes& p) {
    Bn x = ToBn(p);
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    if (!x || !ctx || BN_check_prime(x.get(), ctx.get(), nullptr) != 1) return false;
    BN_rshift1(x.get(), x.get());
    return BN_check_prime(x.get(), ctx.get(), nullptr) == 1;
}

namespace {
DhGroup MakeGroup(BIGNUM* (*prime)(BIGNUM*)) {
    Bn p(prime(nullptr));
    return DhGroup{FromBn(p.get()), Bytes{2}};
}
}  // namespace

const DhGroup& DhGroup1() {
    static const DhGroup g = MakeGroup(BN_get_rfc2409_prime_1024);
    return g;
}
const DhGroup& DhGroup14() {
    static const DhGroup g = MakeGroup(BN_get_rfc3526_prime_2048);
    return g;
}
const DhGroup& DhGroup16() {
    static const DhGroup g = MakeGroup(BN_get_rfc3526_prime_4096);
    return g;
}

namespace {
Bytes MinusOne(Bytes v) {
    for (size_t i = v.size(); i-- > 0;)
        if (v[i]-- != 0) break;
    return Trimmed(v);
}
}  // namespace

bool DhGenerate(const DhGroup& group, unsigned bits, Bytes& x, Bytes& e) {
    Bytes pMinus1 = MinusOne(group.p);
    for (int attempt = 0; attempt < 16; ++attempt) {
        Bytes r((bits + 7) / 8);
        if (!RandomBytes(r.data(), r.size())) return false;
        if (bits % 8) r[0] &= uint8_t((1u << (bits % 8)) - 1);
        r = Trimmed(r);
        // 1 < x < p-1
        if (CompareNumbers(r, Bytes{1}) <= 0 || CompareNumbers(r, pMinus1) >= 0) {
            Wipe(r);
            continue;
        }
        x = r;
        e = ModExp(group.g, x, group.p);
        return !e.empty();
    }
    return false;
}

bool DhShared(const DhGroup& group, const Bytes& x, const Bytes& f, Bytes& k) {
    Bytes pMinus1 = MinusOne(group.p);
    if (CompareNumbers(f, Bytes{1}) <= 0 || CompareNumbers(f, pMinus1) >= 0) return false;
    k = ModExp(f, x, group.p);
    return !k.empty();
}

bool X25519Generate(Bytes& priv, Bytes& pub) {
    priv.assign(32, 0);
    if (!RandomBytes(priv.data(), 32)) return false;
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, priv.data(), 32);
    if (!key) return false;
    pub.assign(32, 0);
    size_t len = 32;
    bool ok = EVP_PKEY_get_raw_public_key(key, pub.data(), &len) == 1 && len == 32;
    EVP_PKEY_free(key);
    return ok;
}

bool X25519Shared(const Bytes& priv, const Bytes& peerPub, Bytes& k) {
    if (priv.size() != 32 || peerPub.size() != 32) return false;
    EVP_PKEY* mine = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, priv.data(), 32);
    EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerPub.data(), 32);
    bool ok = false;
    if (mine && peer) {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(mine, nullptr);
        size_t len = 32;
        k.assign(32, 0);
        ok = ctx && EVP_PKEY_derive_init(ctx) == 1 && EVP_PKEY_derive_set_peer(ctx, peer) == 1 &&
             EVP_PKEY_derive(ctx, k.data(), &len) == 1 && len == 32;
        EVP_PKEY_CTX_free(ctx);
        uint8_t any = 0;
        for (uint8_t b : k) any |= b;
        if (!any) ok = false;
    }
    EVP_PKEY_free(mine);
    EVP_PKEY_free(peer);
    if (!ok) Wipe(k);
    return ok;
}

// ---- Base64, CRC --------------------------------------------------------
std::string Base64Encode(const uint8_t* p, size_t n) {
    std::string out((n + 2) / 3 * 4 + 1, '\0');  // EVP_EncodeBlock ends the text with a NUL
    const int written = n ? EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), p, int(n)) : 0;
    out.resize(size_t(written));
    return out;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
    // EVP_DecodeBlock skips blanks at either end and gives the padding as
    // zero bytes; key files and host keys want the strict form: whole
    // groups of four, "=" only at the very end.
    if (text.size() % 4 || text.size() > size_t(INT_MAX)) return std::nullopt;
    const size_t pad = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    for (char c : text.substr(0, text.size() - pad)) {
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        if (!alphabet) return std::nullopt;
    }
    Bytes out(text.size() / 4 * 3);
    if (text.empty()) return out;
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0 || size_t(n) < pad) return std::nullopt;
    out.resize(size_t(n) - pad);
    return out;
}

uint32_t Crc32(const uint8_t* p, size_t n) { return uint32_t(crc32(0L, p, uInt(n))); }

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) { return CRYPTO_memcmp(a, b, n) == 0; }

}  // namespace qw::ssh
