// bcrypt_pbkdf, the key derivation of encrypted OpenSSH private-key files.
// It needs Blowfish's "expensive key schedule", which works on the cipher
// state directly; libcrypto's BF_KEY is that state and BF_encrypt its
// block function. The initial state is the fraction of pi, computed here
// once instead of being carried as a table.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include <openssl/blowfish.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <cstring>
#include <string_view>

#include "ssh/crypto.h"

namespace qw::ssh {
namespace {

// The first 1042 32-bit words of the hexadecimal fraction of pi, by
// Machin's formula pi = 16 atan(1/5) - 4 atan(1/239) in fixed point.
const BF_KEY& InitialState() {
    static const BF_KEY state = [] {
        constexpr int kWords = 18 + 4 * 256;
        constexpr int kBits = kWords * 32 + 64;  // 64 guard bits
        BN_CTX* ctx = BN_CTX_new();
        BIGNUM* one = BN_new();
        BN_one(one);
        BN_lshift(one, one, kBits);
        auto atanInverse = [&](unsigned long x) {
            BIGNUM* sum = BN_new();
            BIGNUM* term = BN_dup(one);
            BIGNUM* part = BN_new();
            BN_zero(sum);
            BN_div_word(term, x);
            for (unsigned long k = 0; !BN_is_zero(term); ++k) {
                BN_copy(part, term);
                BN_div_word(part, 2 * k + 1);
                if (k % 2) BN_sub(sum, sum, part); else BN_add(sum, sum, part);
                BN_div_word(term, x * x);
            }
            BN_free(term);
            BN_free(part);
            return sum;
        };
        BIGNUM* a = atanInverse(5);
        BIGNUM* b = atanInverse(239);
        BN_mul_word(a, 16);
        BN_mul_word(b, 4);
        BIGNUM* pi = BN_new();
        BN_sub(pi, a, b);
        BIGNUM* three = BN_dup(one);
        BN_mul_word(three, 3);
        BN_sub(pi, pi, three);  // the fraction
        BN_rshift(pi, pi, 64);
        unsigned char bytes[kWords * 4];
        BN_bn2binpad(pi, bytes, sizeof bytes);
        BF_KEY s;
        for (int i = 0; i < kWords; ++i) {
            uint32_t w = uint32_t(bytes[4 * i]) << 24 | uint32_t(bytes[4 * i + 1]) << 16 |
                         uint32_t(bytes[4 * i + 2]) << 8 | bytes[4 * i + 3];
            if (i < 18) s.P[i] = w; else s.S[i - 18] = w;
        }
        for (BIGNUM* n : {one, a, b, pi, three}) BN_free(n);
        BN_CTX_free(ctx);
        return s;
    }();
    return state;
}

BF_LONG StreamWord(const uint8_t* data, size_t len, size_t& j) {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
        if (j >= len) j = 0;
        w = w << 8 | data[j++];
    }
    return w;
}

void Encipher(const BF_KEY& s, BF_LONG& l, BF_LONG& r) {
    BF_LONG d[2] = {l, r};
    BF_encrypt(d, &s);
    l = d[0];
    r = d[1];
}

void Expand(BF_KEY& s, const uint8_t* data, size_t dataLen, const uint8_t* key, size_t keyLen) {
    size_t j = 0;
    for (int i = 0; i < 18; ++i) s.P[i] ^= StreamWord(key, keyLen, j);
    j = 0;
    BF_LONG l = 0, r = 0;
    auto next = [&](BF_LONG& a, BF_LONG& b) {
        if (data) {
            l ^= StreamWord(data, dataLen, j);
            r ^= StreamWord(data, dataLen, j);
        }
        Encipher(s, l, r);
        a = l;
        b = r;
    };
    for (int i = 0; i < 18; i += 2) next(s.P[i], s.P[i + 1]);
    for (int i = 0; i < 1024; i += 2) next(s.S[i], s.S[i + 1]);
}

void BcryptHash(const uint8_t pass[64], const uint8_t salt[64], uint8_t out[32]) {
    BF_KEY s = InitialState();
    Expand(s, salt, 64, pass, 64);
    for (int i = 0; i < 64; ++i) {
        Expand(s, nullptr, 0, salt, 64);
        Expand(s, nullptr, 0, pass, 64);
    }
    static const uint8_t text[] = "OxychromaticBlowfishSwatDynamite";
    BF_LONG c[8];
    size_t j = 0;
    for (auto& w : c) w = StreamWord(text, 32, j);
    for (int i = 0; i < 64; ++i)
        for (int b = 0; b < 8; b += 2) Encipher(s, c[b], c[b + 1]);
    for (int i = 0; i < 8; ++i) {
        out[4 * i + 3] = uint8_t(c[i] >> 24);
        out[4 * i + 2] = uint8_t(c[i] >> 16);
        out[4 * i + 1] = uint8_t(c[i] >> 8);
        out[4 * i + 0] = uint8_t(c[i]);
    }
    OPENSSL_cleanse(&s, sizeof s);
}

}  // namespace

bool BcryptPbkdf(std::string_view pass, const Bytes& salt, unsigned rounds, uint8_t* key, size_t keyLen) {
    if (rounds < 1 || keyLen == 0 || keyLen > 1024 || salt.empty() || salt.size() > 1024) return false;
    Bytes passHash = Hash(HashAlg::Sha512, pass);
    const size_t stride = (keyLen + 31) / 32;
    size_t amt = (keyLen + stride - 1) / stride;
    size_t remaining = keyLen;
    for (uint32_t count = 1; remaining > 0; ++count) {
        Bytes countSalt = salt;
        Writer w;
        w.U32(count);
        countSalt.insert(countSalt.end(), w.buf.begin(), w.buf.end());
        Bytes saltHash = Hash(HashAlg::Sha512, countSalt);
        uint8_t tmp[32], out[32];
        BcryptHash(passHash.data(), saltHash.data(), tmp);
        std::memcpy(out, tmp, 32);
        for (unsigned i = 1; i < rounds; ++i) {
            saltHash = Hash(HashAlg::Sha512, tmp, 32);
            BcryptHash(passHash.data(), saltHash.data(), tmp);
            for (int j = 0; j < 32; ++j) out[j] ^= tmp[j];
        }
        amt = std::min(amt, remaining);
        size_t i = 0;
        for (; i < amt; ++i) {
            size_t dest = i * stride + (count - 1);
            if (dest >= keyLen) break;
            key[dest] = out[i];
        }
        remaining -= i;
        OPENSSL_cleanse(tmp, 32);
        OPENSSL_cleanse(out, 32);
    }
    Wipe(passHash);
    return true;
}

}  // namespace qw::ssh
