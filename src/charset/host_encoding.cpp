#include "charset/host_encoding.h"

#include <algorithm>

#include "charset/charset_state.h"
#include "charset/charset_tables.h"
#include "charset/composition.h"
#include "charset/translation_table.h"
#include "platform/codepage.h"
#include "text/utf8.h"

namespace qw::charset {
namespace {

std::string LowByte(char16_t code) { return std::string(1, char(code & 0xFF)); }

std::string HostBytes(uint32_t host) {
    if (host > 0xFF) return {char(host >> 8), char(host & 0xFF)};
    return std::string(1, char(host));
}

// Depth bound for decompositions that decompose further.
constexpr int kMaxDepth = 8;

// One piece of a decomposed character in a translation-table set.
void EncodeTablePiece(CharsetState& state, const TranslationTable& table, char16_t piece,
                      bool overstrike, int depth, std::string& out) {
    if (piece < 128) {
        out.push_back(char(piece));
        return;
    }
    if (auto host = TableHostCode(table, piece)) {
        out += HostBytes(*host);
        return;
    }
    std::u16string parts = Decompose(state, piece);
    if (depth < kMaxDepth && parts.size() > 1) {
        for (char16_t p : parts) EncodeTablePiece(state, table, p, overstrike, depth + 1, out);
        return;
    }
    if (overstrike && IsCombiningMark(piece)) {
        char16_t spacing = SpacingFormOf(piece);
        auto host = spacing ? TableHostCode(table, spacing) : std::nullopt;
        if (host) {
            out.push_back(char(state.config.backspace));
            out += HostBytes(*host);
            return;
        }
    }
    out.push_back('?');
}

// ISO 8859 tables, CUSTOM (one byte per entry) and the screen's named table
// (one or two bytes, overstruck accents).
std::string EncodeTable(CharsetState& state, const TranslationTable* table, char16_t code, bool named) {
    if (code < 128) return LowByte(code);
    if (!table) return "?";
    if (auto host = TableHostCode(*table, code)) return named ? HostBytes(*host) : LowByte(char16_t(*host));
    std::string out;
    std::u16string parts = Decompose(state, code);
    if (parts.size() < 2) return "?";
    for (char16_t p : parts) EncodeTablePiece(state, *table, p, named, 1, out);
    return out;
}

std::string EncodeT160e(CharsetState& state, char16_t code, int depth = 0) {
    if (code < 128) return LowByte(code);
    auto table = tables::T160eEncoding();
    auto it = std::lower_bound(table.begin(), table.end(), code,
                               [](const tables::T160eCode& e, char16_t c) { return e.code < c; });
    if (it != table.end() && it->code == code)
        return std::string(reinterpret_cast<const char*>(it->bytes), it->length);
    std::u16string parts = Decompose(state, code);
    if (parts.size() == 2 && depth < kMaxDepth)
        return EncodeT160e(state, parts[1], depth + 1) + LowByte(parts[0]);  // the diacritic first
    return LowByte(code);
}

uint8_t ToTransport(uint8_t v) {
    if (v >= 0x21 && v <= 0x2A) return uint8_t('0' + (v - 0x21));
    if (v >= 0x2B && v <= 0x44) return uint8_t('A' + (v - 0x2B));
    if (v >= 0x45 && v <= 0x5E) return uint8_t('a' + (v - 0x45));
    return uint8_t(v + 65);
}

std::string EncodeCodePage(CharsetState& state, uint32_t codePage, char16_t code) {
    auto result = platform::WideToMultiByte(codePage, std::u16string(1, code));
    if (!result) return LowByte(code);
    if (result->usedDefault) {
        std::u16string parts = Decompose(state, code);
        if (parts.size() > 1)
            if (auto decomposed = platform::WideToMultiByte(codePage, parts)) result = decomposed;
    }
    constexpr size_t kMaxBytes = 10;
    return result->bytes.substr(0, kMaxBytes);
}

std::string EncodeCccii(CharsetState& state, char16_t code, bool raw) {
    if (code < 128) return LowByte(code);
    const TranslationTable* table = LoadTable(state, "cccii.uni");
    if (!table) return LowByte(code);
    auto host = TableHostCode(*table, code);
    if (!host) return EncodeCodePage(state, 437, code);
    uint8_t b[3] = {uint8_t(*host >> 16), uint8_t(*host >> 8), uint8_t(*host)};
    if (raw) return std::string(reinterpret_cast<const char*>(b), 3);
    return {char(0xC0), char(ToTransport(b[0])), char(ToTransport(b[1])), char(ToTransport(b[2]))};
}

void FullDecomposition(const CharsetState& state, char16_t code, int depth, std::u16string& out) {
    std::u16string parts = Decompose(state, code);
    if (parts.size() < 2 || depth >= kMaxDepth) {
        out += parts;
        return;
    }
    for (char16_t p : parts) FullDecomposition(state, p, depth + 1, out);
}

// MARC-8 writes every diacritic before its base. The marks above the base go
// first, in reverse, then the others in order: the reading side undoes
// exactly this.
std::string EncodeUsmarc(CharsetState& state, char16_t code) {
    if (code < 128) return LowByte(code);
    const TranslationTable* table = LoadTable(state, "usmarc.uni");
    if (!table) return "?";
    auto unitBytes = [&](char16_t unit) -> std::string {
        if (unit <= 126) return LowByte(unit);
        auto host = TableHostCode(*table, unit);
        if (!host) {
            // The spacing partner, looked up in either direction.
            char16_t partner = SpacingFormOf(unit);
            if (!partner) partner = CombiningFormOf(unit);
            if (partner) host = TableHostCode(*table, partner);
        }
        if (!host) return "?";
        return std::string(1, char(*host > 0xFF ? (*host >> 8) & 0xFF : *host));
    };
    if (TableHostCode(*table, code)) return unitBytes(code);
    std::u16string units;
    FullDecomposition(state, code, 0, units);
    std::u16string above, other, rest;
    for (size_t i = 0; i < units.size(); ++i) {
        if (i > 0 && IsAboveMark(units[i]))
            above.insert(above.begin(), units[i]);
        else if (i > 0 && IsCombiningMark(units[i]))
            other.push_back(units[i]);
        else
            rest.push_back(units[i]);
    }
    std::string out;
    for (char16_t u : above + other + rest) out += unitBytes(u);
    return out;
}

}  // namespace

std::string EncodeHostChar(CharsetState& state, char16_t code, CharsetId id, bool raw) {
    switch (id) {
        case kUtf8:
            return text::Utf8(code);
        case kT160e:
            return EncodeT160e(state, code);
        case kCccii:
            return EncodeCccii(state, code, raw);
        case kCccii2:
            return EncodeCccii(state, code, true);
        case kUsmarc:
            return EncodeUsmarc(state, code);
        case kOtherCrt:
            return EncodeTable(state, ScreenTable(state), code, true);
        case kOem:
            return EncodeCodePage(state, 1, code);
        default:
            break;
    }
    if (IsByteTableSet(id)) return EncodeTable(state, LoadTable(state, BuiltInTableFile(id)), code, false);
    if (IsCodePageId(id)) return EncodeCodePage(state, uint32_t(id), code);
    return LowByte(code);  // NONE, DEC, the printer's named table
}

std::string EncodeHostText(CharsetState& state, std::u16string_view text, CharsetId id, bool raw) {
    if (id == kUtf8) return text::Utf16ToUtf8(text);
    std::string out;
    for (char16_t c : text) out += EncodeHostChar(state, c, id, raw);
    return out;
}

}  // namespace qw::charset
