#include "display/soft_characters.h"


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
    started_ = false;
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
        // Codes of 128 and above, columns beyond the glyph's width (16 at
        // most) and bands beyond the third are ignored.
        if (code_ < 128 && column_ < width_ && band_ < 3) {
            MonoBitmap& g = target_->glyphs[size_t(code_)];
            if (!started_) {
                g.width = width_;
                g.height = height_;
                g.bits.assign(size_t(width_) * height_, 0);
                started_ = true;
            }
            const int bits = byte - 63;
            for (int i = 0; i < 6; ++i) {
                const int y = band_ * 6 + i;
                if ((bits & (1 << i)) && y < height_) g.bits[size_t(y) * width_ + column_] = 1;
            }
        }
        ++column_;
    } else if (byte == '/') {
        ++band_;
        column_ = 0;
    } else if (byte == ';') {
        ++code_;
        band_ = column_ = 0;
        started_ = false;
    }
    return true;
}

}  // namespace qw::display
