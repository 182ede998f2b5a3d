#include "platform/cell_colours.h"

#include <limits>

namespace qw::platform {

ColourPairTable::ColourPairTable() { pairs_.push_back(ColourPair{}); }

uint16_t ColourPairTable::Intern(ColourPair pair) {
    if (pair.Empty()) return 0;
    const uint64_t key = uint64_t(pair.fg) << 32 | pair.bg;
    if (auto it = index_.find(key); it != index_.end()) return it->second;
    if (Size() >= kCapacity) return 0;
    const auto index = uint16_t(pairs_.size());
    pairs_.push_back(pair);
    index_.emplace(key, index);
    return index;
}

ColourPairTable& CellColours() {
    static ColourPairTable table;
    return table;
}

uint16_t SwappedColours(uint16_t index) {
    if (index == 0) return 0;
    ColourPairTable& t = CellColours();
    const ColourPair p = t.At(index);
    return t.Intern(ColourPair{p.bg, p.fg});
}

Rgb IndexedColour(int index) {
    static constexpr Rgb kAnsi[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD,
                                      0x00CDCD, 0xE5E5E5, 0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    if (index < 0 || index > 255) return 0;
    if (index < 16) return kAnsi[index];
    if (index < 232) {
        const int n = index - 16;
        auto level = [](int v) { return Rgb(v == 0 ? 0 : 55 + 40 * v); };
        return level(n / 36) << 16 | level(n / 6 % 6) << 8 | level(n % 6);
    }
    const Rgb grey = Rgb(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
}

const std::array<Rgb, 16>& AttributePalette() {
    static const std::array<Rgb, 16> p = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                          0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                          0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    return p;
}

int NearestColour(Rgb colour, const Rgb* palette, int count) {
    // The "red mean" weighting: cheap, and much closer to what the eye sees
    // than plain distance in RGB.
    const long r = long(colour >> 16 & 255), g = long(colour >> 8 & 255), b = long(colour & 255);
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (int i = 0; i < count; ++i) {
        const long pr = long(palette[i] >> 16 & 255), pg = long(palette[i] >> 8 & 255), pb = long(palette[i] & 255);
        const long mean = (r + pr) / 2, dr = r - pr, dg = g - pg, db = b - pb;
        const long d = ((512 + mean) * dr * dr >> 8) + 4 * dg * dg + ((767 - mean) * db * db >> 8);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace qw::platform
