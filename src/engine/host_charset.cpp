#include "engine/host_charset.h"

#include "charset/byte_tables.h"
#include "charset/charset_state.h"
#include "charset/host_decoding.h"
#include "charset/translation_table.h"
#include "engine/charsets.h"
#include "engine/interpreter.h"

namespace qw::engine {
namespace {

// Longer than any character of any set.
constexpr size_t kMaxPending = 16;

void WriteDecoded(Interpreter& in, char16_t c) {
    if (in.echoSuppression) return;
    Screen& s = *in.screen;
    if (c == 0xFFFF) c = 0xFFFD;  // no such character: the replacement glyph
    // A mark that joins the character before it needs no room.
    if (const int cells = CellsOf(s, c); s.term.insertMode && cells > 0) InsertForWriting(s, cells);
    WriteUnits(s, std::u16string_view(&c, 1));
}

// A byte from 0x80 that is no character of the set: an 8-bit control in the
// VT family, else the code page's character (Latin-1 for the other sets).
void PlainHighByte(Interpreter& in, uint8_t b) {
    if (in.emulationFamily == kEmulationVt && ((b >= 132 && b <= 151) || (b >= 155 && b <= 159))) {
        InterpretByte(in, b);
        return;
    }
    if (charset::IsCodePageId(in.hostCharset)) {
        if (const auto* table = charset::CodePageTable(*in.hostCharsets, uint32_t(in.hostCharset))) {
            WriteDecoded(in, (*table)[b]);
            return;
        }
    }
    WriteGraphic(in, b, 1);
}

}  // namespace

void UseHostCharset(Interpreter& in, charset::CharsetState& state, uint8_t kind, charset::CharsetId id) {
    in.hostCharsets = &state;
    in.hostCharset = id;
    in.hostCharsetPending.clear();
    in.charsets.g[2] = kind;
    if (in.charsets.grIndex == 2) in.charsets.gr = kind;
    in.screen->decoder = charset::ScreenByteDecoder{&state};
    in.screen->composition = &state;
}

bool TakesHostCharsetByte(const Interpreter& in, uint8_t b) {
    return in.hostCharsets && in.charsets.gr == kSetMultiByte && in.seqLen == 0 &&
           in.continuation == Continuation::None && (b >= 0x80 || !in.hostCharsetPending.empty());
}

void HostCharsetByte(Interpreter& in, uint8_t b) {
    std::string& p = in.hostCharsetPending;
    p.push_back(char(b));
    const charset::DecodeResult r = charset::DecodeHostChar(*in.hostCharsets, p, in.hostCharset);
    switch (r.status) {
    case charset::DecodeStatus::NeedMore:
        if (p.size() < kMaxPending) return;
        break;  // runaway: let the emulation have the bytes
    case charset::DecodeStatus::Complete:
        p.clear();
        WriteDecoded(in, r.code);
        return;
    case charset::DecodeStatus::CompleteRetry: {
        // A broken character: its replacement, then the byte that broke it
        // is read again (an ESC starts its sequence).
        const char last = p.back();
        p.clear();
        WriteDecoded(in, r.code);
        in.giveBack.push_back(last);
        return;
    }
    case charset::DecodeStatus::Single:
        break;
    }
    const uint8_t first = uint8_t(p[0]);
    in.giveBack.append(p, 1);
    p.clear();
    if (first >= 0x80)
        PlainHighByte(in, first);
    else
        in.giveBack.insert(in.giveBack.begin(), char(first));
}

void SelectHostUtf8(Interpreter& in) {
    if (!in.hostCharsets) return;
    UseHostCharset(in, *in.hostCharsets, kSetMultiByte, charset::kUtf8);
    in.charsets.grIndex = 2;
    in.charsets.gr = kSetMultiByte;
}

void WriteCodedChar(Interpreter& in, int high, int low) {
    if (!in.hostCharsets || in.hostCharset != charset::kT160e) return;
    high = high < 0 ? 0 : high;  // omitted parameters count as 0
    low = low < 0 ? 0 : low;
    if (high > 255 || low > 255) return;
    const charset::TranslationTable* table = charset::LoadTable(*in.hostCharsets, "t160e.uni");
    WriteDecoded(in, table ? charset::TableLookup(*table, uint32_t(high) * 256 + uint32_t(low)) : 0xFFFF);
}

}  // namespace qw::engine
