#include "display/status_line.h"

#include <gtest/gtest.h>

namespace qw::display {
namespace {

std::u16string Text(const std::vector<platform::Cell>& row) {
    std::u16string s;
    for (auto& c : row) s += char16_t(c.ch);
    return s;
}

TEST(StatusLine, GaugeRuler) {
    std::u16string g = ColumnGauge();
    EXPECT_EQ(g.size(), 260u);
    EXPECT_EQ(g.substr(0, 20), u"....|....1....|....2");
    EXPECT_EQ(g.substr(94, 11), u"|....0....|");
    StatusLineInput in;
    in.gaugeOn = true;
    in.firstVisibleCol = 10;
    auto row = ComposeStatusLine(in);
    EXPECT_EQ(Text(row).substr(0, 10), u"....|....2");
    EXPECT_EQ(row[0].attr, in.statusColour);
}

struct CapsCase {
    int textLength;
    bool gauge;
    bool caps;
    bool capsShown;
};

TEST(StatusLine, CapsIndicatorAtColumn51OnlyWhileOnAndRoomLeft) {
    const CapsCase cases[] = {
        {50, false, true, true}, {51, false, true, false}, {51, true, true, true},
        {10, false, false, false}, {10, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.textLength << " gauge " << c.gauge << " caps " << c.caps);
        StatusLineInput in;
        in.text = std::u16string(size_t(c.textLength), u'x');
        in.gaugeOn = c.gauge;
        in.keys.caps = c.caps;
        auto row = ComposeStatusLine(in);
        EXPECT_EQ(Text(row).substr(50, 4) == u"CAPS", c.capsShown);
        if (c.capsShown) {
            EXPECT_EQ(row[50].attr, in.indicatorColour);
        }
        if (!c.caps && c.gauge) {
            EXPECT_EQ(Text(row).substr(50, 10), ColumnGauge().substr(50, 10));
        }
    }
}

TEST(StatusLine, TextIndicatorsHostStatusAndRecording) {
    StatusLineInput in;
    in.keys.num = true;
    in.indicators.held = true;
    in.indicators.page = 3;
    in.indicators.recordingMacro = true;
    auto row = ComposeStatusLine(in);
    std::u16string t = Text(row);
    EXPECT_EQ(t.substr(0, 25), DefaultStatusText());
    EXPECT_EQ(t.substr(60, 3), u"NUM");
    EXPECT_EQ(t.substr(75, 4), u"HOLD");
    EXPECT_EQ(t.substr(39, 15), u"Recording macro");
    EXPECT_EQ(row[39].attr, in.recordingColour);
    EXPECT_EQ(row.size(), 80u);
    in.indicators.recordingMacro = false;
    EXPECT_EQ(Text(ComposeStatusLine(in)).substr(40, 6), u"Page 3");

    in.hostStatus = std::u16string(100, u'h');
    row = ComposeStatusLine(in);
    EXPECT_EQ(Text(row), std::u16string(80, u'h'));

    StatusLineInput off;
    off.statusOn = false;
    row = ComposeStatusLine(off);
    EXPECT_EQ(Text(row), std::u16string(80, u' '));
    EXPECT_EQ(row[0].attr, off.blankColour);
}

// W the left half of a wide character, '.' its right half, else the
// character (ASCII here).
std::string Layout(const std::vector<platform::Cell>& row, size_t first, size_t last) {
    std::string out;
    for (size_t c = first; c <= last; ++c)
        out += platform::IsWideLead(row[c]) ? 'W' : platform::IsWideTail(row[c]) ? '.' : char(row[c].ch);
    return out;
}

TEST(StatusLine, WideCharactersTakeTwoCellsAndAreNeverCutInHalf) {
    struct Case {
        const char* what;
        std::u16string text;
        bool host, recording;
        size_t first, last;
        const char* layout;
    } cases[] = {
        {"CJK and an emoji", u"a\u4E2D\U0001F600b", false, false, 0, 6, "aW.W.b "},
        {"the recording text over a right half", std::u16string(38, u'x') + u"\u4E2D", false, true, 37, 40, "x Re"},
        {"one column left at the end", std::u16string(79, u'h') + u"\u4E2D", true, false, 78, 79, "h "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusLineInput in;
        if (c.host)
            in.hostStatus = c.text;
        else
            in.text = c.text;
        in.indicators.recordingMacro = c.recording;
        const auto row = ComposeStatusLine(in);
        ASSERT_EQ(row.size(), 80u);
        EXPECT_EQ(Layout(row, c.first, c.last), c.layout);
    }
}

}  // namespace
}  // namespace qw::display
