#include "settings/first_run.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "settings/charset_settings.h"
#include "text/case.h"

namespace qw::settings {
namespace {

// The screen font of a first run: Courier New, sized to the display.
void ApplyFirstRunFont(Record& rec, std::optional<DisplaySize> display) {
    Set(rec, kScreenFontFace, "Courier New");
    Set(rec, kBoldFontNarrow, false);
    Set(rec, kBoldFontWide, false);
    if (!display || display->width <= 0 || display->height <= 0 || display->rows <= 0) return;
    int height = 3 * (display->height / (display->rows + 1)) / 4;
    Set(rec, kFontHeightNarrow, int16_t(height));
    Set(rec, kFontHeightWide, int16_t(height));
    int columns = std::max<int>(1, Get(rec, kColumns));
    if (display->width >= 800)
        Set(rec, kFontWidthNarrow, int16_t(std::lround(0.8 * display->width / columns)));
    if (display->width > 640) Set(rec, kFontWidthWide, int16_t(display->width / 132));
}

}  // namespace

bool NeedsFirstRun(const LoadResult& loaded, const SettingsState& state) {
    return loaded.status != LoadStatus::Loaded &&
           (state.state == FileState::DefaultName || state.state == FileState::NotFound);
}

void ApplyHostSystemDefaults(Record& rec, uint8_t host) {
    Set(rec, kHostSystem, host);
    switch (host) {
    case kHostImos:
        Set(rec, kCharDelay, uint16_t(200));
        Set(rec, kLineDelay, uint16_t(2000));
        break;
    case kHostIrx:
    case kHostItx:
        Set(rec, kFullDuplex, true);
        Set(rec, kLineDelay, uint16_t(2000));
        Set(rec, kBackspaceChar, uint8_t(8));
        break;
    case kHostVrx: Set(rec, kKeyboardLockDisabled, true); break;
    case kHostRmcos:
        Set(rec, kFullDuplex, true);
        Set(rec, kTabsActive, true);
        Set(rec, kKeyboardLockDisabled, true);
        break;
    case kHostUnix:
    case kHostTty:
        Set(rec, kFullDuplex, true);
        Set(rec, kTabsActive, true);
        Set(rec, kBackspaceChar, uint8_t(8));
        Set(rec, kKeyboardLockDisabled, true);
        Set(rec, kParity, 'N');
        Set(rec, kDataBits, uint16_t(8));
        break;
    default: break;
    }
}

void ApplyLocaleCodeSet(Record& rec, std::string_view codeSet) {
    constexpr charset::CharsetId kAscii = 20127;
    const charset::CharsetId id = charset::CharsetFromName(codeSet);
    if (id == charset::kUnknownCharset || id == kAscii) return;
    charset::SetScreenCharset(rec, id);
}

platform::ListChoice FirstRunChoice(std::string_view caption) {
    platform::ListChoice c;
    c.caption = "Welcome to " + std::string(caption);
    c.text = {"Please select a terminal type to emulate", "If in doubt, select VT220."};
    c.items.assign(kFirstRunTypes.begin(), kFirstRunTypes.end());
    c.selected = int(std::find(kFirstRunTypes.begin(), kFirstRunTypes.end(), "VT220") - kFirstRunTypes.begin());
    c.accept = "OK";
    c.reject = "Abort";
    return c;
}

bool RunFirstRun(Record& rec, platform::Dialogs& dialogs, std::optional<DisplaySize> display,
                 std::string_view caption) {
    Set(rec, kTerminalType, "VT220");
    const platform::ListChoice choice = FirstRunChoice(caption);
    int pick = dialogs.Choose(choice);
    ApplyFirstRunFont(rec, display);
    if (pick < 0 || size_t(pick) >= choice.items.size()) return false;

    const std::string type = text::AsciiUpper(choice.items[size_t(pick)]);
    Set(rec, kTerminalType, type);
    if (type == "SCOANSI") {
        int old = dialogs.Ask(caption,
                              "Do you want OLD style SCOANSI, as in Open Server before version 5.0.6?",
                              {"Yes", "No"});
        Set(rec, kOldScoansi, old == 0);
    }
    ApplyHostSystemDefaults(rec, kHostUnix);
    return true;
}

}  // namespace qw::settings
