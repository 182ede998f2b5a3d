#include "display/graphics_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "display/software_canvas.h"

namespace qw::display {
namespace {

constexpr Rgb kRed = 0xFF0000, kGreen = 0x00FF00;
// Register 1 red and selected: what most cases start with.
constexpr std::string_view kRedPen = "#1;2;100;0;0#1";

void Feed(GraphicsScreen& g, std::string_view data) {
    for (char c : data) SixelByte(g, uint8_t(c));
}

int PaintedPixels(const GraphicsScreen& g) {
    int n = 0;
    for (Rgb p : g.image.pixels) n += p != 0;
    return n;
}

TEST(GraphicsScreen, SixelDataDraws) {
    struct Pixel {
        int x, y;
        Rgb colour;
    };
    struct Case {
        std::string data;  // after the red pen
        int painted;       // pixels that are not black
        std::vector<Pixel> pixels;
        int x, y;          // the sixel position afterwards
    };
    const std::string many(79, '-');
    const Case cases[] = {
        {"~", 6, {{0, 0, kRed}, {0, 5, kRed}, {1, 0, 0}}, 1, 0},
        {"!10~", 60, {{9, 5, kRed}, {10, 0, 0}}, 10, 0},
        {"!10A", 10, {{0, 0, 0}, {0, 1, kRed}, {9, 1, kRed}, {0, 2, 0}}, 10, 0},
        {"!5?~", 6, {{4, 0, 0}, {5, 0, kRed}}, 6, 0},
        // "$" returns to the band's first column: green overdraws the top pixel.
        {"~$#2;2;0;100;0#2@", 6, {{0, 0, kGreen}, {0, 1, kRed}}, 1, 0},
        {"~-~", 12, {{0, 6, kRed}, {0, 11, kRed}, {1, 6, 0}}, 1, 6},
        // Raster attributes, then bytes that start no command, are passed over.
        {"\"1;1;97;61~ \r\n~", 12, {{1, 0, kRed}}, 2, 0},
        // Counts saturate at the image width; nothing is drawn beyond it.
        {"!2000000000~~", 640 * 6, {{639, 5, kRed}}, 640, 0},
        {"!0~", 6, {{0, 0, kRed}}, 1, 0},
        // A command is cut at 30 characters: the count is 0 (one column).
        {"!" + std::string(40, '0') + "5~", 6, {}, 1, 0},
        // Colour values are clamped to 0..100 percent.
        {"#3;2;250;0;50#3~", 6, {{0, 0, 0xFF007F}}, 1, 0},
        // Registers beyond the last are ignored; a definition selects nothing.
        {"#300;2;0;100;0#300#2;2;0;100;0~", 6, {{0, 0, kRed}}, 1, 0},
        // The last band of the image, then below it.
        {many + "~", 6, {{0, 474, kRed}, {0, 479, kRed}}, 1, 474},
        {many + "-~-~", 0, {}, 1, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.substr(0, 40));
        GraphicsScreen g;
        EnterGraphics(g);
        Feed(g, kRedPen);
        Feed(g, c.data);
        EXPECT_EQ(PaintedPixels(g), c.painted);
        for (const Pixel& p : c.pixels) EXPECT_EQ(GraphicsPixel(g, p.x, p.y), p.colour) << p.x << "," << p.y;
        EXPECT_EQ(g.x, c.x);
        EXPECT_EQ(g.y, c.y);
    }
}

TEST(GraphicsScreen, TheEndOfTheDataFinishesAColourCommand) {
    GraphicsScreen g;
    EnterGraphics(g);
    Feed(g, "#4;2;0;0;100");
    EndSixel(g);
    Feed(g, "!3");  // an unfinished repeat is dropped
    EndSixel(g);
    Feed(g, "#4~");
    EXPECT_EQ(GraphicsPixel(g, 0, 0), 0x0000FFu);
    EXPECT_EQ(g.x, 1);
}

TEST(GraphicsScreen, EnteringClearsLeavingReleasesAndTheRegistersStay) {
    GraphicsScreen g;
    EXPECT_EQ(GraphicsPixel(g, 0, 0), 0u);  // no image: black, nothing to crash on
    Feed(g, std::string(kRedPen) + "~");
    EnterGraphics(g);
    Feed(g, "~-~");
    ClearGraphics(g);
    EXPECT_EQ(PaintedPixels(g), 0);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    LeaveGraphics(g);
    EXPECT_FALSE(g.shown);
    EXPECT_TRUE(g.image.pixels.empty());
    EnterGraphics(g);
    Feed(g, "~");
    EXPECT_EQ(GraphicsPixel(g, 0, 5), kRed);
}

TEST(GraphicsScreen, PaintsTheImageOnBlackAndDumpsIt) {
    GraphicsScreen g;
    EnterGraphics(g);
    Feed(g, std::string(kRedPen) + "~");
    for (int i = 0; i < 79; ++i) SixelByte(g, '-');
    Feed(g, "!639?~");
    SoftwareCanvas canvas(700, 500);
    canvas.FillRect({0, 0, 700, 500}, 0xFFFFFF);
    PaintGraphics(g, canvas, {0, 0, 700, 500});
    EXPECT_EQ(canvas.Pixel(0, 5), kRed);
    EXPECT_EQ(canvas.Pixel(639, 479), kRed);
    EXPECT_EQ(canvas.Pixel(1, 0), 0u);
    EXPECT_EQ(canvas.Pixel(650, 490), 0u);  // the rest of the client area is black

    const std::string ppm = GraphicsPpm(g);
    const std::string header = "P6\n640 480\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 640 * 480 * 3);
    EXPECT_EQ(ppm.substr(0, header.size()), header);
    EXPECT_EQ(ppm.substr(header.size(), 6), std::string("\xff\0\0\0\0\0", 6));
}

}  // namespace
}  // namespace qw::display
