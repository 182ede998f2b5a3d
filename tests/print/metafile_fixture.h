#pragma once
// Small EMF and WMF files written record by record.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace qw::print::testing {

// Little-endian values one after the other.
inline std::string Le32(std::initializer_list<int64_t> values) {
    std::string out;
    for (int64_t v : values)
        for (int i = 0; i < 4; ++i) out += char(uint64_t(v) >> (8 * i));
    return out;
}
inline std::string Le16(std::initializer_list<int64_t> values) {
    std::string out;
    for (int64_t v : values)
        for (int i = 0; i < 2; ++i) out += char(uint64_t(v) >> (8 * i));
    return out;
}
inline std::string LeFloat(std::initializer_list<float> values) {
    std::string out;
    for (float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        out += Le32({bits});
    }
    return out;
}
inline std::string Utf16Le(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out += Le16({c});
    return out;
}

// A bitmap's header and bits, 24 bits a pixel, rows from the bottom; one
// colour (0xRRGGBB) for every pixel.
inline std::string Dib24(int w, int h, uint32_t colour) {
    const int stride = (w * 3 + 3) / 4 * 4;
    std::string header = Le32({40, w, h}) + Le16({1, 24}) + Le32({0, stride * h, 0, 0, 0, 0});
    std::string bits(std::size_t(stride * h), '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t at = std::size_t(y * stride + x * 3);
            bits[at] = char(colour), bits[at + 1] = char(colour >> 8), bits[at + 2] = char(colour >> 16);
        }
    return header + bits;
}

inline std::string EmfRecord(uint32_t type, std::string params = {}) {
    while (params.size() % 4) params += '\0';
    return Le32({type, int64_t(8 + params.size())}) + params;
}

// The records between a header and the end. The reference device is 100
// units to 100 millimetres, and the frame 100 by 100 of its units unless
// `frame` (hundredths of a millimetre) says otherwise.
inline std::string Emf(const std::vector<std::string>& records, uint16_t handles = 8,
                       std::initializer_list<int64_t> frame = {0, 0, 10000, 10000}) {
    std::string body;
    for (const auto& r : records) body += r;
    body += EmfRecord(14, Le32({0, 16, 20}));
    const std::string head = Le32({0, 0, 99, 99}) + Le32(frame) + Le32({0x464D4520, 0x10000}) +
                             Le32({int64_t(88 + body.size()), int64_t(records.size() + 2)}) + Le16({handles, 0}) +
                             Le32({0, 0, 0, 100, 100, 100, 100});
    return Le32({1, 88}) + head + body;
}

inline std::string WmfRecord(uint16_t function, const std::string& params = {}) {
    std::string p = params;
    if (p.size() % 2) p += '\0';
    return Le32({int64_t(3 + p.size() / 2)}) + Le16({function}) + p;
}

// A Windows metafile; with `box` (left, top, right, bottom) a placeable one.
inline std::string Wmf(const std::vector<std::string>& records, uint16_t objects = 8,
                       std::vector<int64_t> box = {}) {
    std::string body;
    for (const auto& r : records) body += r;
    body += WmfRecord(0);
    std::string out;
    if (box.size() == 4)
        out = Le32({int64_t(0x9AC6CDD7)}) + Le16({0, box[0], box[1], box[2], box[3], 1440}) + Le32({0}) + Le16({0});
    return out + Le16({1, 9, 0x300}) + Le32({int64_t(9 + body.size() / 2)}) + Le16({objects}) + Le32({0}) +
           Le16({0}) + body;
}

}  // namespace qw::print::testing
