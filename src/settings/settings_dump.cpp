#include "settings/settings_dump.h"

#include <cstdio>

#include "settings/settings_file.h"

namespace qw::settings {
namespace {

std::string Quoted(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        uint8_t c = uint8_t(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string Hex(uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

// Elements in hexadecimal; a long run of zeros at the end is folded.
template <typename ElementAt>
std::string HexList(std::size_t count, int digits, ElementAt at, bool fold = true) {
    std::size_t used = count;
    while (fold && used > 0 && at(used - 1) == 0) --used;
    if (count - used < 4) used = count;
    std::string out;
    for (std::size_t i = 0; i < used; ++i) {
        if (i) out += ' ';
        out += Hex(at(i), digits);
    }
    if (used < count) out += (used ? " " : "") + std::string("... 0 x ") + std::to_string(count - used);
    return out;
}

}  // namespace

std::string FormatValue(const Record& rec, const Row& row) {
    std::size_t o = row.offset;
    switch (row.kind) {
    case Kind::Char: {
        uint8_t c = rec[o];
        std::string shown = (c >= 0x20 && c < 0x7F) ? std::string(1, char(c)) : std::string();
        return (shown.empty() ? std::string() : "'" + shown + "' ") + "(" + std::to_string(c) + ")";
    }
    case Kind::Byte:
    case Kind::Flag: return std::to_string(rec[o]);
    case Kind::Word: return std::to_string(ReadU16(rec, o));
    case Kind::SWord: return std::to_string(int16_t(ReadU16(rec, o)));
    case Kind::Long: return std::to_string(ReadU32(rec, o)) + " (0x" + Hex(ReadU32(rec, o), 8) + ")";
    case Kind::Real: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.10g", Get(rec, RealField{row.offset}));
        return std::string(buf) + " (" + HexList(6, 2, [&](std::size_t i) { return rec[o + i]; }, false) + ")";
    }
    case Kind::String: {
        if (o == kPassword.offset) {
            unsigned n = std::min<unsigned>(rec[o], row.capacity);
            return n ? "[set, " + std::to_string(n) + " bytes, not shown]" : "\"\"";
        }
        return Quoted(Get(rec, StringField{row.offset, row.capacity}));
    }
    case Kind::Text: return Quoted(Get(rec, TextField{row.offset, row.size}));
    case Kind::Bytes: return HexList(row.size, 2, [&](std::size_t i) { return rec[o + i]; });
    case Kind::Words:
    case Kind::SWords:
        return HexList(row.capacity, 4, [&](std::size_t i) { return ReadU16(rec, o + 2 * i); });
    case Kind::Longs:
        return HexList(row.capacity, 8, [&](std::size_t i) { return ReadU32(rec, o + 4 * i); });
    }
    return {};
}

std::string DumpRecord(const Record& rec, std::size_t present) {
    std::string out;
    for (const Row& row : kRows) {
        char head[64];
        std::snprintf(head, sizeof head, "%4u %s ", unsigned(row.offset), row.name);
        out += head;
        out += row.offset < present ? FormatValue(rec, row) : "-";
        out += '\n';
    }
    return out;
}

}  // namespace qw::settings
