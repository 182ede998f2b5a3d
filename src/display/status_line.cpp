#include "display/status_line.h"

#include <algorithm>

#include "quillwin/version.h"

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

void Put(std::vector<platform::Cell>& row, int col0, const std::u16string& text, uint16_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
        int c = col0 + int(i);
        if (c >= 0 && c < int(row.size())) row[c] = {uint16_t(text[i]), attr};
    }
}

}  // namespace

std::vector<platform::Cell> ComposeStatusLine(const StatusLineInput& in) {
    const int n = std::max(in.columns, 0);
    std::vector<platform::Cell> row(n, {32, in.statusColour});
    if (in.hostStatus) {
        Put(row, 0, in.hostStatus->substr(0, n), in.statusColour);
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
        std::u16string t = in.text.substr(0, n);
        Put(row, 0, t, in.statusColour);
        textLength = int(t.size());
    } else {
        std::fill(row.begin(), row.end(), platform::Cell{32, in.blankColour});
        return row;
    }
    const Indicator indicators[] = {
        {41, 0, in.page.has_value(), in.pageText + u" " + (in.page ? std::u16string(1, char16_t(u'0' + *in.page % 10)) : u"")},
        {51, 10, in.keys.caps, in.capsText},
        {61, 5, in.keys.num, in.numText},
        {66, 5, in.aux, in.auxText},
        {71, 5, in.keyboardLocked, in.lockText},
        {76, 5, in.held, in.holdText},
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
    if (in.recordingMacro && !in.gaugeOn) Put(row, 39, in.recordingText, in.recordingColour);
    return row;
}

}  // namespace qw::display
