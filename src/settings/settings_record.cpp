#include "settings/settings_record.h"

#include <algorithm>
#include <cmath>

namespace qw::settings {
namespace {

constexpr std::size_t kRowCount = sizeof kRows / sizeof kRows[0];

// Index of the first row that does not start where the previous one ended,
// kRowCount when they chain, or kRowCount + 1 when the last row does not end
// at the record's end.
constexpr std::size_t FirstBrokenChain() {
    std::size_t at = 0;
    for (std::size_t i = 0; i < kRowCount; ++i) {
        if (kRows[i].offset != at || kRows[i].size == 0) return i;
        at += kRows[i].size;
    }
    return at == kRecordSize ? kRowCount : kRowCount + 1;
}

constexpr bool DefaultFits(const Row& r) {
    switch (r.kind) {
    case Kind::Char:
    case Kind::Byte: return r.value >= 0 && r.value <= 255;
    case Kind::Flag: return r.value == 0 || r.value == 1;
    case Kind::Word: return r.value >= 0 && r.value <= 0xFFFF;
    case Kind::SWord: return r.value >= -32768 && r.value <= 32767;
    case Kind::Long: return r.value >= 0 && r.value <= 0xFFFFFFFFll;
    case Kind::Real: return true;
    case Kind::String: return r.size == r.capacity + 1 && r.text.size() <= r.capacity;
    case Kind::Text: return r.text.size() < r.size;
    case Kind::Bytes: {
        if (r.list.size() > r.size) return false;
        for (auto v : r.list)
            if (v < 0 || v > 255) return false;
        return true;
    }
    case Kind::Words: return r.size == 2 * r.capacity && r.list.size() <= r.capacity;
    case Kind::SWords: return r.size == 2 * r.capacity && r.list.size() <= r.capacity;
    case Kind::Longs: return r.size == 4 * r.capacity && r.list.size() <= r.capacity;
    }
    return false;
}

constexpr std::size_t FirstBadDefault() {
    for (std::size_t i = 0; i < kRowCount; ++i)
        if (!DefaultFits(kRows[i])) return i;
    return kRowCount;
}

constexpr bool IsRowStart(std::size_t offset) {
    for (const Row& r : kRows)
        if (r.offset == offset) return true;
    return false;
}

template <std::size_t N>
constexpr bool AllRowStarts(const std::size_t (&offsets)[N]) {
    for (auto o : offsets)
        if (!IsRowStart(o)) return false;
    return true;
}

static_assert(FirstBrokenChain() == kRowCount, "settings rows must chain from 0 to 7737");
static_assert(FirstBadDefault() == kRowCount, "a settings default does not fit its field");

// Offsets that the rest of the program names; each must begin a row.
constexpr std::size_t kQuotedOffsets[] = {
    0, 1, 3, 5, 7, 8, 9, 12, 13, 14, 15, 25, 38, 54, 55, 56, 57, 58, 69, 80, 83, 84, 85, 86,
    87, 88, 89, 90, 91, 93, 134, 137, 158, 159, 161, 163, 164, 166, 168, 170, 172, 174, 180,
    184, 186, 192, 198, 279, 280, 341, 343, 345, 347, 349, 605, 606, 607, 863, 864, 866, 927,
    928, 1009, 1010, 1018, 1019, 1021, 1022, 1023, 1123, 1159, 1323, 1324, 1325, 1326, 1426,
    1427, 1428, 1429, 1685, 1686, 1694, 1702, 1703, 1704, 1735, 1736, 1737, 1738, 1741, 1744,
    1747, 1750, 2006, 2007, 2008, 2009, 2011, 2267, 2523, 2524, 2525, 2781, 2782, 2784, 2785,
    2786, 3042, 3298, 3299, 3300, 3301, 3302, 3402, 3403, 3407, 3408, 3409, 3417, 3419, 3420,
    3421, 3425, 3426, 3430, 3431, 3432, 3434, 3435, 3436, 3447, 3703, 3714, 3970, 3971, 3972,
    3973, 3974, 3975, 3976, 3977, 3978, 3979, 3983, 3984, 3985, 4241, 4242, 4243, 4244, 4245,
    4246, 4247, 4248, 4256, 4456, 4458, 4714, 4715, 4716, 4972, 4974, 5224, 5480, 5482, 5483,
    5484, 5548, 5549, 5805, 5806, 5807, 5808, 5809, 5813, 5818, 5819, 5821, 5822, 5824, 5825,
    5826, 6082, 6338, 6342, 6345, 6348, 6604, 6862, 6894, 6895, 6896, 7153, 7154, 7214, 7215,
    7220, 7733, 7734, 7736};
static_assert(AllRowStarts(kQuotedOffsets), "a named offset falls inside a row");

Record BuildDefaults() {
    Record rec{};
    for (const Row& r : kRows) {
        std::size_t o = r.offset;
        switch (r.kind) {
        case Kind::Char:
        case Kind::Byte:
        case Kind::Flag: rec[o] = uint8_t(r.value); break;
        case Kind::Word:
        case Kind::SWord: WriteU16(rec, o, uint16_t(r.value)); break;
        case Kind::Long: WriteU32(rec, o, uint32_t(r.value)); break;
        case Kind::Real: {
            auto b = EncodeReal(r.real);
            std::copy(b.begin(), b.end(), rec.begin() + long(o));
            break;
        }
        case Kind::String:
            rec[o] = uint8_t(r.text.size());
            std::copy(r.text.begin(), r.text.end(), rec.begin() + long(o) + 1);
            break;
        case Kind::Text:
            std::copy(r.text.begin(), r.text.end(), rec.begin() + long(o));
            break;
        case Kind::Bytes:
            for (std::size_t i = 0; i < r.list.size(); ++i) rec[o + i] = uint8_t(r.list[i]);
            break;
        case Kind::Words:
        case Kind::SWords:
            for (std::size_t i = 0; i < r.capacity; ++i)
                WriteU16(rec, o + 2 * i, uint16_t(i < r.list.size() ? r.list[i] : r.value));
            break;
        case Kind::Longs:
            for (std::size_t i = 0; i < r.capacity; ++i)
                WriteU32(rec, o + 4 * i, uint32_t(i < r.list.size() ? r.list[i] : r.value));
            break;
        }
    }
    return rec;
}

}  // namespace

const Row* FindRow(std::size_t offset) {
    if (offset >= kRecordSize) return nullptr;
    auto it = std::upper_bound(std::begin(kRows), std::end(kRows), offset,
                               [](std::size_t o, const Row& r) { return o < r.offset; });
    return &*(it - 1);
}

const Record& Defaults() {
    static const Record rec = BuildDefaults();
    return rec;
}

double DecodeReal(std::span<const uint8_t, 6> b) {
    if (b[0] == 0) return 0.0;
    uint64_t fraction = uint64_t(b[1]) | uint64_t(b[2]) << 8 | uint64_t(b[3]) << 16 |
                        uint64_t(b[4]) << 24 | uint64_t(b[5] & 0x7F) << 32;
    double v = std::ldexp(1.0 + std::ldexp(double(fraction), -39), int(b[0]) - 129);
    return (b[5] & 0x80) ? -v : v;
}

std::array<uint8_t, 6> EncodeReal(double v) {
    std::array<uint8_t, 6> b{};
    if (!(v == v) || v == 0.0) return b;  // NaN and zero
    bool negative = v < 0;
    if (negative) v = -v;
    int exp2 = 0;
    double m = std::frexp(v, &exp2);  // v = m * 2^exp2, m in [0.5, 1)
    int exponent = exp2 + 128;        // v = (2m) * 2^(exp2 - 1)
    uint64_t fraction = 0;
    if (exponent > 255 || std::isinf(v)) {
        exponent = 255;
        fraction = (uint64_t(1) << 39) - 1;
    } else {
        fraction = uint64_t(std::llround(std::ldexp(2.0 * m - 1.0, 39)));
        if (fraction >> 39) {  // rounded up to the next power of two
            fraction = 0;
            ++exponent;
        }
        if (exponent > 255) {
            exponent = 255;
            fraction = (uint64_t(1) << 39) - 1;
        }
        if (exponent <= 0) return b;
    }
    b[0] = uint8_t(exponent);
    for (int i = 0; i < 5; ++i) b[1 + i] = uint8_t(fraction >> (8 * i));
    if (negative) b[5] |= 0x80;
    return b;
}

double Get(const Record& r, RealField f) {
    return DecodeReal(std::span<const uint8_t, 6>(r.data() + f.offset, 6));
}

void Set(Record& r, RealField f, double v) {
    auto b = EncodeReal(v);
    std::copy(b.begin(), b.end(), r.begin() + f.offset);
}

std::string Get(const Record& r, StringField f) {
    std::size_t n = std::min<std::size_t>(r[f.offset], f.capacity);
    return std::string(reinterpret_cast<const char*>(r.data() + f.offset + 1), n);
}

bool Set(Record& r, StringField f, std::string_view text) {
    std::size_t n = std::min<std::size_t>(text.size(), f.capacity);
    r[f.offset] = uint8_t(n);
    std::copy_n(text.begin(), n, r.begin() + f.offset + 1);
    return n == text.size();
}

std::string Get(const Record& r, TextField f) {
    const char* p = reinterpret_cast<const char*>(r.data() + f.offset);
    std::size_t n = 0;
    while (n < f.size && p[n] != 0) ++n;
    return std::string(p, n);
}

bool Set(Record& r, TextField f, std::string_view text) {
    std::size_t n = std::min<std::size_t>(text.size(), f.size - 1u);
    std::copy_n(text.begin(), n, r.begin() + f.offset);
    r[f.offset + n] = 0;
    return n == text.size();
}

bool PatchBytes(Record& r, std::size_t offset, std::span<const uint8_t> bytes) {
    if (offset > kRecordSize || bytes.size() > kRecordSize - offset) return false;
    std::copy(bytes.begin(), bytes.end(), r.begin() + long(offset));
    return true;
}

}  // namespace qw::settings
