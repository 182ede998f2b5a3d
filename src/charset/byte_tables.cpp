#include "charset/byte_tables.h"

#include <string>

#include "charset/charset_state.h"
#include "platform/codepage.h"

namespace qw::charset {
namespace {

// The PC glyphs that the OEM code pages show for the control bytes.
constexpr char16_t kOemGlyphs[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t kOemHouse = 0x2302;

bool IsOemCodePage(uint32_t cp) { return cp >= 437 && cp <= 869; }

}  // namespace

const ByteTable* CodePageTable(CharsetState& state, uint32_t codePage, bool glyphChars) {
    codePage = platform::ResolveCodePage(codePage);
    glyphChars = glyphChars && IsOemCodePage(codePage);
    const uint32_t key = codePage | (glyphChars ? 0x80000000u : 0);
    if (auto it = state.byteTables.find(key); it != state.byteTables.end()) return &it->second;
    if (!platform::IsValidCodePage(codePage)) return nullptr;
    ByteTable table;
    for (unsigned b = 0; b < 256; ++b) {
        table[b] = 0xFFFF;
        if (platform::IsLeadByte(codePage, uint8_t(b))) continue;
        auto wide = platform::MultiByteToWide(codePage, std::string(1, char(b)), true);
        if (wide && wide->size() == 1) table[b] = (*wide)[0];
    }
    if (glyphChars) {
        for (unsigned b = 1; b < 32; ++b) table[b] = kOemGlyphs[b];
        table[0x7F] = kOemHouse;
    }
    return &state.byteTables.emplace(key, table).first->second;
}

bool ScreenByteDecoder::operator()(int cp, uint8_t byte, uint16_t& out) {
    if (cp != codePage) {
        codePage = cp;
        table = cp < 0 ? nullptr : CodePageTable(*state, uint32_t(cp), true);
    }
    if (!table) return false;
    out = (*table)[byte] == 0xFFFF ? 0xFFFD : (*table)[byte];
    return true;
}

std::optional<char16_t> AssembleCodePageByte(CodePageAssembler& assembler, uint8_t byte) {
    std::string bytes;
    if (assembler.lead >= 0) {
        bytes = {char(assembler.lead), char(byte)};
        assembler.lead = -1;
    } else if (platform::IsLeadByte(assembler.codePage, byte)) {
        assembler.lead = byte;
        return std::nullopt;
    } else {
        bytes = std::string(1, char(byte));
    }
    auto wide = platform::MultiByteToWide(assembler.codePage, bytes, true);
    return wide && wide->size() == 1 ? (*wide)[0] : char16_t(0xFFFD);
}

}  // namespace qw::charset
