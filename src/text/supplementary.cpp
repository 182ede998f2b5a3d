#include "text/supplementary.h"

#include <unordered_map>
#include <vector>

#include "text/width.h"

namespace qw::text {
namespace {

struct Table {
    std::vector<char32_t> characters;  // by unit - 0xD800
    std::unordered_map<char32_t, char16_t> units;
};

Table& Shared() {
    static Table table;
    return table;
}

}  // namespace

char16_t detail::TableUnit(char32_t c) {
    if (c <= 0xFFFF) return IsSupplementaryUnit(c) ? char16_t(0xFFFD) : char16_t(c);
    if (c > 0x10FFFF) return 0xFFFD;
    Table& t = Shared();
    if (auto it = t.units.find(c); it != t.units.end()) return it->second;
    if (t.characters.size() >= kSupplementaryCapacity) return 0xFFFD;
    const auto unit = char16_t(0xD800 + t.characters.size());
    t.characters.push_back(c);
    t.units.emplace(c, unit);
    detail::SetUnitWidth(unit, c);
    return unit;
}

char32_t UnitCodePoint(char16_t unit) {
    if (!IsSupplementaryUnit(unit)) return unit;
    const Table& t = Shared();
    const std::size_t index = std::size_t(unit - 0xD800);
    return index < t.characters.size() ? t.characters[index] : U'\uFFFD';
}

void AppendUnit(std::u16string& out, char16_t unit) {
    if (!IsSupplementaryUnit(unit)) {
        out += unit;
        return;
    }
    const char32_t c = UnitCodePoint(unit);
    if (c <= 0xFFFF) {
        out += char16_t(c);
        return;
    }
    out += char16_t(0xD800 + ((c - 0x10000) >> 10));
    out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
}

std::u16string CellUnits(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out += CellUnit(0x10000 + (char32_t(u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            out += CellUnit(u);
        }
    }
    return out;
}

}  // namespace qw::text
