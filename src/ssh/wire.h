#pragma once
// SSH wire encodings (RFC 4251 section 5, and the SSH-1 integer form).
// The reader never reads past its end: a short or lying field makes it
// fail, and every later read fails too, so callers check `ok()` once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qw::ssh {

using Bytes = std::vector<uint8_t>;

inline std::string_view AsText(const Bytes& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}
inline Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Overwrites a secret with zeros before its memory goes back.
void Wipe(Bytes& b);
void Wipe(std::string& s);

// Strips leading zero bytes of an unsigned big-endian magnitude.
Bytes Trimmed(const Bytes& magnitude);

class Writer {
public:
    Bytes buf;
    Writer& U8(uint8_t v) { buf.push_back(v); return *this; }
    Writer& Bool(bool v) { return U8(v ? 1 : 0); }
    Writer& U16(uint16_t v);
    Writer& U32(uint32_t v);
    Writer& U64(uint64_t v);
    Writer& Raw(const uint8_t* p, size_t n) { buf.insert(buf.end(), p, p + n); return *this; }
    Writer& Raw(const Bytes& b) { return Raw(b.data(), b.size()); }
    Writer& String(const uint8_t* p, size_t n) { U32(uint32_t(n)); return Raw(p, n); }
    Writer& String(const Bytes& b) { return String(b.data(), b.size()); }
    Writer& String(std::string_view s) { return String(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
    Writer& String(const char* s) { return String(std::string_view(s)); }
    // An unsigned magnitude as an SSH-2 mpint (a zero byte added when the
    // top bit is set, so it stays positive).
    Writer& Mpint(const Bytes& magnitude);
    // An unsigned magnitude as an SSH-1 integer: 16-bit bit count, bytes.
    Writer& Mpint1(const Bytes& magnitude);
};

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
    explicit Reader(const Bytes& b) : Reader(b.data(), b.size()) {}
    explicit Reader(std::string_view s) : Reader(reinterpret_cast<const uint8_t*>(s.data()), s.size()) {}

    bool ok() const { return ok_; }
    size_t Remaining() const { return ok_ ? size_t(end_ - p_) : 0; }
    bool AtEnd() const { return ok_ && p_ == end_; }
    const uint8_t* Pos() const { return p_; }

    uint8_t U8();
    bool Bool() { return U8() != 0; }
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    Bytes Raw(size_t n);
    std::string_view RawView(size_t n);
    Bytes String();
    std::string_view StringView();
    // An SSH-2 mpint as an unsigned magnitude; negative values fail.
    Bytes Mpint();
    // An SSH-1 integer (16-bit bit count, then the bytes).
    Bytes Mpint1();
    void Fail() { ok_ = false; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};

// Comma-separated name lists.
std::vector<std::string> SplitNameList(std::string_view list);
std::string JoinNameList(const std::vector<std::string>& names);
bool NameListHas(std::string_view list, std::string_view name);

std::string HexLower(const uint8_t* p, size_t n);
inline std::string HexLower(const Bytes& b) { return HexLower(b.data(), b.size()); }

}  // namespace qw::ssh
