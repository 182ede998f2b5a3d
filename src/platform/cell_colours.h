#pragma once
// The extended colours of the cells (the host's 256 indexed colours and its
// direct RGB ones). A cell keeps only a 16-bit index into one table of
// foreground and background pairs, so the cell stays small; the attribute
// beside it holds the nearest of the 16 attribute colours, which whatever
// cannot show the pair (a display mode, the printer, a 16-colour console)
// uses instead.
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qw::platform {

using Rgb = uint32_t;  // 0xRRGGBB

// An extended colour: kColourGiven | 0xRRGGBB, or 0 where the attribute's
// colour applies.
inline constexpr uint32_t kColourGiven = 0x1000000;
constexpr uint32_t GivenColour(Rgb rgb) { return kColourGiven | (rgb & 0xFFFFFF); }

struct ColourPair {
    uint32_t fg = 0, bg = 0;
    bool Empty() const { return fg == 0 && bg == 0; }
    friend bool operator==(const ColourPair&, const ColourPair&) = default;
};

// Pairs are added and never removed, so an index stays valid in every copy
// of a cell (review lines, pages, saved rectangles, the display image). When
// all entries are taken, Intern gives 0 and the cells fall back to the
// attribute's colours.
class ColourPairTable {
public:
    static constexpr std::size_t kCapacity = 65535;
    ColourPairTable();
    // 0 for the empty pair or a full table.
    uint16_t Intern(ColourPair pair);
    const ColourPair& At(uint16_t index) const {
        return index < pairs_.size() ? pairs_[index] : pairs_[0];
    }
    std::size_t Size() const { return pairs_.size() - 1; }

private:
    std::vector<ColourPair> pairs_;
    std::unordered_map<uint64_t, uint16_t> index_;
};

// The one table the screen, the display image and the front ends share.
ColourPairTable& CellColours();

// The pair with foreground and background exchanged.
uint16_t SwappedColours(uint16_t index);

// The host's 256 indexed colours: 0-15 the ANSI ones (in ANSI order), 16-231
// the 6x6x6 cube, 232-255 the greys.
Rgb IndexedColour(int index);

// The attribute colours in the cells' order: black, blue, green, cyan, red,
// magenta, brown, light grey, then the bright set.
const std::array<Rgb, 16>& AttributePalette();

// The entry of `palette` closest to `colour` to the eye.
int NearestColour(Rgb colour, const Rgb* palette, int count);

}  // namespace qw::platform
