#include "charset/national_sets.h"

#include "charset/charset_tables.h"
#include "platform/codepage.h"

namespace qw::charset {
namespace {

constexpr uint8_t kPositions[12] = {0x23, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

bool InRange(int set) { return set >= 0 && set < kNationalSetCount; }

// The replacements of a set in the ANSI or the OEM form.
std::array<uint8_t, 12> Replacements(int set, bool oem) {
    const auto& entry = tables::NationalSets()[size_t(set)];
    std::array<uint8_t, 12> out;
    for (int i = 0; i < 12; ++i) {
        out[i] = entry.replacements[i];
        if (!oem || out[i] < 0x80) continue;
        auto wide = platform::MultiByteToWide(entry.codePage, std::string(1, char(out[i])), true);
        auto bytes = wide ? platform::WideToMultiByte(NationalSetCodePage(set, true), *wide) : std::nullopt;
        out[i] = bytes && bytes->bytes.size() == 1 && !bytes->usedDefault ? uint8_t(bytes->bytes[0]) : '?';
    }
    return out;
}

}  // namespace

std::string NationalSetName(int set) { return InRange(set) ? tables::NationalSets()[size_t(set)].name : ""; }

int NationalSetFromName(std::string_view name) {
    for (int i = 0; i < kNationalSetCount; ++i)
        if (name == tables::NationalSets()[size_t(i)].name) return i;
    return -1;
}

uint32_t NationalSetCodePage(int set, bool oem) {
    if (set == kSlovenian) return oem ? 852 : 1250;
    return oem ? platform::ResolveCodePage(1) : 1252;
}

std::array<uint8_t, 256> NationalSetTable(int set) {
    std::array<uint8_t, 256> table;
    for (int b = 0; b < 256; ++b) table[size_t(b)] = uint8_t(b);
    if (!InRange(set)) return table;
    const auto& entry = tables::NationalSets()[size_t(set)];
    for (int i = 0; i < 12; ++i) table[kPositions[i]] = entry.replacements[i];
    return table;
}

NationalText ApplyNationalSet(std::string_view bytes, int set, bool oem) {
    NationalText out{std::string(bytes), NationalSetCodePage(set, oem)};
    if (!InRange(set)) return out;
    std::array<uint8_t, 12> repl = Replacements(set, oem);
    for (char& c : out.bytes)
        for (int i = 0; i < 12; ++i)
            if (uint8_t(c) == kPositions[i]) {
                c = char(repl[i]);
                break;
            }
    return out;
}

std::string UnapplyNationalSet(std::string_view bytes, int set, bool oem) {
    std::string out(bytes);
    if (!InRange(set)) return out;
    std::array<uint8_t, 12> repl = Replacements(set, oem);
    for (char& c : out)
        for (int i = 0; i < 12; ++i)
            if (uint8_t(c) == repl[i] && repl[i] != '?') {
                c = char(kPositions[i]);
                break;
            }
    return out;
}

std::u16string UnapplyNationalSetWide(std::u16string_view text, int set) {
    std::u16string out(text);
    if (!InRange(set)) return out;
    const auto& entry = tables::NationalSets()[size_t(set)];
    char16_t repl[12];
    for (int i = 0; i < 12; ++i) {
        auto wide = platform::MultiByteToWide(entry.codePage, std::string(1, char(entry.replacements[i])), true);
        repl[i] = wide && wide->size() == 1 ? (*wide)[0] : 0xFFFF;
    }
    for (char16_t& c : out)
        for (int i = 0; i < 12; ++i)
            if (c == repl[i]) {
                c = kPositions[i];
                break;
            }
    return out;
}

}  // namespace qw::charset
