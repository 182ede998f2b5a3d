#include "display/soft_characters.h"

#include <cstring>

namespace qw::display {

void SoftCharacters::EraseAll() {
    for (int c = 32; c < 128; ++c) glyphs[c] = MonoBitmap{};
}

void SoftCharLoader::Begin(SoftCharacters& target, const std::vector<int>& params) {
    auto p = [&](size_t i) { return i < params.size() ? params[i] : 0; };
    target_ = &target;
    code_ = p(1) + 32;
    if (p(2) == 2) target.EraseAll();
    const int w = p(3);
    width_ = w == 2 ? 5 : w == 3 ? 6 : (w >= 5 && w <= 16) ? w : 7;
    if (params.size() >= 7) height_ = p(6) == 0 ? 16 : p(6);
    else height_ = 10;
    // A glyph holds three sixel bands at most.
    if (height_ > 18) height_ = 18;
    if (height_ < 1) height_ = 1;
    inDesignator_ = true;
    designatorLength_ = 0;
    target.designator.clear();
    band_ = column_ = 0;
    hasData_ = false;
    std::memset(pixels_, 0, sizeof pixels_);
}

void SoftCharLoader::StoreGlyph() {
    if (hasData_ && code_ >= 0 && code_ < 128) {
        MonoBitmap b;
        b.width = width_;
        b.height = height_;
        b.bits.resize(size_t(width_) * height_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) b.bits[size_t(y) * width_ + x] = pixels_[y][x];
        target_->glyphs[code_] = std::move(b);
    }
    std::memset(pixels_, 0, sizeof pixels_);
    hasData_ = false;
    band_ = column_ = 0;
}

bool SoftCharLoader::Feed(uint8_t byte) {
    if (!target_) return false;
    if (byte == 0x1B || byte == 0x9C) return false;
    if (inDesignator_) {
        if (designatorLength_ < 10) {
            target_->designator += char(byte);
            ++designatorLength_;
        }
        if (byte > '0' || designatorLength_ >= 10) inDesignator_ = false;
        return true;
    }
    if (byte >= 63 && byte <= 126) {
        const int bits = byte - 63;
        if (column_ < 16 && band_ < 3) {
            for (int i = 0; i < 6; ++i)
                if (bits & (1 << i)) pixels_[band_ * 6 + i][column_] = 1;
            hasData_ = true;
        }
        ++column_;
    } else if (byte == '/') {
        ++band_;
        column_ = 0;
    } else if (byte == ';') {
        StoreGlyph();
        ++code_;
    }
    return true;
}

void SoftCharLoader::End() {
    if (!target_) return;
    StoreGlyph();
    target_ = nullptr;
}

}  // namespace qw::display
