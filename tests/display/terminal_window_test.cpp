#include "display/terminal_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "display/software_canvas.h"

namespace qw::display {
namespace {

// Records what the window model asks of the toolkit window.
struct FakeHost final : WindowHost {
    int clientW = 800, clientH = 600;
    bool maximized = false;
    std::vector<Rect> invalidated;
    std::vector<std::pair<Rect, int>> scrolled;
    std::vector<FontRequest> fonts;
    LayoutResult moved;
    std::string title;
    std::vector<int> bells;
    int hRange = -1, vRange = -1;

    void ClientSize(int& w, int& h) override { w = clientW, h = clientH; }
    bool IsMaximized() override { return maximized; }
    bool IsMinimized() override { return false; }
    void Maximize() override { maximized = true; }
    void Restore() override { maximized = false; }
    Rect workArea{0, 0, 1280, 1024};
    Rect WorkArea() override { return workArea; }
    Rect WindowRect() override { return {10, 10, clientW, clientH}; }
    int NonClientHeight() override { return 0; }
    bool HScrollShown() override { return false; }
    bool VScrollShown() override { return false; }
    FrameMetrics Frame() override { return {}; }
    void MoveWindow(const LayoutResult& r) override {
        moved = r;
        clientW = r.clientWidth;
        clientH = r.clientHeight;
    }
    void UseFont(const FontRequest& r) override { fonts.push_back(r); }
    void SetScrollBars(int h, int, int v, int) override { hRange = h, vRange = v; }
    void SetTitle(const std::string& t) override { title = t; }
    void Invalidate(const Rect& r) override { invalidated.push_back(r); }
    void ScrollPixels(const Rect& area, int dy) override { scrolled.push_back({area, dy}); }
    void Bell(int kind) override { bells.push_back(kind); }
};

struct WindowFixture : testing::Test {
    FakeHost host;
    SoftwareFont font;
    TerminalWindow w;
    WindowFixture() {
        w.settings.narrow = {16, 8};
        CreateWindowModel(w, host, font);
        host.invalidated.clear();
    }
};

TEST_F(WindowFixture, CreationLaysOutTheWindowForTheFontAndSetsTheTitle) {
    EXPECT_EQ(w.geometry.cellWidth, 8);
    EXPECT_EQ(w.geometry.cellHeight, 16);
    EXPECT_EQ(host.moved.clientWidth, 80 * 8 + 8);
    EXPECT_EQ(host.moved.clientHeight, 25 * 16 + 8);
    EXPECT_EQ(host.title, "QuillWin  -  NOT CONNECTED");
    EXPECT_EQ(host.hRange, 0);
}

TEST_F(WindowFixture, FontWordsChangeTheFontOrFailLeavingIt) {
    ASSERT_TRUE(SetScreenFont(w, host, font, {"LARGER"}));
    EXPECT_EQ(w.metrics.height, 17);
    EXPECT_EQ(host.moved.clientHeight, 25 * 17 + 8);
    const FontRequest before = w.font;
    EXPECT_FALSE(SetScreenFont(w, host, font, {"20xQ"}));
    EXPECT_EQ(w.font, before);
    ASSERT_TRUE(SetScreenFont(w, host, font, {"Nimbus Mono PS", "10x6", "BOLD"}));
    EXPECT_EQ(w.settings.face, "Nimbus Mono PS");
    EXPECT_TRUE(w.font.bold);
    EXPECT_EQ(w.geometry.cellWidth, 6);
}

// After a switch to 132 columns the wide class's font applies, raised to a
// readable cell (14 pixels at 96 dpi) and made smaller only as far as the
// work area needs; the window grows to hold it.
TEST_F(WindowFixture, WideClassFontIsReadableAndFitsTheWorkArea) {
    struct Case {
        DisplaySettings::SizeClass wide;
        int dpi, areaWidth;
        int cellWidth, cellHeight, clientWidth;
    } cases[] = {
        {{16, 7}, 96, 1280, 7, 16, 132 * 7 + 8},   // as configured
        {{6, 0}, 96, 1280, 7, 14, 132 * 7 + 8},    // the built-in 6 pixels: raised
        {{8, 5}, 144, 1280, 10, 20, 132 * 10 + 8}, // a denser screen wants more pixels, even if wider than it
        {{30, 12}, 96, 1280, 9, 18, 132 * 9 + 8},  // too wide for the screen: smaller, the face's width
        {{30, 12}, 96, 800, 7, 14, 132 * 7 + 8},   // never below a readable cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wide.fontHeight << "x" << c.wide.fontWidth << " at " << c.dpi
                                        << " dpi on " << c.areaWidth);
        w.image.Resize(80, 25);
        w.settings.wide = c.wide;
        w.dpi = c.dpi;
        host.workArea.w = c.areaWidth;
        w.image.Resize(132, 25);
        ASSERT_TRUE(ApplySizeClassFont(w, host, font));
        EXPECT_EQ(w.geometry.cellWidth, c.cellWidth);
        EXPECT_EQ(w.geometry.cellHeight, c.cellHeight);
        EXPECT_EQ(host.moved.clientWidth, c.clientWidth);
    }
}

TEST_F(WindowFixture, DamageBecomesScrollsAndCellRepaints) {
    w.image.TakeDamage();
    Cell c{'x', 7};
    w.image.DrawCells(3, 5, &c, 1);
    w.image.ScrollRows(1, 24, 1);
    FlushDamage(w, host);
    ASSERT_EQ(host.scrolled.size(), 1u);
    EXPECT_EQ(host.scrolled[0].second, -16);
    EXPECT_EQ(host.scrolled[0].first, (Rect{4, 4, 640, 24 * 16}));
    // The written cell moved up a row with the scroll; the new bottom row repaints.
    bool cell = false, bottom = false;
    for (const Rect& r : host.invalidated) {
        cell |= r == Rect{4 + 4 * 8, 4 + 16, 8, 16};
        bottom |= r == Rect{4, 4 + 23 * 16, 640, 16};
    }
    EXPECT_TRUE(cell);
    EXPECT_TRUE(bottom);
}

TEST_F(WindowFixture, SteadyCursorRepaintsTheWholeCellsItLeavesAndEnters) {
    SetCursorBlinking(w, host, false);
    w.image.SetCursor(3, 5, true);
    FlushDamage(w, host);
    host.invalidated.clear();
    w.image.SetCursor(3, 6, true);
    FlushDamage(w, host);
    auto has = [&](const Rect& r) {
        return std::find(host.invalidated.begin(), host.invalidated.end(), r) != host.invalidated.end();
    };
    EXPECT_TRUE(has(Rect{4 + 4 * 8, 4 + 2 * 16, 8, 16}));  // the cell it left
    EXPECT_TRUE(has(Rect{4 + 5 * 8, 4 + 2 * 16, 8, 16}));  // the cell it entered
}

TEST_F(WindowFixture, AttributeBlinkRepaintsOnlyBlinkingRuns) {
    Cell blink[3] = {{'a', 0x107}, {'b', 0x107}, {'c', 0x107}};
    w.image.DrawCells(2, 3, blink, 3);
    OnAttributeBlink(w, host);
    EXPECT_TRUE(w.blinkPhaseOn);
    ASSERT_EQ(host.invalidated.size(), 1u);
    EXPECT_EQ(host.invalidated[0], (Rect{4 + 16, 4 + 16, 24, 16}));
    host.invalidated.clear();
    SetDisplayMode(w, host, DisplayMode::Bg);
    host.invalidated.clear();
    OnAttributeBlink(w, host);  // nothing blinks in mode 4
    EXPECT_TRUE(host.invalidated.empty());
}

TEST_F(WindowFixture, StatusLineGoesIntoTheLastRow) {
    w.status.keys.caps = true;
    DrawStatusLine(w);
    EXPECT_EQ(w.image.At(24, 0).ch, 'Q');
    EXPECT_EQ(w.image.At(24, 50).ch, 'C');
    w.statusRowEmulated = true;
    w.status.keys.caps = false;
    DrawStatusLine(w);
    EXPECT_EQ(w.image.At(24, 50).ch, 'C');  // the emulation owns that row
}

TEST_F(WindowFixture, TooSmallWindowScrollsByHalfPages) {
    host.clientW = 400;
    host.clientH = 300;
    FitFontToWindow(w, host, font, 400, 300, false);
    EXPECT_EQ(host.hRange, 80 - (400 - 8) / 8);
    OnScroll(w, host, true, ScrollAction::PageForward);
    EXPECT_EQ(w.geometry.firstVisibleCol, 49 / 2);
}

}  // namespace
}  // namespace qw::display
