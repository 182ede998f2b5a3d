#include "telnetsec/srp_client.h"

#include <openssl/crypto.h>

#include "ssh/crypto.h"

namespace qw::telnetsec {

namespace {

using ssh::HashAlg;

void Wipe(Bytes& b) {
    if (!b.empty()) OPENSSL_cleanse(b.data(), b.size());
    b.clear();
}
Bytes StripZeros(Bytes b) {
    size_t i = 0;
    while (i < b.size() && b[i] == 0) ++i;
    b.erase(b.begin(), b.begin() + long(i));
    return b;
}

}  // namespace

std::string CheckGroup(const Bytes& n, const Bytes& g) {
    if (n.size() > kMaxModulus || g.size() > kMaxModulus) return "group too large";
    if (ssh::NumberBits(n) < kMinModulusBits) return "modulus too small";
    if (!ssh::IsSafePrime(n)) return "modulus not a safe prime";
    if (ssh::CompareNumbers(g, {1}) <= 0 || ssh::CompareNumbers(g, ssh::ModSub(n, {1}, n)) >= 0)
        return "bad generator";
    return {};
}

Bytes SrpX(const Bytes& salt, const std::string& user, const std::string& password) {
    Bytes inner = ssh::Hasher(HashAlg::Sha1).Update(user).Update(":").Update(password).Final();
    Bytes x = ssh::Hasher(HashAlg::Sha1).Update(salt).Update(inner).Final();
    Wipe(inner);
    return x;
}

Bytes SrpInterleave(const Bytes& sIn) {
    Bytes s = StripZeros(sIn);
    const size_t l = s.size(), h = l / 2;
    Bytes e(h), f(h);
    for (size_t i = 0; i < h; ++i) {
        e[i] = s[l - 1 - 2 * i];
        f[i] = s[l - 2 - 2 * i];
    }
    Bytes he = ssh::Hash(HashAlg::Sha1, e), hf = ssh::Hash(HashAlg::Sha1, f);
    Bytes k(40);
    for (size_t i = 0; i < 20; ++i) {
        k[2 * i] = he[i];
        k[2 * i + 1] = hf[i];
    }
    Wipe(s), Wipe(e), Wipe(f);
    return k;
}

SrpClient::SrpClient(const std::string& user, Bytes n, Bytes g, Bytes salt)
    : user_(user.substr(0, kMaxUserName)), n_(StripZeros(std::move(n))), g_(StripZeros(std::move(g))),
      salt_(std::move(salt)) {}

SrpClient::~SrpClient() {
    Wipe(a_), Wipe(x_), Wipe(v_), Wipe(k_), Wipe(m_);
}

std::optional<Bytes> SrpClient::Exponent(const Bytes* a) {
    if (a) {
        a_ = *a;
    } else {
        a_.assign(std::min<size_t>(n_.size(), 32), 0);
        if (!ssh::RandomBytes(a_.data(), a_.size())) return std::nullopt;
    }
    bigA_ = StripZeros(ssh::ModExp(g_, a_, n_));
    if (bigA_.empty()) return std::nullopt;
    return bigA_;
}

void SrpClient::Password(const std::string& password) {
    x_ = SrpX(salt_, user_, password);
    v_ = ssh::ModExp(g_, x_, n_);
}

std::optional<Bytes> SrpClient::Response(const Bytes& bIn) {
    Bytes b = StripZeros(bIn);
    Bytes hb = ssh::Hash(HashAlg::Sha1, b);
    const uint32_t u = uint32_t(hb[0]) << 24 | uint32_t(hb[1]) << 16 | uint32_t(hb[2]) << 8 | hb[3];
    if (u == 0 || b.empty() || ssh::CompareNumbers(b, n_) >= 0 || bigA_.empty() || x_.empty()) return std::nullopt;
    // D = B - v (mod N); the exponent a + u*x is used whole, not reduced:
    // it is computed modulo a number beyond its size.
    const Bytes d = ssh::ModSub(b, v_, n_);
    Bytes wide(a_.size() + x_.size() + 6, 0);
    wide[0] = 1;
    const Bytes ub = {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
    Bytes e = ssh::ModAdd(a_, ssh::ModMul(ub, x_, wide), wide);
    Bytes sBytes = ssh::ModExp(d, e, n_);
    Wipe(e);
    k_ = SrpInterleave(sBytes);
    Wipe(sBytes);

    Bytes hn = ssh::Hash(HashAlg::Sha1, n_), hg = ssh::Hash(HashAlg::Sha1, g_);
    for (size_t i = 0; i < hn.size(); ++i) hn[i] ^= hg[i];
    m_ = ssh::Hasher(HashAlg::Sha1)
             .Update(hn)
             .Update(ssh::Hash(HashAlg::Sha1, user_))
             .Update(salt_)
             .Update(bigA_)
             .Update(b)
             .Update(k_)
             .Final();
    serverProof_ = ssh::Hasher(HashAlg::Sha1).Update(bigA_).Update(m_).Update(k_).Final();
    return m_;
}

bool SrpClient::CheckServerProof(const uint8_t* proof, size_t n) const {
    return serverProof_.size() == 20 && n >= 20 && ssh::SameBytes(proof, serverProof_.data(), 20);
}

}  // namespace qw::telnetsec
