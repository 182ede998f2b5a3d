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

// The indicators that follow the program's state. CAPS and NUM are not
// among them: a window reads its keyboard's lock keys itself.
struct StatusIndicators {
    std::optional<int> page;      // the current page, once a page switch has happened
    bool aux = false;             // the auxiliary port in two-way or input mode
    bool keyboardLocked = false;  // nothing typed goes to the host now
    bool held = false;            // the screen output is held
    bool recordingMacro = false;
    bool operator==(const StatusIndicators&) const = default;
};

struct StatusLineInput {
    int columns = 80;
    int firstVisibleCol = 0;
    bool statusOn = true;
    bool gaugeOn = false;
    std::optional<std::u16string> hostStatus;  // set while the host status line is active
    std::u16string text = DefaultStatusText();
    LockKeys keys;
    StatusIndicators indicators;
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
