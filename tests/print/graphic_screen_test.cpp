#include "print/graphic_screen.h"

#include <gtest/gtest.h>

#include <fstream>

#include "print_fixture.h"

namespace qw::print {
namespace {

using platform::RecordingDesktop;

TEST(GraphicScreen, PitchAndSpacingFitThePage) {
    struct Case {
        int rows, columns;
        bool nice;
        int charWidth, lineHeight, leftMargin;
    } cases[] = {
        {24, 80, false, 30, 50, 0},    // 10 cpi, 6 lpi on 8 printable inches
        {24, 132, false, 18, 50, 0},   // 16.5 cpi
        {24, 200, false, 30, 50, 0},   // 25 cpi would be too small: 10 again
        {80, 80, false, 30, 39, 0},    // 80 lines do not fit at 6 lpi
        {24, 60, true, 30, 50, 75},    // centred, but no more than half an inch from the edge
    };
    for (const auto& c : cases) {
        GraphicScreenInput in;  // Letter at 300 dpi: 2400 x 3150 printable, offsets 75
        in.rows = c.rows;
        in.columns = c.columns;
        in.niceMargins = c.nice;
        Geometry g = GraphicScreenGeometry(in, nullptr);
        EXPECT_EQ(g.charWidth, c.charWidth) << c.columns;
        EXPECT_EQ(g.lineHeight, c.lineHeight) << c.rows;
        EXPECT_EQ(g.leftMargin, c.leftMargin) << c.columns;
    }
}

ScreenPicture Screen(int rows, int columns, const std::vector<std::u16string>& text) {
    ScreenPicture s;
    s.rows = rows;
    s.columns = columns;
    s.cells.resize(std::size_t(rows * columns));
    for (std::size_t r = 0; r < text.size(); ++r)
        for (std::size_t c = 0; c < text[r].size(); ++c) s.cells[r * std::size_t(columns) + c].ch = text[r][c];
    return s;
}

TEST(GraphicScreen, StreamMarkFollowsTheText) {
    ScreenPicture s = Screen(6, 60, {u"", u"", std::u16string(50, u'x'), u"middle row", u"last row of the mark"});
    auto rows = PrintRegion(s, ScreenMark{1, 3, 40, 5, 10});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first, 40);
    EXPECT_EQ(rows[0].last, 50);  // to its last character
    EXPECT_EQ(rows[1].first, 1);
    EXPECT_EQ(rows[1].last, 10);
    EXPECT_EQ(rows[2].first, 1);
    EXPECT_EQ(rows[2].last, 10);  // to the mark's end
    rows = PrintRegion(s, ScreenMark{0, 5, 10, 3, 4});  // a column block, marked backwards
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].row, 3);
    EXPECT_EQ(rows[0].first, 4);
    EXPECT_EQ(rows[0].last, 10);
    EXPECT_EQ(PrintRegion(s, std::nullopt).size(), 6u);
}

struct GraphicPrintTest : PrintFixture, ::testing::Test {};

TEST_F(GraphicPrintTest, ColoursAndLineGlyphs) {
    UseWizard(true);  // the graphic form draws at once, the wizard is passed by
    ScreenPicture s = Screen(2, 80, {u"plain \uE66Cx", u"red"});
    for (int c = 0; c < 3; ++c) {
        ScreenCell& cell = s.cells[80 + std::size_t(c)];
        cell.defaultColours = false;
        cell.foreground = 0xFF0000;
        cell.background = 0x0000AA;
    }
    ASSERT_TRUE(UsesGraphicPrintScreen(state));
    ASSERT_TRUE(PrintScreenGraphic(state, s, std::nullopt));
    ASSERT_TRUE(CloseJob(state, false));
    ASSERT_EQ(desktop.documents.size(), 1u);
    const auto& page = desktop.documents[0].pages.at(0);
    ASSERT_EQ(page.texts.size(), 3u);
    EXPECT_EQ(page.texts[0].text, u"plain ");
    EXPECT_EQ(page.texts[0].font.widthDots, 30);
    EXPECT_EQ(page.texts[1].text, u"x");  // the blanks after it leave no mark
    EXPECT_EQ(page.texts[1].x, 7 * 30);  // after the box corner's cell
    EXPECT_EQ(page.texts[2].text, u"red");
    EXPECT_EQ(page.texts[2].y, 50);
    EXPECT_EQ(page.texts[2].font.colour, 0xFF0000u);
    int blue = 0, ink = 0;
    for (const auto& shape : page.shapes) {
        if (shape.colour == 0x0000AA) ++blue;
        // The corner (U+256C drawn from the program's glyph) inside its cell.
        if (shape.colour == 0 && shape.x >= 6 * 30 && shape.x < 7 * 30 && shape.y < 50) ++ink;
    }
    EXPECT_EQ(blue, 3);
    EXPECT_GT(ink, 0);
    settings::Set(record, settings::kPrintWizard, false);
    settings::Set(record, settings::kPrintLevel, uint8_t(PrintLevel::kSpooler));
    EXPECT_FALSE(UsesGraphicPrintScreen(state));
}

