#include "telnetsec/feedback_stream.h"

#include <cstring>

namespace qw::telnetsec {

void FeedbackStream::SetKey(const uint8_t* key, size_t n) {
    cipher_ = std::make_unique<ssh::Cast128>(key, n);
    SetVector(iv_);
}

void FeedbackStream::SetVector(const uint8_t iv[8]) {
    std::memmove(iv_, iv, 8);
    std::memcpy(reg_, iv_, 8);
    std::memcpy(stream_, iv_, 8);
    pos_ = 8;
}

uint8_t FeedbackStream::Keystream() {
    if (pos_ == 8) {
        // CFB encrypts the last cipher block, OFB the last keystream block.
        if (mode_ == kCfb) std::memcpy(stream_, reg_, 8);
        cipher_->EncryptBlock(stream_);
        pos_ = 0;
    }
    return stream_[pos_];
}

void FeedbackStream::Encrypt(uint8_t* data, size_t n) {
    if (!cipher_) return;
    for (size_t i = 0; i < n; ++i) {
        data[i] ^= Keystream();
        reg_[pos_++] = data[i];
    }
}

uint8_t FeedbackStream::Decrypt(uint8_t b) {
    if (!cipher_) return b;
    const uint8_t plain = b ^ Keystream();
    reg_[pos_++] = b;
    return plain;
}

}  // namespace qw::telnetsec
