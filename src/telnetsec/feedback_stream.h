#pragma once
// One direction of CAST-128 in 64-bit cipher feedback or output feedback
// (RFC 2950, RFC 2949), a byte at a time.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ssh/crypto.h"

namespace qw::telnetsec {

class FeedbackStream {
public:
    enum Mode { kCfb, kOfb };
    explicit FeedbackStream(Mode mode) : mode_(mode) {}
    // Keying resets the register to the vector.
    void SetKey(const uint8_t* key, size_t n);
    void SetVector(const uint8_t iv[8]);
    bool Keyed() const { return cipher_ != nullptr; }
    void Encrypt(uint8_t* data, size_t n);
    uint8_t Decrypt(uint8_t b);
    // One block operation under the key (the IV sent to the host).
    void EncryptBlock(uint8_t block[8]) const { cipher_->EncryptBlock(block); }

private:
    uint8_t Keystream();
    Mode mode_;
    std::unique_ptr<ssh::Cast128> cipher_;
    uint8_t iv_[8] = {};
    uint8_t reg_[8] = {};
    uint8_t stream_[8] = {};
    int pos_ = 8;
};

}  // namespace qw::telnetsec
