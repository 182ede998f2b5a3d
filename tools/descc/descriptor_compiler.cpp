#include "descriptor_compiler.h"

#include <cstdio>
#include <set>
#include <span>
#include <sstream>

#include "engine/descriptor.h"
#include "engine/tokens.h"

namespace qw::descc {
namespace {

using engine::ParamType;

constexpr std::string_view kTypeNames[] = {"none", "binary", "low5", "bcd",
                                           "decimal", "csi", "fixed", "text"};

constexpr std::string_view kKeyNames[] = {
    "HOME", "UP", "DOWN", "LEFT", "RIGHT", "END", "DELETE", "PAGE_UP", "PAGE_DOWN",
    "INSERT", "BACK_TAB", "CTRL_HOME", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
    "F8", "F9", "F10"};
constexpr std::string_view kKeyEnumerators[] = {
    "Home", "Up", "Down", "Left", "Right", "End", "Delete", "PageUp", "PageDown",
    "Insert", "BackTab", "CtrlHome", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
    "F8", "F9", "F10"};

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool ParseInt(std::string_view w, int& out) {
    if (w.empty() || w.size() > 6) return false;
    size_t i = 0;
    bool neg = false;
    if (w[0] == '-') { neg = true; i = 1; }
    if (i >= w.size()) return false;
    int v = 0;
    for (; i < w.size(); ++i) {
        if (w[i] < '0' || w[i] > '9') return false;
        v = v * 10 + (w[i] - '0');
    }
    out = neg ? -v : v;
    return true;
}

bool ParseHexByte(std::string_view w, uint8_t& out) {
    if (w.size() != 2) return false;
    int v = 0;
    for (char c : w) {
        int d = (c >= '0' && c <= '9') ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v * 16 + d;
    }
    out = static_cast<uint8_t>(v);
    return true;
}

struct Context {
    const std::string& file;
    std::vector<std::string>& errors;
    void Error(int line, const std::string& msg) const {
        errors.push_back(file + ":" + std::to_string(line) + ": " + msg);
    }
};

std::string ByteName(uint8_t b) {
    if (b == 27) return "ESC";
    if (b == 32) return "SP";
    if (b == 127) return "DEL";
    if (b == 0) return "NUL";
    if (b < 32) return std::string("^") + static_cast<char>(b + 64);
    if (b > 127) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02X", b);
        return buf;
    }
    return std::string(1, static_cast<char>(b));
}

std::string PatternText(const std::vector<uint8_t>& p) {
    std::string s;
    for (uint8_t b : p) {
        if (!s.empty()) s += ' ';
        s += ByteName(b);
    }
    return s;
}

// A pattern in a generated comment: a backslash would continue the comment
// onto the next line.
std::string CommentText(const std::vector<uint8_t>& p) {
    std::string s = PatternText(p), out;
    for (char c : s) out += c == '\\' ? std::string("0x5C") : std::string(1, c);
    return out;
}

bool ParseBytes(const Context& cx, int line, std::span<const std::string_view> words,
                std::vector<uint8_t>& out) {
    bool ok = true;
    for (std::string_view w : words) {
        uint8_t b;
        if (ParsePatternByte(w, b)) {
            out.push_back(b);
        } else {
            cx.Error(line, "unknown pattern byte \"" + std::string(w) + "\"");
            ok = false;
        }
    }
    return ok;
}

// A control-sequence row: in CSI mode, ESC followed by one of the
// introducers, matched by its final byte.
bool IsControlStringRow(const Descriptor& d, const Row& r) {
    return d.csiMode == 1 && r.pattern.size() >= 3 && r.pattern[0] == 27 &&
           d.controlStrings.find(static_cast<char>(r.pattern[1])) != std::string::npos;
}

bool IsDigitsAndSeparators(const Descriptor& d, const std::vector<uint8_t>& bytes, size_t from,
                           size_t to) {
    for (size_t i = from; i < to; ++i)
        if (!((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == d.separator)) return false;
    return true;
}

bool StartsWith(const std::vector<uint8_t>& s, const std::vector<uint8_t>& prefix, size_t n) {
    if (s.size() < n || prefix.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (s[i] != prefix[i]) return false;
    return true;
}

// Does earlier row a take every sequence that row b describes?
bool Shadows(const Descriptor& d, const Row& a, const Row& b) {
    const bool aCs = IsControlStringRow(d, a), bCs = IsControlStringRow(d, b);
    if (aCs != bCs) return false;
    if (aCs) {
        // Same introducer and final byte; compare the middle (bytes 2..n-2).
        if (a.pattern[1] != b.pattern[1] || a.pattern.back() != b.pattern.back()) return false;
        const size_t aMid = a.pattern.size() - 3, bMid = b.pattern.size() - 3;
        std::vector<uint8_t> am(a.pattern.begin() + 2, a.pattern.end() - 1);
        std::vector<uint8_t> bm(b.pattern.begin() + 2, b.pattern.end() - 1);
        if (!StartsWith(bm, am, aMid)) return false;
        const auto at = static_cast<ParamType>(a.type), bt = static_cast<ParamType>(b.type);
        if (at == ParamType::Fixed) return bt == ParamType::Fixed && aMid == bMid;
        if (at == ParamType::None) return true;
        if (at == ParamType::Csi)
            return (bt == ParamType::Fixed || bt == ParamType::Csi) &&
                   IsDigitsAndSeparators(d, bm, aMid, bMid);
        return false;
    }
    const auto at = static_cast<ParamType>(a.type), bt = static_cast<ParamType>(b.type);
    if (at == ParamType::Text) {
        // a waits for its terminator after its prefix; while it waits only
        // text rows that end with another terminator are tried.
        if (!StartsWith(b.pattern, a.pattern, a.pattern.size() - 1)) return false;
        return !(bt == ParamType::Text && b.pattern.back() != a.pattern.back());
    }
    if (at == ParamType::Csi) {
        // a takes its prefix, any parameter bytes, and its final.
        const size_t q = a.pattern.size() - 1;
        if (!StartsWith(b.pattern, a.pattern, q) || b.pattern.back() != a.pattern.back()) return false;
        if (b.pattern.size() == a.pattern.size()) return true;
        return (bt == ParamType::None || bt == ParamType::Fixed || bt == ParamType::Csi) &&
               IsDigitsAndSeparators(d, b.pattern, q, b.pattern.size() - 1);
    }
    return StartsWith(b.pattern, a.pattern, a.pattern.size());
}

void CheckRow(const Context& cx, const Descriptor& d, const Row& r) {
    const auto t = static_cast<ParamType>(r.type);
    const bool cs = IsControlStringRow(d, r);
    if (r.pattern.empty() || r.pattern.size() > engine::kMaxPattern) {
        cx.Error(r.line, "pattern length " + std::to_string(r.pattern.size()) +
                             " (must be 1 to 8)");
        return;
    }
    if (r.count > engine::kMaxParams) cx.Error(r.line, "more than " + std::to_string(engine::kMaxParams) + " parameters");
    switch (t) {
    case ParamType::None:
        if (r.count != 0) cx.Error(r.line, "type none takes no parameters");
        break;
    case ParamType::Binary:
    case ParamType::Low5:
    case ParamType::Bcd:
        if (r.count == 0) cx.Error(r.line, "byte parameters need a count of at least 1");
        if (cs) cx.Error(r.line, "byte parameters in a control sequence row");
        break;
    case ParamType::Decimal:
    case ParamType::Csi:
        if (r.count == 0) cx.Error(r.line, "decimal parameters need a count of at least 1");
        if (t == ParamType::Csi && d.separator == 0)
            cx.Error(r.line, "csi parameters without a separator");
        break;
    case ParamType::Fixed:
        if (cs && r.count != 0) cx.Error(r.line, "a control sequence row cannot read bytes");
        break;
    case ParamType::Text:
        if (r.pattern.size() < 2) cx.Error(r.line, "text rows need a prefix and a terminator");
        if (r.count > 1) cx.Error(r.line, "text rows give one parameter");
        if (cs) cx.Error(r.line, "text in a control sequence row");
        break;
    }
    if (r.offset == engine::kOffsetOmitted && t != ParamType::Csi)
        cx.Error(r.line, "\"omitted\" is an offset of csi rows only");
    if (cs) {
        uint8_t fin = r.pattern.back();
        if (fin < 64 || fin > 126) cx.Error(r.line, "control sequence row without a final byte");
        for (size_t i = 2; i + 1 < r.pattern.size(); ++i)
            if (r.pattern[i] < 32 || r.pattern[i] > 63)
                cx.Error(r.line, "control sequence row with a byte outside 32-63 before its final");
    }
    if (r.pattern[0] < 32 && d.controls[r.pattern[0]] >= 0 &&
        d.controls[r.pattern[0]] != engine::kNotAControl)
        cx.Error(r.line, "row can never match: " + ByteName(r.pattern[0]) +
                             " is a single-byte control in this descriptor");
}

void CheckHeader(const Context& cx, Descriptor& d, int lastLine) {
    auto need = [&](bool ok, const char* what) {
        if (!ok) cx.Error(lastLine, std::string("missing or invalid ") + what);
    };
    need(!d.name.empty() && d.name.size() <= 10, "name (1 to 10 characters)");
    need(d.csiMode == 0 || d.csiMode == 1, "csi_mode (0 or 1)");
    need(d.csiMode != 1 || d.separator != 0, "separator (needed in CSI mode)");
    need(d.csiMode != 1 || d.controlStrings.find('[') != std::string::npos,
         "control_strings (CSI mode needs [)");
    need(d.wrapMode >= 0 && d.wrapMode <= 2, "wrap_mode (0 to 2)");
    need(d.charAttributes == 0 || d.charAttributes == 1, "char_attributes (0 or 1)");
    need(d.attrMasks.size() == 7, "attr_masks (7 hexadecimal bytes)");
    need(d.g0 >= 0 && d.g0 <= 21 && d.g1 >= 0 && d.g1 <= 21, "g0 and g1 (character-set codes 0 to 21)");
    need(d.eightBit == 0 || d.eightBit == 1, "eight_bit (0 or 1)");
    need(d.haveIdentification && d.identification.size() <= 18, "identification (up to 18 bytes)");
    need(d.tabRule >= 0 && d.tabRule <= 2, "tab_rule (0 to 2)");
    need(d.widthClear >= 0 && d.widthClear <= 2, "width_clear (0 to 2)");
    need(d.declaredRows >= 0, "sequences (the row count)");
    for (int i = 0; i < 32; ++i)
        if (d.controls[i] < 0) cx.Error(lastLine, "no control token for " + ByteName(i));
    if (d.declaredRows >= 0 && static_cast<int>(d.rows.size()) != d.declaredRows)
        cx.Error(lastLine, "sequences declares " + std::to_string(d.declaredRows) + " rows, " +
                               std::to_string(d.rows.size()) + " given");
    if (d.rows.size() > 255) cx.Error(lastLine, "more than 255 rows");
}

}  // namespace

bool ParsePatternByte(std::string_view w, uint8_t& out) {
    if (w == "ESC") { out = 27; return true; }
    if (w == "SP") { out = 32; return true; }
    if (w == "DEL") { out = 127; return true; }
    if (w == "NUL") { out = 0; return true; }
    if (w.size() == 2 && w[0] == '^' && w[1] >= '@' && w[1] <= '_') {
        out = static_cast<uint8_t>(w[1] - '@');
        return true;
    }
    if (w.size() == 4 && w[0] == '0' && w[1] == 'x') return ParseHexByte(w.substr(2), out);
    if (w.size() == 1 && w[0] > 32 && w[0] < 127) {
        out = static_cast<uint8_t>(w[0]);
        return true;
    }
    return false;
}

Descriptor CompileDescriptor(std::string_view text, const std::string& file,
                             std::vector<std::string>& errors) {
    Descriptor d;
    d.file = file;
    for (int& c : d.controls) c = -1;
    Context cx{file, errors};
    int lineNo = 0;
    bool inRows = false;
    std::set<std::string> seenKeys;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        std::string_view kw = w[0];
        auto one = [&](int& field) {
            if (w.size() != 2 || !ParseInt(w[1], field))
                cx.Error(lineNo, std::string(kw) + " needs one number");
        };
        if (inRows) {
            Row r;
            r.line = lineNo;
            r.tokenName = std::string(kw);
            const engine::TokenInfo* tok = engine::FindToken(kw);
            if (!tok) {
                cx.Error(lineNo, "unknown token " + r.tokenName);
            } else {
                r.token = tok->number;
            }
            if (w.size() < 5) {
                cx.Error(lineNo, "row needs TOKEN TYPE COUNT OFFSET PATTERN");
                d.rows.push_back(r);
                continue;
            }
            int type = -1;
            for (int i = 0; i < 8; ++i)
                if (w[1] == kTypeNames[i]) type = i;
            if (type < 0) cx.Error(lineNo, "unknown parameter type \"" + std::string(w[1]) + "\"");
            r.type = static_cast<uint8_t>(type < 0 ? 0 : type);
            int count = 0, offset = 0;
            if (!ParseInt(w[2], count) || count < 0 || count > 255)
                cx.Error(lineNo, "bad parameter count \"" + std::string(w[2]) + "\"");
            r.count = static_cast<uint8_t>(count < 0 || count > 255 ? 0 : count);
            if (w[3] == "omitted") {
                offset = engine::kOffsetOmitted;
            } else if (!ParseInt(w[3], offset) || offset < -128 || offset > 126) {
                cx.Error(lineNo, "bad offset \"" + std::string(w[3]) + "\"");
                offset = 0;
            }
            r.offset = static_cast<int8_t>(offset);
            ParseBytes(cx, lineNo, std::span(w).subspan(4), r.pattern);
            d.rows.push_back(r);
            continue;
        }
        if (kw == "name") {
            if (w.size() != 2) cx.Error(lineNo, "name needs one word");
            else d.name = std::string(w[1]);
        } else if (kw == "csi_mode") {
            one(d.csiMode);
        } else if (kw == "separator") {
            if (w.size() != 2 || w[1].size() != 1) cx.Error(lineNo, "separator needs one character");
            else d.separator = w[1][0];
        } else if (kw == "control_strings") {
            for (size_t i = 1; i < w.size(); ++i) {
                if (w[i].size() != 1) cx.Error(lineNo, "control_strings takes single characters");
                else d.controlStrings += w[i][0];
            }
        } else if (kw == "wrap_mode") {
            one(d.wrapMode);
        } else if (kw == "char_attributes") {
            one(d.charAttributes);
        } else if (kw == "attr_masks") {
            for (size_t i = 1; i < w.size(); ++i) {
                uint8_t b;
                if (!ParseHexByte(w[i], b)) cx.Error(lineNo, "attr_masks takes hexadecimal bytes");
                else d.attrMasks.push_back(b);
            }
        } else if (kw == "g0") {
            one(d.g0);
        } else if (kw == "g1") {
            one(d.g1);
        } else if (kw == "eight_bit") {
            one(d.eightBit);
        } else if (kw == "identification") {
            d.haveIdentification = true;
            ParseBytes(cx, lineNo, std::span(w).subspan(1), d.identification);
        } else if (kw == "tab_rule") {
            one(d.tabRule);
        } else if (kw == "width_clear") {
            one(d.widthClear);
        } else if (kw == "control") {
            uint8_t b;
            if (w.size() != 3 || !ParsePatternByte(w[1], b) || b >= 32) {
                cx.Error(lineNo, "control needs a C0 byte and a token");
                continue;
            }
            if (d.controls[b] >= 0) cx.Error(lineNo, "control " + ByteName(b) + " given twice");
            if (w[2] == "SEQUENCE") {
                d.controls[b] = engine::kNotAControl;
            } else if (const engine::TokenInfo* tok = engine::FindToken(w[2])) {
                d.controls[b] = tok->number;
            } else {
                cx.Error(lineNo, "unknown token " + std::string(w[2]));
                d.controls[b] = engine::kNotAControl;
            }
        } else if (kw == "key") {
            if (w.size() < 3) {
                cx.Error(lineNo, "key needs a name and bytes");
                continue;
            }
            Key k;
            for (size_t i = 0; i < std::size(kKeyNames); ++i)
                if (w[1] == kKeyNames[i]) k.name = std::string(kKeyEnumerators[i]);
            if (k.name.empty()) cx.Error(lineNo, "unknown key " + std::string(w[1]));
            if (!seenKeys.insert(std::string(w[1])).second)
                cx.Error(lineNo, "key " + std::string(w[1]) + " given twice");
            ParseBytes(cx, lineNo, std::span(w).subspan(2), k.bytes);
            if (k.bytes.size() > engine::kMaxPattern) cx.Error(lineNo, "key sequence longer than 8 bytes");
            d.keys.push_back(k);
        } else if (kw == "sequences") {
            one(d.declaredRows);
            inRows = true;
        } else {
            cx.Error(lineNo, "unknown item " + std::string(kw));
        }
    }
    CheckHeader(cx, d, lineNo);
    for (size_t i = 0; i < d.rows.size(); ++i) {
        const Row& r = d.rows[i];
        CheckRow(cx, d, r);
        if (r.pattern.empty() || r.pattern.size() > engine::kMaxPattern) continue;
        for (size_t j = 0; j < i; ++j) {
            const Row& a = d.rows[j];
            if (a.pattern.empty() || a.pattern.size() > engine::kMaxPattern) continue;
            if (Shadows(d, a, r)) {
                cx.Error(r.line, "row " + PatternText(r.pattern) + " can never match: row " +
                                     PatternText(a.pattern) + " (line " +
                                     std::to_string(a.line) + ") takes it first");
                break;
            }
        }
    }
    return d;
}

std::string EmitTables(const std::vector<Descriptor>& descriptors) {
    std::ostringstream o;
    auto bytes = [&](const std::vector<uint8_t>& v) {
        o << '{';
        for (size_t i = 0; i < v.size(); ++i) o << (i ? "," : "") << int(v[i]);
        o << '}';
    };
    auto str = [&](const std::vector<uint8_t>& v) {
        o << "std::string_view(\"";
        for (uint8_t b : v) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", b);
            o << buf;
        }
        o << "\", " << v.size() << ")";
    };
    o << "// Generated by descc from engine/descriptors/*.desc: edit those files.\n"
         "#include \"engine/descriptor.h\"\n\nnamespace qw::engine {\nnamespace {\n\n";
    for (size_t n = 0; n < descriptors.size(); ++n) {
        const Descriptor& d = descriptors[n];
        o << "// " << d.file << "\nconstexpr SequenceEntry kRows" << n << "[] = {\n";
        for (const Row& r : d.rows) {
            o << "    {" << r.token << ", " << r.pattern.size() << ", ";
            bytes(r.pattern);
            o << ", ParamType(" << int(r.type) << "), " << int(r.count) << ", " << int(r.offset)
              << "},  // " << r.tokenName << " " << CommentText(r.pattern) << "\n";
        }
        if (d.rows.empty()) o << "    {0, 0, {}, ParamType(0), 0, 0},\n";
        o << "};\nconstexpr KeyDefault kKeys" << n << "[] = {\n";
        for (const Key& k : d.keys) {
            o << "    {DefaultKey::" << k.name << ", " << k.bytes.size() << ", ";
            bytes(k.bytes);
            o << "},\n";
        }
        if (d.keys.empty()) o << "    {DefaultKey::Home, 0, {}},\n";
        o << "};\nconstexpr TerminalDescriptor kDescriptor" << n << " = {\n    \"" << d.name
          << "\", " << d.csiMode << ", " << int(d.separator) << ", \"" << d.controlStrings << "\", "
          << d.wrapMode << ", " << d.charAttributes << ", ";
        bytes(d.attrMasks);
        o << ", " << d.g0 << ", " << d.g1 << ", " << d.eightBit << ", ";
        str(d.identification);
        o << ", " << d.tabRule << ", " << d.widthClear << ",\n    {";
        for (int i = 0; i < 32; ++i) o << (i ? "," : "") << d.controls[i];
        o << "},\n    std::span<const KeyDefault>(kKeys" << n << ", " << d.keys.size()
          << "),\n    std::span<const SequenceEntry>(kRows" << n << ", " << d.rows.size()
          << ")};\n\n";
    }
    o << "constexpr const TerminalDescriptor* kAll[] = {";
    for (size_t n = 0; n < descriptors.size(); ++n) o << (n ? ", " : "") << "&kDescriptor" << n;
    if (descriptors.empty()) o << "nullptr";
    o << "};\n\n}  // namespace\n\n"
         "std::span<const TerminalDescriptor* const> AllDescriptors() {\n"
         "    return std::span<const TerminalDescriptor* const>(kAll, "
      << descriptors.size()
      << ");\n}\n\n"
         "const TerminalDescriptor* FindDescriptor(std::string_view name) {\n"
         "    for (const TerminalDescriptor* d : AllDescriptors())\n"
         "        if (d->name == name) return d;\n"
         "    return nullptr;\n}\n\n}  // namespace qw::engine\n";
    return o.str();
}

}  // namespace qw::descc
