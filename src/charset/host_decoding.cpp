#include "charset/host_decoding.h"

#include <algorithm>

#include "charset/byte_tables.h"
#include "charset/charset_state.h"
#include "charset/composition.h"
#include "charset/translation_table.h"
#include "platform/codepage.h"
#include "text/utf8.h"

namespace qw::charset {
namespace {

using S = DecodeStatus;

constexpr DecodeResult Complete(char16_t c) { return {S::Complete, c}; }
constexpr DecodeResult kSingle{S::Single, kNoCharacter};
constexpr DecodeResult kNeedMore{S::NeedMore, kNoCharacter};
constexpr DecodeResult kBrokenPrefix{S::CompleteRetry, kNoCharacter};

// No character of any set is longer; a decoder that still wants more has
// been fed garbage.
constexpr size_t kMaxPending = 16;

uint8_t At(std::string_view p, size_t i) { return uint8_t(p[i]); }
bool IsControl(uint8_t b) { return b < 0x20; }

DecodeResult DecodeUtf8(std::string_view p) {
    const uint8_t b1 = At(p, 0);
    if (b1 < 0xC0) return kSingle;  // ASCII, or a stray continuation byte
    if (b1 >= 0xF5) return Complete(kNoCharacter);  // never part of UTF-8
    const size_t length = b1 < 0xE0 ? 2 : b1 < 0xF0 ? 3 : 4;
    for (size_t i = 1; i < p.size(); ++i)
        if (!text::IsUtf8Trail(At(p, i))) return kBrokenPrefix;
    if (p.size() < length) return kNeedMore;
    char32_t value = 0;
    if (!text::DecodeUtf8At({reinterpret_cast<const uint8_t*>(p.data()), length}, 0, value))
        return Complete(kNoCharacter);  // overlong forms and surrogates are rejected
    return Complete(Utf8CellUnit(value));
}

// T160E: ESC [ a ; b _ names host code a * 256 + b.
DecodeResult DecodeT160e(CharsetState& state, std::string_view p) {
    if (At(p, 0) != 27) return kSingle;
    if (p.size() == 1) return kNeedMore;
    if (p[1] != '[') return kSingle;
    const char last = p.back();
    if ((last >= '0' && last <= '9') || last == ';' || (last == '[' && p.size() == 2)) return kNeedMore;
    if (last != '_') return kSingle;
    std::string_view body = p.substr(2, p.size() - 3);
    size_t semi = body.find(';');
    if (semi == std::string_view::npos) return kSingle;
    auto number = [](std::string_view s) -> int {
        if (s.empty() || s.size() > 3) return -1;
        int v = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return -1;
            v = v * 10 + (c - '0');
        }
        return v <= 255 ? v : -1;
    };
    int a = number(body.substr(0, semi)), b = number(body.substr(semi + 1));
    if (a < 0 || b < 0) return kSingle;
    const TranslationTable* table = LoadTable(state, "t160e.uni");
    return Complete(table ? TableLookup(*table, uint32_t(a) * 256 + uint32_t(b)) : kNoCharacter);
}

uint8_t FromTransport(uint8_t b) {
    if (b >= '0' && b <= '9') return uint8_t(0x21 + (b - '0'));
    if (b >= 'A' && b <= 'Z') return uint8_t(0x2B + (b - 'A'));
    if (b >= 'a' && b <= 'z') return uint8_t(0x45 + (b - 'a'));
    return uint8_t(b - 65);
}

// A code missing from the table may be in another layer of CCCII: the same
// character with the first byte moved by multiples of 6.
char16_t CcciiLookup(CharsetState& state, uint8_t c1, uint8_t c2, uint8_t c3) {
    const TranslationTable* table = LoadTable(state, "cccii.uni");
    if (!table) return kNoCharacter;
    auto code = [&](int first) { return uint32_t(first) << 16 | uint32_t(c2) << 8 | c3; };
    char16_t found = TableLookup(*table, code(c1));
    if (found != kNoCharacter || code(c1) > 0x68FFFF) return found;
    for (int first = c1 - 6; first >= 0x21; first -= 6)
        if ((found = TableLookup(*table, code(first))) != kNoCharacter) return found;
    for (int first = c1 + 6; first <= 0x68; first += 6)
        if ((found = TableLookup(*table, code(first))) != kNoCharacter) return found;
    return kNoCharacter;
}

DecodeResult DecodeCccii(CharsetState& state, std::string_view p) {
    const uint8_t b1 = At(p, 0);
    if (b1 == 0xC0) {
        for (size_t i = 1; i < p.size(); ++i)
            if (IsControl(At(p, i))) return kBrokenPrefix;
        if (p.size() < 4) return kNeedMore;
        return Complete(CcciiLookup(state, FromTransport(At(p, 1)), FromTransport(At(p, 2)),
                                    FromTransport(At(p, 3))));
    }
    if (b1 < 0x80) return kSingle;
    const ByteTable* cp437 = CodePageTable(state, 437);
    return Complete(cp437 ? (*cp437)[b1] : kNoCharacter);
}

DecodeResult DecodeCccii2(CharsetState& state, std::string_view p) {
    if (std::any_of(p.begin(), p.end(), [](char c) { return IsControl(uint8_t(c)); })) return kSingle;
    if (p.size() < 3) return kNeedMore;
    return Complete(CcciiLookup(state, At(p, 0), At(p, 1), At(p, 2)));
}

// MARC-8: diacritics (0xE0 and up) come before their base character.
char16_t MarcDecode(CharsetState& state, std::string_view p) {
    const TranslationTable* table = LoadTable(state, "usmarc.uni");
    if (!table) return kNoCharacter;
    const size_t n = p.size();
    if (n == 1) return TableLookup(*table, At(p, 0));
    const uint8_t last = At(p, n - 1);
    char16_t base = last > 126 ? TableLookup(*table, last) : char16_t(last);
    std::u16string marks;
    for (size_t i = 0; i + 1 < n; ++i) {
        char16_t mark = TableLookup(*table, uint32_t(At(p, i)) * 256 + 0x20);
        if (!IsCombiningMark(mark)) mark = CombiningFormOf(mark);
        if (mark != 0 && mark != kNoCharacter) marks.push_back(mark);
    }
    // The leading run of marks above the base (at most n - 2 of them) goes,
    // reversed, after the others.
    size_t run = 0;
    while (run < marks.size() && run + 2 < n && IsAboveMark(marks[run])) ++run;
    std::u16string ordered = marks.substr(run);
    ordered.append(marks.rend() - run, marks.rend());
    char16_t code = base;
    for (char16_t mark : ordered) code = Compose(state, std::u16string{code, mark}, true);
    return code;
}

DecodeResult DecodeUsmarc(CharsetState& state, std::string_view p) {
    if (At(p, 0) < 0x80) return kSingle;
    const uint8_t last = At(p, p.size() - 1);
    if (p.size() > 1 && IsControl(last)) return kBrokenPrefix;
    if (last < 0xE0) return Complete(MarcDecode(state, p));
    return p.size() < 5 ? kNeedMore : kSingle;
}

DecodeResult DecodeNamedTable(const TranslationTable* table, std::string_view p) {
    const uint8_t b1 = At(p, 0);
    if (b1 < 0x80 || !table) return kSingle;
    if (table->leadBytes.test(b1)) {
        if (p.size() < 2) return kNeedMore;
        if (IsControl(At(p, 1))) return kBrokenPrefix;
        return Complete(TableLookup(*table, uint32_t(b1) << 8 | At(p, 1)));
    }
    return Complete(TableLookup(*table, b1));
}

DecodeResult DecodeByteTable(CharsetState& state, CharsetId id, std::string_view p) {
    if (At(p, 0) < 0x80) return kSingle;
    const TranslationTable* table = LoadTable(state, BuiltInTableFile(id));
    return Complete(table ? TableLookup(*table, At(p, 0)) : kNoCharacter);
}

DecodeResult DecodeCodePage(CharsetState& state, uint32_t codePage, std::string_view p) {
    const uint8_t b1 = At(p, 0);
    if (!platform::IsValidCodePage(codePage)) return kSingle;
    if (platform::IsLeadByte(codePage, b1)) {
        if (p.size() < 2) return kNeedMore;
        // No double-byte code page has a trail byte below 0x40: such a byte
        // ends the broken character and is the caller's again.
        if (At(p, 1) < 0x40) return kBrokenPrefix;
        auto wide = platform::MultiByteToWide(codePage, p.substr(0, 2), true);
        return Complete(wide && wide->size() == 1 ? (*wide)[0] : kNoCharacter);
    }
    if (b1 < 0x80) return kSingle;
    const ByteTable* table = CodePageTable(state, codePage);
    const char16_t c = table ? (*table)[b1] : kNoCharacter;
    if (b1 <= 0x9F || IsCombiningMark(c)) return Complete(c);
    return kSingle;
}

}  // namespace

