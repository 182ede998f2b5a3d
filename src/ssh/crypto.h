#pragma once
// The cryptographic primitives of the SSH client and of telnet security,
// on top of libcrypto. Keys and numbers travel as byte strings (numbers as
// unsigned big-endian magnitudes) so no libcrypto type leaks out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ssh/wire.h"

namespace qw::ssh {

// ---- Random source ----------------------------------------------------
// The one random source of the program. Seeded once, at first use, from
// the operating system; returns false when no seed can be had (then
// nothing that needs randomness may go on).
bool RandomBytes(uint8_t* buf, size_t n);
// Replaces the seed (tests only: makes the output reproducible).
void SeedRandomForTests(const uint8_t* seed, size_t n);

// ---- Hashes and HMAC ----------------------------------------------------
enum class HashAlg { Md5, Sha1, Sha256, Sha384, Sha512 };
size_t HashSize(HashAlg alg);

class Hasher {
public:
    explicit Hasher(HashAlg alg);
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;
    Hasher& Update(const uint8_t* p, size_t n);
    Hasher& Update(const Bytes& b) { return Update(b.data(), b.size()); }
    Hasher& Update(std::string_view s) { return Update(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
    Bytes Final();

private:
    HashAlg alg_;
    void* ctx_;
};

Bytes Hash(HashAlg alg, const uint8_t* p, size_t n);
inline Bytes Hash(HashAlg alg, const Bytes& b) { return Hash(alg, b.data(), b.size()); }
inline Bytes Hash(HashAlg alg, std::string_view s) {
    return Hash(alg, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// HMAC with a fixed key, reused for many messages (one per packet).
class Hmac {
public:
    Hmac(HashAlg alg, const uint8_t* key, size_t keyLen);
    ~Hmac();
    Hmac(const Hmac&) = delete;
    Hmac& operator=(const Hmac&) = delete;
    size_t Size() const { return HashSize(alg_); }
    void Begin();
    void Update(const uint8_t* p, size_t n);
    void Final(uint8_t* out);

private:
    HashAlg alg_;
    void* ctx_;
};

Bytes HmacOnce(HashAlg alg, const Bytes& key, const Bytes& data);

// ---- Symmetric ciphers --------------------------------------------------
// A cipher whose state runs on from one call to the next (CBC chaining,
// CTR counter); data is processed in place, in whole blocks.
class StreamingCipher {
public:
    virtual ~StreamingCipher() = default;
    virtual size_t BlockSize() const = 0;
    virtual void Process(uint8_t* data, size_t n) = 0;
};

enum class CipherKind {
    Aes128Ctr, Aes192Ctr, Aes256Ctr, Aes128Cbc, Aes256Cbc,
    TripleDesCbc,      // EDE in outer CBC (SSH-2 "3des-cbc")
    BlowfishCbc,       // big-endian words (SSH-2 "blowfish-cbc")
    BlowfishCbcSsh1,   // little-endian words (SSH-1)
    DesCbc,            // single DES (SSH-1)
    TripleDesSsh1,     // three DES stages, each in its own CBC (SSH-1, SSH-1 key files)
    Cast128Cbc,
};
size_t CipherKeyLength(CipherKind kind);
size_t CipherIvLength(CipherKind kind);
std::unique_ptr<StreamingCipher> MakeCipher(CipherKind kind, const uint8_t* key, const uint8_t* iv,
                                            bool encrypt);

// CAST-128 on single 8-byte blocks (RFC 2144), keys of 5 to 16 bytes.
class Cast128 {
public:
    Cast128(const uint8_t* key, size_t keyLen);
    ~Cast128();
    void EncryptBlock(uint8_t block[8]) const;
    void DecryptBlock(uint8_t block[8]) const;

private:
    struct Schedule;
    std::unique_ptr<Schedule> ks_;
};

// AES-GCM as SSH uses it (RFC 5647): 12-byte nonce whose last 8 bytes count
// packets, 16-byte tag.
class AesGcm {
public:
    AesGcm(const uint8_t* key, size_t keyLen, const uint8_t iv[12], bool encrypt);
    ~AesGcm();
    AesGcm(const AesGcm&) = delete;
    AesGcm& operator=(const AesGcm&) = delete;
    // Encrypts (or decrypts and checks) `n` bytes in place with `aad` bound
    // in; the nonce advances afterwards. Decryption returns false on a bad tag.
    bool Seal(const uint8_t* aad, size_t aadLen, uint8_t* data, size_t n, uint8_t tag[16]);
    bool Open(const uint8_t* aad, size_t aadLen, uint8_t* data, size_t n, const uint8_t tag[16]);

private:
    void* ctx_;
    uint8_t iv_[12];
    void Advance();
};

// The chacha20-poly1305@openssh.com construction: 64 key bytes (payload
// key, then length key); the packet sequence number is the nonce.
class ChaChaPoly {
public:
    ChaChaPoly(const uint8_t key[64]);
    ~ChaChaPoly();
    ChaChaPoly(const ChaChaPoly&) = delete;
    ChaChaPoly& operator=(const ChaChaPoly&) = delete;
    // The 4-byte length field, encrypted or decrypted.
    void CryptLength(uint32_t seq, const uint8_t in[4], uint8_t out[4]);
    // Encrypts packet[4..n) in place and writes the tag over all n bytes.
    void Seal(uint32_t seq, uint8_t* packet, size_t n, uint8_t tag[16]);
    // Checks the tag over packet[0..n) and decrypts packet[4..n) in place.
    bool Open(uint32_t seq, uint8_t* packet, size_t n, const uint8_t tag[16]);

private:
    void* ctx_;
    void* mac_;
    uint8_t mainKey_[32];
    uint8_t headerKey_[32];
    void Keystream(const uint8_t key[32], uint32_t seq, uint32_t counter, uint8_t* data, size_t n);
};

// ---- Numbers, Diffie-Hellman and curves ------------------------------------
// Modular arithmetic on unsigned big-endian magnitudes (SRP and the like).
// All return an empty result on a zero or missing modulus.
Bytes ModExp(const Bytes& base, const Bytes& exp, const Bytes& mod);
Bytes ModMul(const Bytes& a, const Bytes& b, const Bytes& mod);
Bytes ModAdd(const Bytes& a, const Bytes& b, const Bytes& mod);
Bytes ModSub(const Bytes& a, const Bytes& b, const Bytes& mod);
Bytes ModInverse(const Bytes& a, const Bytes& mod);
int CompareNumbers(const Bytes& a, const Bytes& b);
unsigned NumberBits(const Bytes& a);
// p and (p-1)/2 are both (probably) prime.
bool IsSafePrime(const Bytes& p);

struct DhGroup {
    Bytes p;
    Bytes g;
};
const DhGroup& DhGroup1();   // Oakley group 2 (RFC 2409), 1024 bits
const DhGroup& DhGroup14();  // RFC 3526, 2048 bits
const DhGroup& DhGroup16();  // RFC 3526, 4096 bits

// Picks a private exponent of `bits` bits and returns e = g^x mod p.
bool DhGenerate(const DhGroup& group, unsigned bits, Bytes& x, Bytes& e);
// K = f^x mod p, after checking 1 < f < p-1.
bool DhShared(const DhGroup& group, const Bytes& x, const Bytes& f, Bytes& k);

bool X25519Generate(Bytes& priv, Bytes& pub);
// Fails for a peer value of the wrong size or a shared secret of zeros.
bool X25519Shared(const Bytes& priv, const Bytes& peerPub, Bytes& k);

// ---- Text codings and checks --------------------------------------------
std::string Base64Encode(const uint8_t* p, size_t n);
inline std::string Base64Encode(const Bytes& b) { return Base64Encode(b.data(), b.size()); }
// Strict: only the RFC 4648 alphabet, length a multiple of 4, "=" only at the end.
std::optional<Bytes> Base64Decode(std::string_view text);
uint32_t Crc32(const uint8_t* p, size_t n);

// Memory comparison whose time does not depend on where the inputs differ.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n);

}  // namespace qw::ssh
