#pragma once
// Public and private keys: SSH-2 blobs and signatures (RFC 4253 6.6,
// RFC 8332, RFC 5656, RFC 8709), SSH-1 RSA operations, the host-key text
// form and fingerprints.
#include <optional>
#include <string>
#include <string_view>

#include "ssh/wire.h"

namespace qw::ssh {

enum class KeyType { None, Rsa, Dsa, Ed25519, EcdsaP256, EcdsaP384, EcdsaP521 };

struct PublicKey {
    KeyType type = KeyType::None;
    Bytes e, n;           // RSA
    Bytes p, q, g, y;     // DSA
    Bytes point;          // Ed25519: the 32-byte key; ECDSA: the uncompressed point
};

struct PrivateKey {
    PublicKey pub;
    Bytes d, p, q, iqmp;  // RSA (p, q the primes)
    Bytes x;              // DSA and ECDSA private scalar; Ed25519: the 32-byte seed
    std::string comment;
    PrivateKey() = default;
    PrivateKey(const PrivateKey&) = default;
    PrivateKey& operator=(const PrivateKey&) = default;
    ~PrivateKey();
};

// The key's own algorithm name: "ssh-rsa", "ssh-dss", "ssh-ed25519",
// "ecdsa-sha2-nistp256" and so on.
std::string KeyAlgorithmName(KeyType type);
KeyType KeyTypeFromName(std::string_view name);
// The curve name inside ECDSA blobs ("nistp256"...).
std::string_view CurveName(KeyType type);

Bytes KeyPublicBlob(const PublicKey& key);
std::optional<PublicKey> ParsePublicBlob(const Bytes& blob);
unsigned KeyBits(const PublicKey& key);

// Checks that a private key matches its public half and is usable.
bool KeyIsConsistent(const PrivateKey& key);

// An SSH-2 signature blob (algorithm name, then the signature) over `data`.
// `algorithm` picks the hash for RSA keys: "ssh-rsa" (SHA-1),
// "rsa-sha2-256" or "rsa-sha2-512"; other keys use their own name.
std::optional<Bytes> KeySign(const PrivateKey& key, const Bytes& data, std::string_view algorithm);
// Verifies a signature blob made with `algorithm` (the signature's own
// name must be that one).
bool KeyVerify(const PublicKey& key, const Bytes& sigBlob, const Bytes& data, std::string_view algorithm);

// "0x" hexadecimal numbers separated by ",": RSA e,n; DSA p,q,g,y; for the
// point keys the point (Ed25519) or its x,y coordinates (ECDSA).
std::string HostKeyText(const PublicKey& key);
// The key back from its text form, as stored for a host.
std::optional<PublicKey> HostKeyFromText(KeyType type, std::string_view text);
// The bit count, a blank, then the MD5 as colon-separated hex pairs; for
// SSH-1 keys the MD5 is over the modulus then the exponent.
std::string HostKeyFingerprint(const PublicKey& key);
std::string Ssh1KeyFingerprint(const PublicKey& key);
// "SHA256:" and the unpadded Base64 of the blob's SHA-256.
std::string KeyFingerprintSha256(const PublicKey& key);
// A host key as the user compares it with `ssh-keygen -l` on the server:
// the bits, the SHA256 fingerprint and the type in parentheses, then the
// MD5 form: "256 SHA256:... (ED25519), MD5:4d:20:...". An SSH-1 key
// (type RSA1) is hashed over its modulus then its exponent.
std::string HostKeyDescription(const PublicKey& key, bool ssh1 = false);

// SSH-1 RSA: PKCS#1 type 2 padding with the public key, and its inverse
// with the private key.
std::optional<Bytes> RsaEncryptPkcs1(const Bytes& n, const Bytes& e, const Bytes& data);
std::optional<Bytes> RsaDecryptPkcs1(const PrivateKey& key, const Bytes& data);

}  // namespace qw::ssh
