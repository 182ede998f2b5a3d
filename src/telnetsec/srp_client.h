#pragma once
// The client side of SRP-3 with SHA-1 (RFC 2945) as telnet's SRP
// authentication uses it (RFC 2944). Numbers are unsigned big-endian byte
// strings without leading zero bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qw::telnetsec {

using Bytes = std::vector<uint8_t>;

// Limits of what the host may send in PARAMS.
inline constexpr size_t kMaxModulus = 256, kMaxSalt = 32, kMaxUserName = 32;
inline constexpr unsigned kMinModulusBits = 1024;

// Why a PARAMS group is refused; empty when it is acceptable: N a safe prime
// of 1024 to 2048 bits, 1 < g < N-1.
std::string CheckGroup(const Bytes& n, const Bytes& g);

// x = SHA1(s | SHA1(user ":" password)).
Bytes SrpX(const Bytes& salt, const std::string& user, const std::string& password);
// K: the interleaved SHA-1 of S (40 bytes).
Bytes SrpInterleave(const Bytes& s);

class SrpClient {
public:
    // The user name is cut to its first 32 characters.
    SrpClient(const std::string& user, Bytes n, Bytes g, Bytes salt);
    ~SrpClient();
    SrpClient(const SrpClient&) = delete;
    SrpClient& operator=(const SrpClient&) = delete;

    // Picks a (min(|N|, 32) random bytes, or `a` when given) and returns A.
    std::optional<Bytes> Exponent(const Bytes* a = nullptr);
    // Computes x and v; the caller wipes the password.
    void Password(const std::string& password);
    // From B: the key K and the proof M; nullopt when B or u is unusable.
    std::optional<Bytes> Response(const Bytes& b);
    // True when `proof` is the server's proof SHA1(A | M | K).
    bool CheckServerProof(const uint8_t* proof, size_t n) const;
    const Bytes& Key() const { return k_; }

private:
    std::string user_;
    Bytes n_, g_, salt_, a_, bigA_, x_, v_, k_, m_, serverProof_;
};

}  // namespace qw::telnetsec