TEST_F(GraphicPrintTest, BackgroundPictureBeneathTheRegion) {
    const std::string file = ::testing::TempDir() + "/background.bmp";
    std::ofstream(file, std::ios::binary) << Bitmap24(160, 48);  // 2 pixels a cell of an 80 x 24 screen
    settings::Set(record, settings::kPictureFile, file);
    ScreenPicture s = Screen(24, 80, {u"text"});
    ASSERT_TRUE(PrintScreenGraphic(state, s, ScreenMark{0, 3, 11, 4, 20}));
    ASSERT_TRUE(CloseJob(state, false));
    const auto& shapes = desktop.documents.at(0).pages.at(0).shapes;
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].kind, RecordingDesktop::Shape::kPicture);
    EXPECT_EQ(shapes[0].pictureWidth, 20);   // columns 11 to 20
    EXPECT_EQ(shapes[0].pictureHeight, 4);   // rows 3 and 4
    EXPECT_EQ(shapes[0].w, 10 * 30);
    // A watermark only the window shows.
    settings::Set(record, settings::kPictureMode, uint8_t(2));
    ASSERT_TRUE(PrintScreenGraphic(state, s, std::nullopt));
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_TRUE(desktop.documents.at(1).pages.at(0).shapes.empty());
}

TEST_F(GraphicPrintTest, LettersShrinkToFitANarrowCell) {
    // 132 columns on 8 inches: 16.5 per inch, 18-dot cells; the recording
    // face is 3/5 of its height wide (rounded down), so 50-dot letters
    // would not fit and 31-dot ones do.
    ASSERT_TRUE(PrintScreenGraphic(state, Screen(2, 132, {u"wide"}), std::nullopt));
    ASSERT_TRUE(CloseJob(state, false));
    const auto& text = desktop.documents.at(0).pages.at(0).texts.at(0);
    EXPECT_EQ(text.font.widthDots, 18);
    EXPECT_EQ(text.font.heightDots, 31);
    EXPECT_EQ(desktop.documents[0].pages[0].texts.size(), 1u);
}

TEST_F(GraphicPrintTest, MiniPageOnTractorPaper) {
    struct Case {
        int source, rows;
        bool wizard;
        double inches;  // 0: the paper stays as it is
    } cases[] = {
        {platform::kTractorFeed, 24, true, 1016 / 254.0},  // round(24 / 6 x 254) tenths of a millimetre
        {platform::kTractorFeed, 7, true, 296 / 254.0},
        {platform::kTractorFeed, 52, true, 0},
        {platform::kTractorFeed, 24, false, 0},
        {1, 24, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " " + std::to_string(c.rows));
        desktop.documents.clear();
        desktop.metrics.paperSource = c.source;
        UseWizard(c.wizard);
        ASSERT_TRUE(PrintScreenGraphic(state, Screen(c.rows, 80, {u"row"}), std::nullopt));
        ASSERT_TRUE(CloseJob(state, false));
        const auto& doc = desktop.documents.at(0);
        EXPECT_DOUBLE_EQ(doc.paperInches, c.inches);
        EXPECT_DOUBLE_EQ(doc.paperWidthInches, c.inches > 0 ? 8.5 : 0);
    }
    EXPECT_TRUE(DebugHas("Mini-page height set to 4.00 inches"));
}

TEST_F(GraphicPrintTest, NoPageNoPrint) {
    desktop.refuse = true;
    EXPECT_FALSE(PrintScreenGraphic(state, Screen(1, 10, {u"x"}), std::nullopt));
    EXPECT_TRUE(desktop.documents.empty());
}

TEST_F(GraphicPrintTest, GraphicsFileAloneOnItsPage) {
    const std::string wide = Bitmap24(400, 100);
    ASSERT_TRUE(PrintGraphicsFile(state, "wide.bmp", std::vector<uint8_t>(wide.begin(), wide.end())));
    ASSERT_EQ(desktop.documents.size(), 1u);
    const auto& doc = desktop.documents[0];
    EXPECT_TRUE(doc.landscape);
    EXPECT_TRUE(doc.finished);
    EXPECT_TRUE(DebugHas("Switched to landscape mode"));
    EXPECT_TRUE(DebugHas("Graphics file printed: wide.bmp"));
    ASSERT_EQ(doc.pages.size(), 1u);
    ASSERT_EQ(doc.pages[0].shapes.size(), 1u);
    const auto& p = doc.pages[0].shapes[0];
    EXPECT_EQ(p.w, 3150);  // the printable width of the turned page
    EXPECT_EQ(p.h, 787);   // in proportion
    EXPECT_FALSE(PrintGraphicsFile(state, "broken.bmp", {'B', 'M', 0, 1}));
    EXPECT_NE(state.debug.text.find("Invalid graphics file: broken.bmp"), std::string::npos);
    EXPECT_EQ(desktop.documents.size(), 1u);
}

}  // namespace
}  // namespace qw::print
