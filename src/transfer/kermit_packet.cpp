#include "transfer/kermit_packet.h"

namespace qw::transfer::kermit {

uint16_t Crc(std::string_view bytes, uint16_t crc) {
    for (const char ch : bytes) {
        crc ^= uint8_t(ch);
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
    }
    return crc;
}

std::string BlockCheck(int type, std::string_view covered) {
    if (type == 3) {
        const uint16_t crc = Crc(covered);
        return {char(ToChar((crc >> 12) & 0x0F)), char(ToChar((crc >> 6) & 0x3F)), char(ToChar(crc & 0x3F))};
    }
    unsigned s = 0;
    for (const char ch : covered) s += uint8_t(ch);
    if (type == 2) {
        s &= 0xFFF;
        return {char(ToChar(int((s >> 6) & 0x3F))), char(ToChar(int(s & 0x3F)))};
    }
    return {char(ToChar(int((s + ((s & 0xC0) >> 6)) & 0x3F)))};
}

std::string BuildPacket(char type, int seq, std::string_view data, int checkType, uint8_t eol) {
    std::string p;
    p.reserve(data.size() + 12);
    p += char(kMark);
    const std::size_t len = data.size() + 2 + std::size_t(checkType);
    if (len <= 94) {
        p += char(ToChar(int(len)));
        p += char(ToChar(seq & 63));
        p += type;
    } else {
        const std::size_t n = len - 2;
        p += char(ToChar(0));
        p += char(ToChar(seq & 63));
        p += type;
        p += char(ToChar(int(n / 95)));
        p += char(ToChar(int(n % 95)));
        p += BlockCheck(1, std::string_view(p).substr(1));
    }
    p += data;
    p += BlockCheck(checkType, std::string_view(p).substr(1));
    p += char(eol);
    return p;
}

void PacketReader::Start() {
    state_ = kLen;
    packet_ = Packet{};
    covered_.clear();
    check_.clear();
}

PacketReader::Result PacketReader::HeaderDone(int checkType) {
    checkType_ = checkType >= 1 && checkType <= 3 ? checkType : 1;
    const int n = len_ - 2 - checkType_;
    if (n < 0 || std::size_t(n) > kMaxPacketData) return state_ = kHunt, kBad;
    dataLen_ = std::size_t(n);
    state_ = n == 0 ? kCheck : kData;
    return kMore;
}

PacketReader::Result PacketReader::Finish() {
    state_ = kHunt;
    return check_ == BlockCheck(checkType_, covered_) ? kPacket : kBad;
}

std::string BuildInit(const InitFields& f, bool padcAsCtl) {
    std::string d;
    d += char(ToChar(f.maxl));
    d += char(ToChar(f.time));
    d += char(ToChar(f.npad));
    d += char(padcAsCtl ? Ctl(f.padc) : ToChar(f.padc));
    d += char(ToChar(f.eol));
    d += char(f.qctl);
    d += char(f.qbin);
    d += char(f.chkt);
    d += char(f.rept);
    d += char(ToChar(f.capas));
    d += char(ToChar(f.window & 31));
    d += char(ToChar(f.longLength / 95));
    d += char(ToChar(f.longLength % 95));
    return d;
}

InitFields ParseInit(std::string_view d, const InitFields& defaults) {
    InitFields f = defaults;
    auto at = [&](std::size_t i) { return uint8_t(d[i]); };
    const std::size_t n = d.size();
    if (n > 0) f.maxl = UnChar(at(0));
    if (n > 1) f.time = UnChar(at(1));
    if (n > 2) f.npad = UnChar(at(2));
    if (n > 3) f.padc = Ctl(at(3));
    if (n > 4) f.eol = uint8_t(UnChar(at(4)) & 31);
    if (n > 5) f.qctl = at(5);
    if (n > 6) f.qbin = at(6);
    if (n > 7) f.chkt = at(7);
    if (n > 8) f.rept = at(8);
    // CAPAS may run over several characters: each with its low bit set
    // says another follows. WINDO and MAXLX come after the last.
    std::size_t i = 9;
    if (n > i) {
        f.capas = UnChar(at(i)) & 0x3F;
        while (i < n && (UnChar(at(i)) & 1)) ++i;
        ++i;
    }
    if (n > i) f.window = UnChar(at(i)) & 31;
    if (n > i + 2) f.longLength = UnChar(at(i + 1)) * 95 + UnChar(at(i + 2));
    f.fieldCount = int(n);
    if (f.maxl < 10) f.maxl = 80;  // 0 (or nonsense) means the default
    return f;
}

namespace {

// One byte in its encoded form (no repeat count).
void EncodeByte(const Encoding& e, uint8_t b, std::string& out) {
    if (e.qbin && (b & 0x80)) {
        out += char(e.qbin);
        b &= 0x7F;
    }
    // Without 8th-bit prefixing the C1 bytes go as they are; 255 is
    // prefixed like 127, as a line that takes it for a command needs.
    const uint8_t low = b & 0x7F;
    if (b < 32 || b == 127 || b == 255) {
        out += char(e.qctl);
        out += char(Ctl(b));
        return;
    }
    if (low == e.qctl || (e.qbin && low == e.qbin) || (e.rept && low == e.rept)) out += char(e.qctl);
    out += char(b);
}

}  // namespace

std::size_t Encode(const Encoding& e, std::string_view data, std::size_t room, std::string& out) {
    std::size_t i = 0;
    std::string unit;
    while (i < data.size()) {
        const uint8_t b = uint8_t(data[i]);
        std::size_t run = 1;
        if (e.rept) {
            while (i + run < data.size() && run < std::size_t(e.repeatMax) && uint8_t(data[i + run]) == b) ++run;
            if (run < std::size_t(e.repeatMin)) run = 1;
        }
        unit.clear();
        if (run > 1) {
            unit += char(e.rept);
            unit += char(ToChar(int(run)));
        }
        EncodeByte(e, b, unit);
        if (out.size() + unit.size() > room) break;
        out += unit;
        i += run;
    }
    return i;
}

std::string EncodeAll(const Encoding& e, std::string_view data) {
    std::string out;
    Encode(e, data, std::string::npos, out);
    return out;
}

std::string Decode(const Encoding& e, std::string_view f) {
    std::string out;
    std::size_t i = 0;
    while (i < f.size()) {
        uint8_t c = uint8_t(f[i++]);
        int count = 1;
        if (e.rept && c == e.rept) {
            if (i + 1 >= f.size()) break;  // the count and the byte
            count = UnChar(uint8_t(f[i++]));
            c = uint8_t(f[i++]);
        }
        uint8_t high = 0;
        if (e.qbin && c == e.qbin) {
            if (i >= f.size()) break;
            high = 0x80;
            c = uint8_t(f[i++]);
        }
        if (c == e.qctl) {
            if (i >= f.size()) break;
            c = uint8_t(f[i++]);
            const uint8_t low = c & 0x7F;
            if (low >= 0x3F && low <= 0x5F) c = Ctl(c);
        }
        c |= high;
        if (count > 0) out.append(std::size_t(count), char(c));
    }
    return out;
}

}  // namespace qw::transfer::kermit
