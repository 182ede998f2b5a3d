#pragma once
// The status line: host status text, the column gauge, the program's status
// text and the indicators.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_sink.h"

namespace qw::display {

constexpr int kGaugeLength = 260;
// "....|....1....|....2" and so on, for columns 1 to 260.
std::u16string ColumnGauge();
// The product name, three blanks and the version text.
std::u16string DefaultStatusText();

struct LockKeys {
    bool caps = false, num = false, scroll = false;
};

struct StatusLineInput {
    int columns = 80;
    int firstVisibleCol = 0;
    bool statusOn = true;
    bool gaugeOn = false;
    std::optional<std::u16string> hostStatus;  // set while the host status line is active
    std::u16string text = DefaultStatusText();
    std::optional<int> page;                   // set once a page switch has happened
    LockKeys keys;
    bool aux = false, keyboardLocked = false, held = false;
    bool recordingMacro = false;
    uint16_t statusColour = 0x70;     // the reverse colour
    uint16_t indicatorColour = 0x0F;  // colour-table entry 0
    uint16_t recordingColour = 0x1F;
    uint16_t blankColour = 0x0F;      // for a blank row
    // Texts from the string table.
    std::u16string pageText = u"Page", capsText = u"CAPS", numText = u"NUM", auxText = u"AUX",
                   lockText = u"LOCK", holdText = u"HOLD", recordingText = u"Recording macro";
};

std::vector<platform::Cell> ComposeStatusLine(const StatusLineInput& in);

}  // namespace qw::display
