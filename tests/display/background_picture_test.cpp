#include "display/background_picture.h"

#include <gtest/gtest.h>

namespace qw::display {
namespace {

std::vector<uint8_t> InfoHeader(int32_t w, int32_t h, uint16_t bpp) {
    std::vector<uint8_t> b(40, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, uint32_t(w));
    put32(8, uint32_t(h));
    b[12] = 1;
    b[14] = uint8_t(bpp);
    return b;
}

TEST(BackgroundPicture, DecoderByExtension) {
    EXPECT_EQ(PictureFormatForName("sky.GIF"), PictureFormat::Gif);
    EXPECT_EQ(PictureFormatForName("a/b.jpeg"), PictureFormat::Jpeg);
    EXPECT_EQ(PictureFormatForName("C:\\pics\\x.Jpg"), PictureFormat::Jpeg);
    EXPECT_EQ(PictureFormatForName("logo.bmp"), PictureFormat::Bmp);
    EXPECT_EQ(PictureFormatForName("dir.jpg/noext"), PictureFormat::Bmp);
}

TEST(BackgroundPicture, DamagedAndHostileFilesAreRefused) {
    // A JPEG cut short: no end marker.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1};
    EXPECT_FALSE(CheckPictureBytes(jpeg, PictureFormat::Jpeg).ok);
    // A JPEG whose frame claims 65535 x 65535.
    std::vector<uint8_t> huge = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 8, 0xFF, 0xFF, 0xFF, 0xFF, 3,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xD9};
    PictureCheck c = CheckPictureBytes(huge, PictureFormat::Jpeg);
    EXPECT_FALSE(c.ok);
    EXPECT_NE(c.error.find("too large"), std::string::npos);
    EXPECT_FALSE(CheckPictureBytes({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0}, PictureFormat::Gif).ok);
    EXPECT_FALSE(CheckPictureBytes({}, PictureFormat::Bmp).ok);
    // A bitmap promising more pixels than it holds.
    auto bmp = InfoHeader(100, 100, 24);
    bmp.resize(bmp.size() + 50);
    EXPECT_FALSE(CheckPictureBytes(bmp, PictureFormat::Bmp).ok);
    EXPECT_FALSE(CheckPictureBytes(InfoHeader(1 << 20, 1 << 20, 24), PictureFormat::Bmp).ok);
}

TEST(BackgroundPicture, BareBitmapGetsItsFileHeader) {
    auto bmp = InfoHeader(2, 2, 24);
    bmp.resize(bmp.size() + 16, 0x80);  // two rows of 8 bytes (6 padded to 8)
    PictureCheck c = CheckPictureBytes(bmp, PictureFormat::Bmp);
    ASSERT_TRUE(c.ok) << c.error;
    ASSERT_EQ(c.bytes.size(), bmp.size() + 14);
    EXPECT_EQ(c.bytes[0], 'B');
    EXPECT_EQ(c.bytes[1], 'M');
    EXPECT_EQ(c.bytes[10], 54);  // pixels follow the two headers
}

TEST(BackgroundPicture, PlacementKeepsAspectAndMovesWithTheViewport) {
    Picture pic;
    pic.width = 200;
    pic.height = 100;
    pic.pixels.assign(200 * 100, 0);
    CellGeometry g;
    g.cellWidth = 10;
    g.cellHeight = 20;
    g.leftMargin = 4;
    g.topMargin = 4;
    PictureSettings s;
    s.mode = 1;  // cells 1,1 to 40,10
    s.placeLeft = 1;
    s.placeTop = 1;
    s.placeRight = 40;
    s.placeBottom = 10;
    PictureLayout l = LayoutPicture(s, pic, g, 80, 25, 1000, 1000);
    EXPECT_EQ(l.destination, (Rect{4, 4, 400, 200}));
    EXPECT_EQ(l.source, (Rect{0, 0, 200, 100}));
    s.mode = 2;
    l = LayoutPicture(s, pic, g, 80, 25, 1000, 600);
    EXPECT_EQ(l.destination, (Rect{0, 0, 1000, 600}));
    s.mode = 0;
    s.placeLeft = 0;
    s.placeTop = 0;
    s.placeRight = 400;
    s.placeBottom = 400;
    g.firstVisibleCol = 10;  // 100 px scrolled away: the source is cut in proportion
    l = LayoutPicture(s, pic, g, 80, 25, 1000, 1000);
    EXPECT_EQ(l.destination, (Rect{4, 4, 300, 200}));
    EXPECT_EQ(l.source, (Rect{50, 0, 150, 100}));
}

TEST(BackgroundPicture, ContrastAndBrightness) {
    Picture p;
    p.width = 2;
    p.height = 1;
    p.pixels = {0x804020, 0xFFFFFF};
    Picture same = AdjustPicture(p, 1000, 1000);
    EXPECT_EQ(same.pixels, p.pixels);
    Picture a = AdjustPicture(p, 500, 2000);  // + 128, half the value
    EXPECT_EQ(a.pixels[0], Rgb((128 + 64) << 16 | (128 + 32) << 8 | (128 + 16)));
    EXPECT_EQ(a.pixels[1], 0xFFFFFFu);
    Picture dark = AdjustPicture(p, 1000, 0);  // - 128
    EXPECT_EQ(dark.pixels[0], Rgb(0x000000));
    int c = 0, l = 0;
    ContrastFromMouse(320, 120, 640, 480, c, l);
    EXPECT_EQ(c, 500);
    EXPECT_EQ(l, 1500);
    ContrastFromMouse(-40, 900, 640, 480, c, l);  // dragged out beyond the lower left
    EXPECT_EQ(c, 0);
    EXPECT_EQ(l, 0);
}

}  // namespace
}  // namespace qw::display
