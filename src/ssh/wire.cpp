#include "ssh/wire.h"

#include <openssl/crypto.h>

namespace qw::ssh {

void Wipe(Bytes& b) {
    if (!b.empty()) OPENSSL_cleanse(b.data(), b.size());
    b.clear();
}

void Wipe(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

Bytes Trimmed(const Bytes& m) {
    size_t i = 0;
    while (i < m.size() && m[i] == 0) ++i;
    return Bytes(m.begin() + long(i), m.end());
}

Writer& Writer::U16(uint16_t v) {
    buf.push_back(uint8_t(v >> 8));
    buf.push_back(uint8_t(v));
    return *this;
}

Writer& Writer::U32(uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) buf.push_back(uint8_t(v >> s));
    return *this;
}

Writer& Writer::U64(uint64_t v) {
    for (int s = 56; s >= 0; s -= 8) buf.push_back(uint8_t(v >> s));
    return *this;
}

Writer& Writer::Mpint(const Bytes& magnitude) {
    Bytes m = Trimmed(magnitude);
    bool pad = !m.empty() && (m[0] & 0x80);
    U32(uint32_t(m.size() + (pad ? 1 : 0)));
    if (pad) U8(0);
    return Raw(m);
}

Writer& Writer::Mpint1(const Bytes& magnitude) {
    Bytes m = Trimmed(magnitude);
    unsigned bits = 0;
    if (!m.empty()) {
        bits = unsigned(m.size() - 1) * 8;
        for (uint8_t top = m[0]; top; top >>= 1) ++bits;
    }
    U16(uint16_t(bits));
    return Raw(m);
}

uint8_t Reader::U8() {
    if (!ok_ || end_ - p_ < 1) { ok_ = false; return 0; }
    return *p_++;
}

uint16_t Reader::U16() {
    if (!ok_ || end_ - p_ < 2) { ok_ = false; return 0; }
    uint16_t v = uint16_t(p_[0] << 8 | p_[1]);
    p_ += 2;
    return v;
}

uint32_t Reader::U32() {
    if (!ok_ || end_ - p_ < 4) { ok_ = false; return 0; }
    uint32_t v = uint32_t(p_[0]) << 24 | uint32_t(p_[1]) << 16 | uint32_t(p_[2]) << 8 | p_[3];
    p_ += 4;
    return v;
}

uint64_t Reader::U64() {
    uint64_t hi = U32();
    return hi << 32 | U32();
}

std::string_view Reader::RawView(size_t n) {
    if (!ok_ || size_t(end_ - p_) < n) { ok_ = false; return {}; }
    std::string_view v(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return v;
}

Bytes Reader::Raw(size_t n) {
    std::string_view v = RawView(n);
    return Bytes(v.begin(), v.end());
}

std::string_view Reader::StringView() {
    uint32_t n = U32();
    return RawView(n);
}

Bytes Reader::String() {
    std::string_view v = StringView();
    return Bytes(v.begin(), v.end());
}

Bytes Reader::Mpint() {
    Bytes m = String();
    if (!m.empty() && (m[0] & 0x80)) { ok_ = false; return {}; }
    return Trimmed(m);
}

Bytes Reader::Mpint1() {
    unsigned bits = U16();
    return Trimmed(Raw((bits + 7) / 8));
}

std::vector<std::string> SplitNameList(std::string_view list) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= list.size() && !list.empty()) {
        size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        if (comma > start) out.emplace_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

std::string JoinNameList(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += ',';
        out += n;
    }
    return out;
}

bool NameListHas(std::string_view list, std::string_view name) {
    for (const auto& n : SplitNameList(list))
        if (n == name) return true;
    return false;
}

std::string HexLower(const uint8_t* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

}  // namespace qw::ssh