DecodeResult DecodeHostChar(CharsetState& state, std::string_view pending, CharsetId id) {
    if (pending.empty()) return kNeedMore;
    if (state.config.euroByte != 0 && pending.size() == 1 && At(pending, 0) == state.config.euroByte)
        return Complete(0x20AC);
    switch (id) {
        case kNone:
        case kDec:
        case kOem:
            return kSingle;  // the emulation's own 8-bit handling
        case kT160e:
            return DecodeT160e(state, pending);
        case kCccii:
            return DecodeCccii(state, pending);
        case kUtf8:
            return DecodeUtf8(pending);
        case kUsmarc:
            return DecodeUsmarc(state, pending);
        case kOtherCrt:
            return DecodeNamedTable(ScreenTable(state), pending);
        case kOtherPrt:
            return DecodeNamedTable(PrinterTable(state), pending);
        case kCccii2:
            return DecodeCccii2(state, pending);
        default:
            break;
    }
    if (IsByteTableSet(id)) return DecodeByteTable(state, id, pending);
    if (IsCodePageId(id)) return DecodeCodePage(state, uint32_t(id), pending);
    return kSingle;
}

namespace {

// Characters beyond U+FFFF come back often (emoji): the units of the last
// few are kept here, so that the shared table is searched once for each
// (its entries are never removed, so a unit kept stays right).
char16_t SupplementaryCellUnit(char32_t c) {
    static char32_t keys[64] = {};  // 0 is no character beyond U+FFFF
    static char16_t units[64] = {};
    const std::size_t k = c & 63;
    if (keys[k] != c) {
        units[k] = Utf8CellUnit(c);
        keys[k] = c;
    }
    return units[k];
}

}  // namespace

