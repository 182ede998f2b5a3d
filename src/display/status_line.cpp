#include "display/status_line.h"

#include <algorithm>

#include "quillwin/version.h"
#include "text/supplementary.h"
#include "text/width.h"

namespace qw::display {

std::u16string ColumnGauge() {
    std::u16string g(kGaugeLength, u'.');
    for (int col = 1; col <= kGaugeLength; ++col) {
        if (col % 10 == 0) g[col - 1] = char16_t(u'0' + (col / 10) % 10);
        else if (col % 5 == 0) g[col - 1] = u'|';
    }
    return g;
}

std::u16string DefaultStatusText() { return kDefaultStatusText16; }

namespace {

struct Indicator {
    int column;  // 1-based
    int offWidth;
    bool on;
    std::u16string text;
};

// Writes text from column col0 (0-based); returns the column after it. A
// wide character takes two cells, and is left out where only one is left.
int Put(std::vector<platform::Cell>& row, int col0, const std::u16string& text, uint16_t attr) {
    int c = col0;
    for (const char16_t unit : text::CellUnits(text)) {
        if (c < 0 || c >= int(row.size())) break;
        if (!text::IsWide(unit)) {
            row[size_t(c++)] = {unit, attr};
        } else if (c + 1 < int(row.size())) {
            row[size_t(c++)] = {unit, uint16_t(attr | platform::kAttrWideLead)};
            row[size_t(c++)] = {platform::kWideTailChar, uint16_t(attr | platform::kAttrWideTail)};
        } else {
            break;
        }
    }
    return c;
}

// Where one piece was written over half of a wide character of another,
// the other half becomes a blank of its colours.
void MendPairs(std::vector<platform::Cell>& row) {
    for (size_t c = 0; c < row.size(); ++c) {
        const bool lead = platform::IsWideLead(row[c]), tail = platform::IsWideTail(row[c]);
        const bool paired = lead ? c + 1 < row.size() && platform::IsWideTail(row[c + 1])
                                 : !tail || (c > 0 && platform::IsWideLead(row[c - 1]));
        if (!paired) row[c] = {32, uint16_t(row[c].attr & ~platform::kAttrWide)};
    }
}

}  // namespace

std::vector<platform::Cell> ComposeStatusLine(const StatusLineInput& in) {
    const int n = std::max(in.columns, 0);
    std::vector<platform::Cell> row(n, {32, in.statusColour});
    if (in.hostStatus) {
        Put(row, 0, *in.hostStatus, in.statusColour);
        return row;
    }
    const std::u16string gauge = ColumnGauge();
    auto gaugeAt = [&](int col0) -> char16_t {
        int g = in.firstVisibleCol + col0;
        return g >= 0 && g < kGaugeLength ? gauge[g] : u' ';
    };
    int textLength;
    if (in.gaugeOn) {
        for (int c = 0; c < n; ++c) row[c] = {uint16_t(gaugeAt(c)), in.statusColour};
        textLength = 0;
        if (!in.statusOn) return row;
    } else if (in.statusOn) {
        textLength = Put(row, 0, in.text, in.statusColour);
    } else {
        std::fill(row.begin(), row.end(), platform::Cell{32, in.blankColour});
        return row;
    }
    const StatusIndicators& on = in.indicators;
    const Indicator indicators[] = {
        {41, 0, on.page.has_value(), in.pageText + u" " + (on.page ? std::u16string(1, char16_t(u'0' + *on.page % 10)) : u"")},
        {51, 10, in.keys.caps, in.capsText},
        {61, 5, in.keys.num, in.numText},
        {66, 5, on.aux, in.auxText},
        {71, 5, on.keyboardLocked, in.lockText},
        {76, 5, on.held, in.holdText},
    };
    for (const Indicator& ind : indicators) {
        if (!in.gaugeOn && textLength > ind.column - 1) continue;
        const int col0 = ind.column - 1;
        if (ind.on) {
            Put(row, col0, ind.text.substr(0, 10), in.indicatorColour);
        } else {
            for (int i = 0; i < ind.offWidth && col0 + i < n; ++i)
                row[col0 + i] = {uint16_t(in.gaugeOn ? gaugeAt(col0 + i) : u' '), in.statusColour};
        }
    }
    if (on.recordingMacro && !in.gaugeOn) Put(row, 39, in.recordingText, in.recordingColour);
    MendPairs(row);
    return row;
}

}  // namespace qw::display
