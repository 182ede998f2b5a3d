#pragma once
// The window's settings in the Settings record, and back: what the window
// remembers (font sizes, maximised flags, positions) goes into the record
// when the user saves.
#include "display/terminal_window.h"
#include "settings/settings_record.h"

namespace qw::display {

DisplaySettings DisplaySettingsFromRecord(const settings::Record& record);
// The reorder option and the reading order of right-to-left lines.
void BidiFromRecord(const settings::Record& record, bool& reorder, bool& rightToLeftLines);
// Writes the fields the window changes while it runs.
void StoreDisplaySettings(settings::Record& record, const DisplaySettings& s);

// A palette entry is stored as 0x00BBGGRR.
Rgb RgbFromStored(uint32_t stored);
uint32_t StoredFromRgb(Rgb rgb);

}  // namespace qw::display
