#pragma once
// Character-set identifiers: a 32-bit number naming a host code set. With
// the high 16 bits 0, the low 16 bits are a Windows code page (0 the ANSI
// code page, 1 the OEM code page); otherwise the high 16 bits select one of
// the program's own sets and the low 16 bits are 0.
#include <cstdint>
#include <string>
#include <string_view>

namespace qw::charset {

using CharsetId = int32_t;

constexpr CharsetId kUnknownCharset = -1;

constexpr CharsetId SetId(int set) { return CharsetId(set) << 16; }
constexpr bool IsCodePageId(CharsetId id) { return id >= 0 && (id >> 16) == 0; }
constexpr int SetNumber(CharsetId id) { return int(uint32_t(id) >> 16); }

// The program's own sets.
constexpr CharsetId kIso = 0;  // the ANSI code page, Latin-1
constexpr CharsetId kNone = SetId(1);
constexpr CharsetId kT160e = SetId(2);
constexpr CharsetId kCccii = SetId(3);
constexpr CharsetId kUtf8 = SetId(4);
constexpr CharsetId kDec = SetId(5);
constexpr CharsetId kUsmarc = SetId(6);
constexpr CharsetId kOem = SetId(7);
constexpr CharsetId kOtherCrt = SetId(8);  // the screen's named translation file
constexpr CharsetId kOtherPrt = SetId(9);  // the printer's named translation file
constexpr CharsetId kCccii2 = SetId(10);
constexpr CharsetId IsoPart(int n) { return SetId(16 + n); }  // ISO 8859-n, n 2..9
constexpr CharsetId kCustom = SetId(26);
constexpr CharsetId kIso885915 = SetId(27);

// True for the sets decoded through a one-byte translation file
// (ISO 8859-2 to 9, CUSTOM, ISO 8859-15).
bool IsByteTableSet(CharsetId id);

// The translation file ("t160e.uni", "i-8859-2.uni", ...) of a built-in set
// that uses one, else empty. Sets 8 and 9 take their names from the state.
std::string BuiltInTableFile(CharsetId id);

// "ISO", "UTF8", "CP-1251", ... -> identifier; kUnknownCharset otherwise.
CharsetId CharsetFromName(std::string_view name);

struct CharsetState;
// The name of a set: "CP-" and the code page's name (its number only in the
// short form), the set's own name, or for sets 8 and 9 their translation
// file names; empty for an identifier that names nothing.
std::string CharsetName(const CharsetState& state, CharsetId id, bool longForm);

}  // namespace qw::charset
