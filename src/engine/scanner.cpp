#include "engine/scanner.h"

#include <algorithm>
#include <cstring>

#include "engine/charsets.h"
#include "engine/tokens.h"

namespace qw::engine {
namespace {

constexpr uint8_t ESC = 27;

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

int SaturatingDigit(int value, uint8_t digit) {
    value = value * 10 + (digit - '0');
    return value > kMaxDecimal ? kMaxDecimal : value;
}

// Copies the parameter bytes with the leading zeros of every number removed
// (one digit kept), so that ESC [ 0 0 1 h is the sequence ESC [ 1 h.
int NormalizeMiddle(const uint8_t* src, int n, uint8_t* dst) {
    int out = 0;
    for (int i = 0; i < n;) {
        if (IsDigit(src[i])) {
            int j = i;
            while (j + 1 < n && src[j] == '0' && IsDigit(src[j + 1])) ++j;
            while (j < n && IsDigit(src[j])) dst[out++] = src[j++];
            i = j;
        } else {
            dst[out++] = src[i++];
        }
    }
    return out;
}

int DefaultOf(const SequenceEntry& e) {
    return e.offset == kOffsetOmitted ? kOmitted : e.offset;
}

// Separated decimal parameters, then intermediate bytes (32-47). Any other
// byte (a private marker in the wrong place) means the row does not match.
bool ParseSeparated(const SequenceEntry& e, char separator, const uint8_t* s, int n,
                    ScanMatch& out) {
    const int def = DefaultOf(e);
    const int count = std::min<int>(e.count, kMaxParams);
    const uint8_t sep = static_cast<uint8_t>(separator);
    int* params = out.params;
    for (int k = 0; k < kMaxParams; ++k) params[k] = k < count ? def : 0;
    int cur = -1, idx = 0, i = 0;
    uint16_t subParams = 0;
    auto store = [&] {
        if (idx < count) params[idx] = cur < 0 ? def : cur;
        ++idx;
        cur = -1;
    };
    for (; i < n; ++i) {
        uint8_t c = s[i];
        if (IsDigit(c)) {
            cur = SaturatingDigit(cur < 0 ? 0 : cur, c);
        } else if (c == sep || c == ':') {
            store();
            if (c == ':' && idx < kMaxParams) subParams |= uint16_t(1u << idx);
        } else if (c >= 0x20 && c <= 0x2F) {
            break;
        } else {
            return false;
        }
    }
    store();
    out.given = static_cast<uint8_t>(std::min(idx, 255));
    out.subParams = subParams;
    out.intermediate = 0;
    for (; i < n; ++i) {
        if (s[i] < 0x20 || s[i] > 0x2F) return false;
        if (!out.intermediate) out.intermediate = s[i];
    }
    return true;
}

// The tokens whose parameter is an attribute byte of the terminal's own:
// converted through the descriptor's masks, or bit by bit.
bool TakesMaskedAttribute(uint16_t token) {
    return token >= uint16_t(Token::FIELD_ATTRIBUTE) && token <= uint16_t(Token::PROTECT_FIELD_BITS);
}
bool HasAttributeParameter(uint16_t token) {
    return TakesMaskedAttribute(token) || token == uint16_t(Token::ATTRIBUTE_BITS);
}

void ConvertAttributes(const TerminalDescriptor& d, ScanMatch& m) {
    if (TakesMaskedAttribute(m.token)) {
        int b = m.params[0], r = 0;
        for (int j = 0; j < 7; ++j)
            if (b & d.attrMasks[j]) r |= 1 << j;
        m.params[0] = r;
    } else if (m.token == uint16_t(Token::ATTRIBUTE_BITS)) {
        int b = m.params[0];
        m.params[0] = ((b & 1) ? 1 : 0) | ((b & 2) ? 2 : 0) | ((b & 16) ? 4 : 0) |
                      ((b & 32) ? 8 : 0) | ((b & 4) ? 16 : 0);
    }
}

ScanStatus MatchControlString(const ScannerTables& t, const uint8_t* buf, int len,
                              ScanMatch& out) {
    const TerminalDescriptor& d = *t.descriptor;
    if (len == 2) return ScanStatus::NeedMore;
    const uint8_t fin = buf[len - 1];
    if (fin >= 32 && fin <= 63) return ScanStatus::NeedMore;
    if (fin < 64 || fin > 126) return ScanStatus::NoMatch;
    uint8_t head;
    if (buf[1] == '[') {
        if (!IsCsiFinal(t, fin)) return ScanStatus::NoMatch;
        head = t.csiHead[fin];
    } else {
        head = t.escHead[buf[1]];
    }
    // Leading zeros are rare: compare the bytes as they are unless one is there.
    uint8_t midCopy[kSequenceBufferSize];
    const uint8_t* mid = buf + 2;
    int midLen = len - 3;
    for (int k = 0; k < midLen; ++k) {
        if (buf[2 + k] == '0' && (k == 0 || !IsDigit(buf[1 + k])) && k + 1 < midLen && IsDigit(buf[3 + k])) {
            midLen = NormalizeMiddle(buf + 2, len - 3, midCopy);
            mid = midCopy;
            break;
        }
    }
    for (uint8_t i = head; i != ScannerTables::kEnd; i = t.next[i]) {
        const SequenceEntry& e = d.sequences[i];
        if (e.pattern[e.length - 1] != fin || e.pattern[1] != buf[1]) continue;
        const int pm = e.length - 3;
        if (midLen < pm) continue;
        int k = 0;
        while (k < pm && mid[k] == e.pattern[2 + k]) ++k;
        if (k < pm) continue;
        // The match is built in place: `out` was cleared by Scan, and a row
        // that fails below leaves only fields the next row overwrites.
        if (e.type == ParamType::Fixed && midLen != pm) continue;
        if (e.type != ParamType::Fixed && e.type != ParamType::None && e.type != ParamType::Csi) continue;
        if (e.type == ParamType::Csi) {
            if (!ParseSeparated(e, d.separator, mid + pm, midLen - pm, out)) continue;
        } else {
            out = ScanMatch();  // an earlier row may have read parameters
        }
        out.token = e.token;
        out.row = i;
        out.consumed = static_cast<uint8_t>(len);
        return ScanStatus::Match;
    }
    return ScanStatus::NoMatch;
}

enum class RowResult { Fail, NeedMore, Match };

bool Agrees(const uint8_t* buf, int len, const uint8_t* pattern, int n) {
    return std::memcmp(buf, pattern, std::min(len, n)) == 0;
}

RowResult MatchRow(const TerminalDescriptor& d, const SequenceEntry& e, const uint8_t* buf,
                   int len, ScanMatch& m) {
    const int p = e.length;
    switch (e.type) {
    case ParamType::Text: {
        const int q = p - 1;
        if (!Agrees(buf, len, e.pattern, q)) return RowResult::Fail;
        if (len <= q) return RowResult::NeedMore;
        const uint8_t term = e.pattern[q];
        m.params[0] = p;  // 1-based position of the text
        m.textStart = q;
        if (buf[len - 1] == term) {
            m.textLength = len - 1 - q;
        } else if (term == 7 && len >= q + 2 && buf[len - 2] == ESC && buf[len - 1] == '\\') {
            // BEL-terminated strings also end at the string terminator.
            m.textLength = len - 2 - q;
        } else {
            return RowResult::NeedMore;
        }
        m.consumed = static_cast<uint8_t>(len);
        return RowResult::Match;
    }
    case ParamType::Csi: {
        const int q = p - 1;
        if (!Agrees(buf, len, e.pattern, q)) return RowResult::Fail;
        if (len <= q) return RowResult::NeedMore;
        for (int i = q; i < len - 1; ++i)
            if (buf[i] < 32 || buf[i] > 63) return RowResult::Fail;
        const uint8_t last = buf[len - 1];
        if (last >= 32 && last <= 63) return RowResult::NeedMore;
        if (last != e.pattern[q]) return RowResult::Fail;
        if (!ParseSeparated(e, d.separator, buf + q, len - 1 - q, m)) return RowResult::Fail;
        m.consumed = static_cast<uint8_t>(len);
        return RowResult::Match;
    }
    case ParamType::Decimal: {
        if (!Agrees(buf, len, e.pattern, p)) return RowResult::Fail;
        if (len <= p) return RowResult::NeedMore;
        int idx = 0, cur = 0, i = p;
        for (; i < len && idx < e.count; ++i) {
            if (IsDigit(buf[i])) {
                cur = SaturatingDigit(cur, buf[i]);
            } else {
                if (idx < kMaxParams) m.params[idx] = cur + e.offset;
                ++idx;
                cur = 0;
            }
        }
        if (idx < e.count) return RowResult::NeedMore;
        m.given = e.count;
        m.consumed = static_cast<uint8_t>(i);
        return RowResult::Match;
    }
    default: {
        const int need = p + ((e.type == ParamType::None) ? 0 : e.count);
        if (!Agrees(buf, len, e.pattern, p)) return RowResult::Fail;
        if (len < need) return RowResult::NeedMore;
        for (int k = 0; k < e.count && k < kMaxParams && e.type != ParamType::None; ++k) {
            const uint8_t b = buf[p + k];
            int v = b;
            if (e.type == ParamType::Low5) v = b & 31;
            else if (e.type == ParamType::Bcd) v = ((b >> 4) & 7) * 10 + (b & 15);
            m.params[k] = v + e.offset;
        }
        m.given = e.type == ParamType::None ? 0 : e.count;
        m.consumed = static_cast<uint8_t>(need);
        return RowResult::Match;
    }
    }
}

bool EndsWithStringTerminator(const uint8_t* buf, int len, int from) {
    if (len > from && buf[len - 1] == 0x9C) return true;
    return len >= from + 2 && buf[len - 2] == ESC && buf[len - 1] == '\\';
}

ScanStatus ScanContinuation(const ScanContext& cx, const uint8_t* buf, int len, ScanMatch& m) {
    const uint8_t last = buf[len - 1];
    m.textStart = 0;
    auto text = [&](int end) {
        m.textLength = end;
        return ScanStatus::Match;
    };
    switch (cx.continuation) {
    case Continuation::C332Switch:
        if (last == '1') { m.token = uint16_t(Token::SWITCH_TO_C332); return ScanStatus::Match; }
        if (last == '2') { m.token = uint16_t(Token::SWITCH_TO_VT220); return ScanStatus::Match; }
        return ScanStatus::NoMatch;
    case Continuation::StatusControl:
        switch (last) {
        case 'b': case 'r': m.token = uint16_t(Token::IGNORE); return ScanStatus::Match;
        case 'c': m.token = uint16_t(Token::HOST_STATUS_OFF); return ScanStatus::Match;
        case 'd': m.token = uint16_t(Token::HOST_STATUS_START); return ScanStatus::Match;
        case 'p': case 'q': m.token = uint16_t(Token::LOAD_KEYS_C332E); return ScanStatus::Match;
        default: return ScanStatus::NoMatch;
        }
    case Continuation::StatusTextGs:
        if (last != 29) return ScanStatus::NeedMore;
        m.token = uint16_t(Token::HOST_STATUS_TEXT);
        return text(len - 1);
    case Continuation::KeyOrLabel: {
        const uint8_t k = cx.keySelector;
        const bool key = (k >= '@' && k <= 'O') || (k >= '`' && k <= 'o');
        if (key) {
            if (last != 127) return ScanStatus::NeedMore;
            m.token = uint16_t(Token::KEY_PROGRAM);
            m.params[0] = k;
            return text(len - 1);
        }
        m.token = uint16_t(Token::LABEL_LINE);
        m.params[0] = k;
        if (last == 13) return text(len - 1);
        if (len >= cx.labelLength) return text(len);
        return ScanStatus::NeedMore;
    }
    case Continuation::CharDefinition:
        if (last != 25) return ScanStatus::NeedMore;
        m.token = uint16_t(Token::CHAR_DEFINITION);
        return text(len - 1);
    case Continuation::StatusRequest:
        if (!EndsWithStringTerminator(buf, len, 0)) return ScanStatus::NeedMore;
        m.token = uint16_t(Token::STATUS_STRING_REQUEST);
        return text(last == 0x9C ? len - 1 : len - 2);
    case Continuation::HostStatusText: {
        static const uint8_t kEnd1[] = {ESC, '[', '0', '$', '}'};
        static const uint8_t kEnd2[] = {ESC, '[', '$', '}'};
        m.token = uint16_t(Token::HOST_STATUS_COLLECTED);
        if (len >= 5 && std::memcmp(buf + len - 5, kEnd1, 5) == 0) return text(len - 5);
        if (len >= 4 && std::memcmp(buf + len - 4, kEnd2, 4) == 0) return text(len - 4);
        return ScanStatus::NeedMore;
    }
    case Continuation::Designation:
        if (last < '0') return len >= 10 ? ScanStatus::NoMatch : ScanStatus::NeedMore;
        m.token = uint16_t(Token::IGNORE);  // the interpreter puts the pending designation here
        return text(len);
    case Continuation::DiscardString:
        if (!EndsWithStringTerminator(buf, len, 0)) return ScanStatus::NeedMore;
        m.token = uint16_t(Token::IGNORE);
        return text(0);
    case Continuation::DelimitedText:
        if (last != cx.delimiter) return ScanStatus::NeedMore;
        m.token = uint16_t(Token::KEY_PROGRAM_SCO);
        m.params[0] = cx.keySelector;
        return text(len - 1);
    case Continuation::OscString:  // never scanned: the interpreter takes its bytes
    case Continuation::None:
        break;
    }
    return ScanStatus::NoMatch;
}

bool IsNumberByte(const TerminalDescriptor& d, uint8_t b) {
    return IsDigit(b) || b == static_cast<uint8_t>(d.separator) || b == ':';
}

// The first row of the final's chain that a middle of numbers can match,
// as MatchControlString walks it; kEnd where a row's own middle holds
// numbers, or where a row without parameters takes any middle.
uint8_t NumericRow(const ScannerTables& t, uint8_t fin) {
    const TerminalDescriptor& d = *t.descriptor;
    for (uint8_t i = t.csiHead[fin]; i != ScannerTables::kEnd; i = t.next[i]) {
        const SequenceEntry& e = d.sequences[i];
        if (e.pattern[e.length - 1] != fin || e.pattern[1] != '[') continue;
        const int pm = e.length - 3;
        for (int k = 0; k < pm; ++k)
            if (IsNumberByte(d, e.pattern[2 + k])) return ScannerTables::kEnd;
        if (pm > 0) continue;  // its middle starts with a byte numbers never have
        if (e.type == ParamType::Csi) return i;
        if (e.type == ParamType::Fixed || e.type == ParamType::None) return ScannerTables::kEnd;
    }
    return ScannerTables::kEnd;
}

void Append(uint8_t* head, uint8_t* tail, uint8_t* next, uint8_t key, uint8_t row) {
    if (head[key] == ScannerTables::kEnd) head[key] = row;
    else next[tail[key]] = row;
    tail[key] = row;
}

}  // namespace

void BuildScannerTables(const TerminalDescriptor& d, ScannerTables& t) {
    t.descriptor = &d;
    std::memset(t.csiHead, ScannerTables::kEnd, sizeof t.csiHead);
    std::memset(t.escHead, ScannerTables::kEnd, sizeof t.escHead);
    std::memset(t.byteHead, ScannerTables::kEnd, sizeof t.byteHead);
    std::memset(t.next, ScannerTables::kEnd, sizeof t.next);
    std::memset(t.csiFinals, 0, sizeof t.csiFinals);
    std::memset(t.introducer, 0, sizeof t.introducer);
    if (d.csiMode)
        for (char c : d.controlStringIntroducers) t.introducer[static_cast<uint8_t>(c)] = true;
    uint8_t csiTail[256], escTail[256], byteTail[256];
    const size_t n = std::min<size_t>(d.sequences.size(), ScannerTables::kEnd);
    for (size_t i = 0; i < n; ++i) {
        const SequenceEntry& e = d.sequences[i];
        const auto row = static_cast<uint8_t>(i);
        if (e.length == 0) continue;
        const bool controlString = d.csiMode && e.length >= 3 && e.pattern[0] == ESC &&
                                   t.introducer[e.pattern[1]];
        if (controlString && e.pattern[1] == '[') {
            const uint8_t fin = e.pattern[e.length - 1];
            Append(t.csiHead, csiTail, t.next, fin, row);
            t.csiFinals[fin >> 6] |= uint64_t(1) << (fin & 63);
        } else if (e.pattern[0] == ESC && e.length >= 2) {
            Append(t.escHead, escTail, t.next, e.pattern[1], row);
        } else {
            Append(t.byteHead, byteTail, t.next, e.pattern[0], row);
        }
    }
    for (int fin = 0; fin < 256; ++fin) t.numericCsiRow[fin] = NumericRow(t, uint8_t(fin));
}

std::size_t ScanNumericCsi(const ScannerTables& t, std::span<const uint8_t> bytes, uint8_t mask,
                           ScanMatch& out) {
    const TerminalDescriptor& d = *t.descriptor;
    int values[kMaxParams];
    int cur = -1, idx = 0;
    uint16_t subParams = 0;
    // ESC [, the numbers and the final within the sequence bound.
    const std::size_t limit = std::min<std::size_t>(bytes.size(), kSequenceBufferSize - 2);
    for (std::size_t k = 0; k < limit; ++k) {
        const uint8_t c = bytes[k] & mask;
        if (IsDigit(c)) {
            cur = SaturatingDigit(cur < 0 ? 0 : cur, c);
            continue;
        }
        if (idx < kMaxParams) values[idx] = cur;
        ++idx;
        cur = -1;
        // A separator (not a digit, which the test above took).
        if (c == static_cast<uint8_t>(d.separator) || c == ':') {
            if (c == ':' && idx < kMaxParams) subParams |= uint16_t(1u << idx);
            continue;
        }
        const uint8_t row = c >= 64 && c <= 126 ? t.numericCsiRow[c] : ScannerTables::kEnd;
        if (row == ScannerTables::kEnd) return 0;
        const SequenceEntry& e = d.sequences[row];
        const int def = DefaultOf(e);
        const int count = std::min<int>(e.count, kMaxParams);
        // The row's parameters at their default, zero beyond, the given
        // numbers over them. A fill of the whole fixed-size array is a few
        // wide stores; a loop with the row's count in it is one store a
        // parameter.
        std::fill_n(out.params, kMaxParams, def);
        if (count < kMaxParams) std::memset(out.params + count, 0, sizeof(int) * std::size_t(kMaxParams - count));
        for (int j = 0, given = std::min(idx, count); j < given; ++j)
            if (values[j] >= 0) out.params[j] = values[j];
        out.given = static_cast<uint8_t>(idx);
        out.subParams = subParams;
        out.intermediate = 0;
        out.token = e.token;
        out.row = row;
        out.consumed = static_cast<uint8_t>(k + 3);
        out.textStart = 0;
        out.textLength = 0;
        if (HasAttributeParameter(out.token)) ConvertAttributes(d, out);
        return k + 1;
    }
    return 0;
}

bool InControlString(const ScannerTables& t, const uint8_t* buf, int len) {
    if (len < 2 || buf[0] != ESC || !t.introducer[buf[1]]) return false;
    return len == 2 || (buf[len - 1] >= 32 && buf[len - 1] <= 63);
}

ScanStatus Scan(const ScannerTables& t, const ScanContext& cx, const uint8_t* buf, int len,
                ScanMatch& out) {
    out = ScanMatch();
    if (len <= 0) return ScanStatus::NeedMore;
    if (cx.continuation != Continuation::None) return ScanContinuation(cx, buf, len, out);
    const TerminalDescriptor& d = *t.descriptor;
    const uint8_t b0 = buf[0];
    if (len == 1 && b0 < 32) {
        if (const uint16_t tok = ControlToken(d, cx.glCode, b0); tok != kNotAControl) {
            out.token = tok;
            out.params[0] = b0;
            out.consumed = 1;
            return ScanStatus::Match;
        }
    }
    if (b0 == ESC && len == 1) return ScanStatus::NeedMore;
    if (b0 == ESC && t.introducer[buf[1]]) {
        ScanStatus s = MatchControlString(t, buf, len, out);
        if (s == ScanStatus::Match) ConvertAttributes(d, out);
        return s;
    }
    // A text row whose terminator has not come yet leaves the other text
    // rows of the same prefix to try (the same text may end in CR or EM).
    bool textWaiting = false;
    auto walk = [&](uint8_t head) {
        for (uint8_t i = head; i != ScannerTables::kEnd; i = t.next[i]) {
            const SequenceEntry& e = d.sequences[i];
            if (textWaiting && e.type != ParamType::Text) continue;
            ScanMatch m;
            RowResult r = MatchRow(d, e, buf, len, m);
            if (r == RowResult::Fail) continue;
            if (r == RowResult::NeedMore) {
                if (e.type == ParamType::Text && len >= e.length) {
                    textWaiting = true;
                    continue;
                }
                return ScanStatus::NeedMore;
            }
            m.token = e.token;
            m.row = i;
            ConvertAttributes(d, m);
            out = m;
            return ScanStatus::Match;
        }
        return textWaiting ? ScanStatus::NeedMore : ScanStatus::NoMatch;
    };
    ScanStatus st = walk(b0 == ESC ? t.escHead[buf[1]] : t.byteHead[b0]);
    // Rows of a lone ESC (with parameter bytes) come after every ESC x row.
    if (st == ScanStatus::NoMatch && b0 == ESC) st = walk(t.byteHead[ESC]);
    return st;
}

}  // namespace qw::engine