Utf8Run DecodeUtf8Run(const CharsetState& state, std::span<const uint8_t> bytes, char16_t* out, size_t room,
                      bool withAscii) {
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    const uint8_t euro = state.config.euroByte;
    // Printable ASCII is b - 32 below 95; with no ASCII wanted nothing is.
    const uint8_t asciiSpan = withAscii ? 95 : 0;
    auto trail = [&](size_t k) { return text::IsUtf8Trail(p[k]); };
    size_t i = 0, u = 0;
    int lastAscii = -1;
    // The usual characters first, with the fewest tests: ASCII and the
    // two-byte ones (Latin, Greek, Cyrillic, Hebrew, Arabic), then the
    // three-byte ones (CJK, kana, symbols).
    while (u < room && i < n) {
        const uint8_t b = p[i];
        if (b < 0xE0 && i + 1 < n) {
            // ASCII or a two-byte character, told apart without a branch
            // that text mixing the two would mispredict.
            const bool two = b >= 0xC2;
            const uint8_t t = p[i + 1];
            const bool valid = two ? text::IsUtf8Trail(t) && b != euro : uint8_t(b - 32) < asciiSpan;
            if (valid) {
                out[u++] = two ? char16_t((b & 0x1F) << 6 | (t & 0x3F)) : char16_t(b);
                lastAscii = two ? lastAscii : b;
                i += two ? 2 : 1;
                continue;
            }
        } else if (b <= 0xEF && b != euro && i + 2 < n && trail(i + 1) && trail(i + 2)) {
            const char32_t c = char32_t(b & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
            // Overlong forms and surrogates are the slow way's to reject.
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) break;
            out[u++] = Utf8CellUnit(c);
            i += 3;
            continue;
        }
        if (uint8_t(b - 32) < asciiSpan) {
            out[u++] = b;
            lastAscii = b;
            ++i;
            continue;
        }
        if (b < 0x80 || b == euro) break;
        if (uint8_t(b - 0xC2) < 0x1E && i + 1 < n && trail(i + 1)) {
            out[u++] = char16_t((b & 0x1F) << 6 | (p[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if (b < 0xF0 || b > 0xF4 || i + 3 >= n || !trail(i + 1) || !trail(i + 2) || !trail(i + 3)) break;
        const char32_t c = char32_t(b & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12 |
                           char32_t(p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F);
        if (c < 0x10000 || c > 0x10FFFF) break;
        i += 4;
        out[u++] = SupplementaryCellUnit(c);
    }
    Utf8Run run;
    run.bytes = i;
    run.units = u;
    run.lastAscii = lastAscii;
    return run;
}

void FeedHostByte(CharsetState& state, HostDecoder& decoder, uint8_t byte, std::vector<DecodedItem>& out) {
    // Bytes a Single result hands back are fed again after the first one.
    std::string queue(1, char(byte));
    for (size_t next = 0; next < queue.size();) {
        std::string& p = decoder.pending;
        p.push_back(queue[next++]);
        while (!p.empty()) {
            DecodeResult r = DecodeHostChar(state, p, decoder.id);
            if (r.status == S::NeedMore && p.size() < kMaxPending) break;
            if (r.status == S::Complete || (r.status == S::CompleteRetry && p.size() == 1)) {
                out.push_back({true, r.code, 0});
                p.clear();
            } else if (r.status == S::CompleteRetry) {
                out.push_back({true, r.code, 0});
                p.erase(0, p.size() - 1);
            } else {
                out.push_back({false, 0, uint8_t(p[0])});
                queue.insert(next, p, 1);
                p.clear();
            }
        }
    }
}

std::u16string DecodeHostText(CharsetState& state, std::string_view bytes, CharsetId id) {
    HostDecoder decoder{id, {}};
    std::vector<DecodedItem> items;
    for (char b : bytes) FeedHostByte(state, decoder, uint8_t(b), items);
    const ByteTable* table = IsCodePageId(id) ? CodePageTable(state, uint32_t(id)) : nullptr;
    std::u16string out;
    for (const auto& item : items) {
        if (item.isChar)
            text::AppendUnit(out, item.code);
        else
            out.push_back(table && (*table)[item.byte] != kNoCharacter ? (*table)[item.byte]
                                                                       : char16_t(item.byte));
    }
    out.append(decoder.pending.empty() ? 0 : 1, kNoCharacter);
    return out;
}

}  // namespace qw::charset
