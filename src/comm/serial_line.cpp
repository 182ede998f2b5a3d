#include "comm/serial_line.h"

#include <algorithm>
#include <charconv>

#include "text/case.h"

namespace qw::comm {

using platform::Parity;
using platform::SerialLine;
using platform::StopBits;
using text::AsciiUpper;

namespace {

struct Hundreds {
    uint16_t stored;
    uint32_t rate;
};
constexpr Hundreds kHundreds[] = {{1152, 115200}, {1280, 128000}, {2560, 256000}};

std::optional<uint32_t> Number(std::string_view s) {
    uint32_t v = 0;
    if (s.empty() || s.size() > 9) return std::nullopt;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        size_t at = s.find(sep);
        parts.push_back(Trim(s.substr(0, at)));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

std::optional<Parity> ParityOfLetter(std::string_view s) {
    if (s.size() != 1) return std::nullopt;
    switch (text::AsciiUpper(s[0])) {
    case 'N': return Parity::kNone;
    case 'O': return Parity::kOdd;
    case 'E': return Parity::kEven;
    case 'M': return Parity::kMark;
    case 'S': return Parity::kSpace;
    default: return std::nullopt;
    }
}

char LetterOf(Parity p) {
    static constexpr char kLetters[] = {'N', 'O', 'E', 'M', 'S'};
    return kLetters[size_t(p)];
}

std::optional<uint8_t> DataBits(std::string_view s) {
    auto n = Number(s);
    if (!n || *n < 5 || *n > 8) return std::nullopt;
    return uint8_t(*n);
}

std::optional<StopBits> StopBitsOf(std::string_view s) {
    if (s == "1") return StopBits::kOne;
    if (s == "1.5") return StopBits::kOneAndHalf;
    if (s == "2") return StopBits::kTwo;
    return std::nullopt;
}

std::optional<uint32_t> Baud(std::string_view s) {
    auto n = Number(s);
    if (!n || *n < 50 || *n > 4000000) return std::nullopt;
    return *n;
}

// "9600,n,8,1[,x|p]": empty parts keep what `line` has.
std::optional<SerialLine> CommaMode(std::string_view mode, SerialLine line) {
    auto parts = Split(mode, ',');
    if (parts.size() > 5) return std::nullopt;
    if (!parts[0].empty()) {
        // Two-digit rates are the old short forms ("96" for 9600).
        auto b = Number(parts[0]);
        if (b && (*b == 11 || *b == 15 || *b == 30 || *b == 60 || *b == 12 || *b == 24 || *b == 48 || *b == 96 ||
                  *b == 19))
            b = *b == 11 ? 110 : *b == 15 ? 150 : *b == 19 ? 19200 : *b * 100;
        else b = Baud(parts[0]);
        if (!b) return std::nullopt;
        line.baud = *b;
    }
    if (parts.size() > 1 && !parts[1].empty()) {
        auto p = ParityOfLetter(parts[1]);
        if (!p) return std::nullopt;
        line.parity = *p;
    }
    if (parts.size() > 2 && !parts[2].empty()) {
        auto d = DataBits(parts[2]);
        if (!d) return std::nullopt;
        line.dataBits = *d;
    }
    if (parts.size() > 3 && !parts[3].empty()) {
        auto s = StopBitsOf(parts[3]);
        if (!s) return std::nullopt;
        line.stopBits = *s;
    }
    if (parts.size() > 4) {
        std::string f = AsciiUpper(parts[4]);
        line.rtsCts = f == "P";
        line.xonXoffIn = line.xonXoffOut = f == "X";
        if (f != "P" && f != "X" && !f.empty()) return std::nullopt;
    }
    return line;
}

std::optional<bool> OnOff(std::string_view v) {
    std::string u = AsciiUpper(v);
    if (u == "ON") return true;
    if (u == "OFF") return false;
    return std::nullopt;
}

// "baud=9600 parity=n data=8 stop=1 xon=on octs=on dtr=on".
std::optional<SerialLine> KeyedMode(std::string_view mode, SerialLine line) {
    for (std::string_view word : Split(mode, ' ')) {
        if (word.empty()) continue;
        size_t eq = word.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        std::string key = AsciiUpper(word.substr(0, eq));
        std::string_view value = word.substr(eq + 1);
        bool ok = true;
        if (key == "BAUD") {
            auto b = Baud(value);
            if ((ok = b.has_value())) line.baud = *b;
        } else if (key == "PARITY") {
            auto p = ParityOfLetter(value);
            if ((ok = p.has_value())) line.parity = *p;
        } else if (key == "DATA") {
            auto d = DataBits(value);
            if ((ok = d.has_value())) line.dataBits = *d;
        } else if (key == "STOP") {
            auto s = StopBitsOf(value);
            if ((ok = s.has_value())) line.stopBits = *s;
        } else if (key == "XON") {
            auto o = OnOff(value);
            if ((ok = o.has_value())) line.xonXoffIn = line.xonXoffOut = *o;
        } else if (key == "OCTS" || key == "RTS") {
            // The system's handshake is both ways at once.
            auto o = OnOff(value);
            if (key == "RTS" && AsciiUpper(value) == "HS") o = true;
            if ((ok = o.has_value())) line.rtsCts = *o;
        } else if (key == "DTR") {
            auto o = OnOff(value);
            if ((ok = o.has_value())) line.dtr = *o;
        } else if (key != "TO" && key != "ODSR" && key != "IDSR") {
            ok = false;
        }
        if (!ok) return std::nullopt;
    }
    return line;
}

// The DCB flag bits the AUX record keeps.
constexpr uint32_t kDcbOutxCts = 0x0004;
constexpr uint32_t kDcbDtrControl = 0x0030;
constexpr uint32_t kDcbDtrEnable = 0x0010;
constexpr uint32_t kDcbOutX = 0x0100;
constexpr uint32_t kDcbInX = 0x0200;
constexpr uint32_t kDcbRtsHandshake = 0x2000;
constexpr uint32_t kDcbBinary = 0x0001;

}  // namespace

uint32_t ExpandBaud(uint16_t stored) {
    for (auto h : kHundreds)
        if (h.stored == stored) return h.rate;
    return stored;
}

uint16_t StoredBaud(uint32_t rate) {
    for (auto h : kHundreds)
        if (h.rate == rate) return h.stored;
    // Any other rate that does not fit is kept in hundreds as well, so it
    // at least reads back near what the driver took.
    return rate > 0xFFFF ? uint16_t(std::min<uint32_t>(rate / 100, 0xFFFF)) : uint16_t(rate);
}

std::optional<SerialLine> HostLine(char parity, unsigned dataBits, unsigned stopBits, uint16_t baud) {
    SerialLine l;
    l.baud = ExpandBaud(baud);
    l.dataBits = uint8_t(std::clamp(dataBits, 5u, 8u));
    switch (text::AsciiUpper(parity)) {
    case 'E': l.parity = Parity::kEven; break;
    case 'O': l.parity = Parity::kOdd; break;
    case 'M': l.parity = Parity::kMark; break;
    case 'S': l.parity = Parity::kSpace; break;
    default: l.parity = Parity::kNone; break;
    }
    if (stopBits == 3) return std::nullopt;
    l.stopBits = stopBits == 2 ? StopBits::kTwo : StopBits::kOne;
    l.rtsCts = true;
    l.xonXoffIn = true;
    l.xonXoffOut = false;
    l.dtr = true;
    return l;
}

std::optional<SerialLine> HostLineOfRecord(const settings::Record& r) {
    using namespace settings;
    return HostLine(Get(r, kParity), Get(r, kDataBits), Get(r, kStopBits), Get(r, kBaud));
}

std::string ComPortName(unsigned n) { return "COM" + std::to_string(n); }

PortMap ParsePortMap(std::string_view text, std::vector<std::string>* bad) {
    PortMap map;
    for (std::string_view line : Split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line.front() == '#') continue;
        size_t eq = line.find('=');
        std::string name = eq == std::string_view::npos ? std::string() : AsciiUpper(Trim(line.substr(0, eq)));
        std::string_view path = eq == std::string_view::npos ? std::string_view() : Trim(line.substr(eq + 1));
        if (name.empty() || path.empty() || path.front() != '/') {
            if (bad) bad->emplace_back(line);
            continue;
        }
        map.entries.emplace_back(name, std::string(path));
    }
    return map;
}

std::string DevicePath(const std::string& name, const PortMap& map) {
    if (!name.empty() && name.front() == '/') return name;
    const std::string up = AsciiUpper(name);
    for (const auto& [n, path] : map.entries)
        if (n == up) return path;
    if (up.size() < 4 || up.compare(0, 3, "COM") != 0) return {};
    auto n = Number(std::string_view(up).substr(3));
    if (!n || *n == 0 || *n > 256) return {};
    return "/dev/ttyS" + std::to_string(*n - 1);
}

bool AuxIsComPort(std::string_view name) {
    name = name.substr(0, name.find(':'));
    return name.size() == 4 && text::AsciiUpper(name.substr(0, 3)) == "COM" && name[3] >= '1' && name[3] <= '9';
}

std::optional<SerialLine> ParseModeString(std::string_view mode, SerialLine base) {
    mode = Trim(mode);
    if (mode.find('=') != std::string_view::npos) return KeyedMode(mode, base);
    return CommaMode(mode, base);
}

SerialTarget ParseSerialTarget(std::string_view text) {
    SerialTarget t;
    t.device = std::string(text);
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return t;
    auto parts = Split(text.substr(colon + 1), ',');
    if (parts.size() > 4) return t;
    SerialTarget s;
    s.device = std::string(text.substr(0, colon));
    if (!parts[0].empty() && !(s.baud = Baud(parts[0]))) return t;
    if (parts.size() > 1 && !parts[1].empty() && !(s.dataBits = DataBits(parts[1]))) return t;
    if (parts.size() > 2 && !parts[2].empty()) {
        auto p = ParityOfLetter(parts[2]);
        if (!p) return t;
        s.parity = LetterOf(*p);
    }
    if (parts.size() > 3 && !parts[3].empty()) {
        if (parts[3] != "1" && parts[3] != "2") return t;
        s.stopBits = uint8_t(parts[3][0] - '0');
    }
    return s;
}

void StoreSerialTarget(const SerialTarget& t, settings::Record& r) {
    using namespace settings;
    Set(r, kHostName, t.device);
    if (t.baud) Set(r, kBaud, StoredBaud(*t.baud));
    if (t.dataBits) Set(r, kDataBits, uint16_t(*t.dataBits));
    if (t.parity) Set(r, kParity, *t.parity);
    if (t.stopBits) Set(r, kStopBits, uint16_t(*t.stopBits));
}

SerialLine AuxLineOfRecord(const settings::Record& r) {
    using namespace settings;
    SerialLine l;
    l.baud = Get(r, kAuxPortSpeed);
    l.dataBits = uint8_t(std::clamp<unsigned>(Get(r, kAuxPortDataBits), 5, 8));
    const uint8_t stop = Get(r, kAuxPortStopBits);
    l.stopBits = stop == 2 ? StopBits::kTwo : stop == 1 ? StopBits::kOneAndHalf : StopBits::kOne;
    const uint8_t parity = Get(r, kAuxPortParity);
    l.parity = parity <= 4 ? Parity(parity) : Parity::kNone;
    const uint32_t flags = Get(r, kAuxPortFlags);
    l.rtsCts = (flags & (kDcbOutxCts | kDcbRtsHandshake)) != 0;
    l.xonXoffOut = (flags & kDcbOutX) != 0;
    l.xonXoffIn = (flags & kDcbInX) != 0;
    l.dtr = (flags & kDcbDtrControl) != 0;
    return l;
}

void StoreAuxLine(const SerialLine& l, settings::Record& r) {
    using namespace settings;
    Set(r, kAuxPortSpeed, l.baud);
    Set(r, kAuxPortDataBits, l.dataBits);
    Set(r, kAuxPortStopBits, uint8_t(l.stopBits == StopBits::kTwo ? 2 : l.stopBits == StopBits::kOneAndHalf ? 1 : 0));
    Set(r, kAuxPortParity, uint8_t(l.parity));
    uint32_t flags = Get(r, kAuxPortFlags);
    flags &= ~(kDcbOutxCts | kDcbRtsHandshake | kDcbOutX | kDcbInX | kDcbDtrControl);
    flags |= kDcbBinary;
    if (l.rtsCts) flags |= kDcbOutxCts | kDcbRtsHandshake;
    if (l.xonXoffOut) flags |= kDcbOutX;
    if (l.xonXoffIn) flags |= kDcbInX;
    if (l.dtr) flags |= kDcbDtrEnable;
    Set(r, kAuxPortFlags, flags);
}

PortDialogValues ReadPortDialog(const settings::Record& r) {
    using namespace settings;
    PortDialogValues v;
    v.port = Get(r, kPort);
    v.baud = ExpandBaud(Get(r, kBaud));
    const char p = text::AsciiUpper(Get(r, kParity));
    const unsigned bits = Get(r, kDataBits);
    v.framing = std::to_string(bits) + (p == 'E' || p == 'O' || p == 'M' || p == 'S' ? p : 'N');
    v.stopBits = Get(r, kStopBits) == 2 ? 2 : 1;
    return v;
}

bool StorePortDialog(const PortDialogValues& v, settings::Record& r) {
    using namespace settings;
    if (v.port < 1 || v.port > 255) return false;
    if (std::find(std::begin(kBaudChoices), std::end(kBaudChoices), v.baud) == std::end(kBaudChoices)) return false;
    if (std::find_if(std::begin(kFramingChoices), std::end(kFramingChoices),
                     [&](const char* f) { return v.framing == f; }) == std::end(kFramingChoices))
        return false;
    if (v.stopBits != 1 && v.stopBits != 2) return false;
    Set(r, kPort, uint8_t(v.port));
    Set(r, kBaud, StoredBaud(v.baud));
    Set(r, kDataBits, uint16_t(v.framing[0] - '0'));
    Set(r, kParity, v.framing[1] == 'N' ? 'N' : v.framing[1]);
    Set(r, kStopBits, uint16_t(v.stopBits));
    return true;
}

}  // namespace qw::comm
