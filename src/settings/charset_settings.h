#pragma once
// The character-set fields of the Settings record: what the layer reads
// from them, and how the CHARSET and PASSTHRU-CP commands change them.
#include <string_view>

#include "charset/charset_id.h"
#include "settings/settings_record.h"

namespace qw::charset {

struct CharsetConfig;
struct CharsetState;

// How the emulation handles the screen's 8-bit set (the host character-set
// kind of the record).
constexpr uint8_t kKindOem = 6;
constexpr uint8_t kKindIso = 8;
constexpr uint8_t kKindTranslate = 14;  // decode through the screen identifier
constexpr uint8_t kKindDec = 16;

// Copies the euro byte, the backspace character, the names of the named
// tables and the ANSEL switch from the record (the folders stay).
void ReadCharsetSettings(CharsetConfig& config, const settings::Record& record);

// The set the screen decodes with: the identifier when the kind says
// translate, else ISO, OEM or DEC as the kind says.
CharsetId ScreenCharset(const settings::Record& record);
// The set for passthrough printing.
CharsetId PrinterCharset(const settings::Record& record);

enum class CharsetTarget { Screen, Printer };

// Makes `id` the screen's 8-bit set: ISO, DEC and OEM by the kind, any other
// set as the identifier to translate with.
void SetScreenCharset(settings::Record& record, CharsetId id);

// "CHARSET name" (the screen) or "PASSTHRU-CP name" (the printer):
//  - a national replacement set name ("FRENCH") sets the 7-bit set;
//  - ISO, DEC and OEM set the screen's 8-bit handling;
//  - any other set name or "CP-" and a code page number sets the identifier
//    (for the screen with the translate kind);
//  - otherwise a file "<name>.uni" in the program's folders becomes the
//    named table (set 8 for the screen, 9 for the printer).
// Anything else returns false and leaves the record as it was. On success
// the state's configuration is read from the record again.
bool ApplyCharsetCommand(settings::Record& record, CharsetState& state, std::string_view name,
                         CharsetTarget target);

// The name that selects the current 8-bit set again (what the character-set
// dialog shows as selected).
std::string CurrentCharsetName(const settings::Record& record, const CharsetState& state,
                               CharsetTarget target);

}  // namespace qw::charset
