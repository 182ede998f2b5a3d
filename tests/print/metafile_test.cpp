#include "print/metafile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "metafile_fixture.h"
#include "print_fixture.h"

namespace qw::print {
namespace {

using namespace testing;
using platform::PrintPoint;
using platform::RecordingDesktop;
using Shape = RecordingDesktop::Shape;

std::span<const uint8_t> Span(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// The file read and played over 1000 x 1000 dots of a recording canvas.
struct Played {
    RecordingDesktop desktop;
    std::string error;
    bool ok = false;
    const RecordingDesktop::Page& Page() const { return desktop.documents.at(0).pages.at(0); }
    std::vector<Shape> Paths() const {
        std::vector<Shape> out;
        for (const auto& s : Page().shapes)
            if (s.kind == Shape::kPath) out.push_back(s);
        return out;
    }
};

Played Play(const std::string& file) {
    Played p;
    std::optional<MetafileDrawing> d = ReadMetafile(Span(file), &p.error);
    p.ok = d.has_value();
    auto canvas = p.desktop.Open({}, nullptr);
    canvas->StartPage();
    if (d) PlayMetafile(*canvas, *d, 0, 0, 1000, 1000);
    return p;
}

std::string Pen(int index, int width, uint32_t colourRef) { return EmfRecord(38, Le32({index, 0, width, 0, colourRef})); }
std::string Brush(int index, uint32_t colourRef, int style = 0) { return EmfRecord(39, Le32({index, style, colourRef, 0})); }
std::string Select(int64_t index) { return EmfRecord(37, Le32({index})); }
std::string Rect(int l, int t, int r, int b) { return EmfRecord(43, Le32({l, t, r, b})); }
std::string MoveTo(int x, int y) { return EmfRecord(27, Le32({x, y})); }
std::string LineTo(int x, int y) { return EmfRecord(54, Le32({x, y})); }

TEST(Metafile, EmfShapesTextAndBitmap) {
    std::string face(64, '\0');
    std::memcpy(face.data(), Utf16Le(u"Courier New").data(), 22);
    const std::string font = EmfRecord(82, Le32({3, -10, 0, 900, 0, 700, 0x0101, 0}) + face);
    const std::string text = EmfRecord(84, Le32({0, 0, 0, 0, 1}) + LeFloat({1, 1}) +
                                               Le32({50, 60, 2, 76, 0, 0, 0, 0, 0, 0}) + Utf16Le(u"Hi"));
    const std::string dib = Dib24(2, 2, 0x336699);
    const std::string bitmap = EmfRecord(81, Le32({0, 0, 0, 0, 70, 70, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 20, 10}) + dib);
    const Played p = Play(Emf({Pen(1, 2, 0x0000FF), Select(1), Brush(2, 0xFF0000), Select(2), Rect(10, 10, 30, 20),
                               EmfRecord(42, Le32({40, 40, 60, 60})),  // ellipse
                               Select(0x80000005), Rect(0, 0, 5, 5),    // the hollow stock brush
                               EmfRecord(87, Le32({0, 0, 0, 0, 3}) + Le16({0, 90, 50, 90, 99, 99})),  // polyline
                               font, Select(3), EmfRecord(22, Le32({24})), EmfRecord(24, Le32({0x00FF00})), text,
                               bitmap}));
    ASSERT_TRUE(p.ok) << p.error;
    const auto paths = p.Paths();
    ASSERT_EQ(paths.size(), 4u);
    // Ten dots to a unit of the reference device; COLORREFs are blue-green-red.
    EXPECT_EQ(paths[0].path.contours.at(0),
              (std::vector<PrintPoint>{{100, 100}, {300, 100}, {300, 200}, {100, 200}}));
    EXPECT_EQ(paths[0].path.fill, 0x0000FFu);
    EXPECT_EQ(paths[0].path.penColour, 0xFF0000u);
    EXPECT_EQ(paths[0].pen, 20);
    EXPECT_EQ(paths[1].x, 400);
    EXPECT_EQ(paths[1].y, 400);
    EXPECT_EQ(paths[1].w, 200);
    EXPECT_EQ(paths[1].h, 200);
    EXPECT_FALSE(paths[2].path.fill);
    EXPECT_FALSE(paths[3].path.closed);
    EXPECT_FALSE(paths[3].path.fill);
    ASSERT_EQ(p.Page().texts.size(), 1u);
    const auto& t = p.Page().texts[0];
    EXPECT_EQ(t.text, u"Hi");
    EXPECT_EQ(t.font.family, "Courier New");
    EXPECT_EQ(t.font.heightDots, 100);
    EXPECT_TRUE(t.font.bold);
    EXPECT_TRUE(t.font.italic);
    EXPECT_TRUE(t.font.underline);
    EXPECT_EQ(t.font.rotation, 90);
    EXPECT_EQ(t.font.colour, 0x00FF00u);
    // The baseline at the reference point: the cell's top is an ascent
    // above it, turned with the text (to the left of the point).
    EXPECT_EQ(t.x, 500 - 80);
    EXPECT_EQ(t.y, 600);
    const Shape& picture = p.Page().shapes.back();
    ASSERT_EQ(picture.kind, Shape::kPicture);
    EXPECT_EQ(picture.x, 700);
    EXPECT_EQ(picture.w, 200);
    EXPECT_EQ(picture.h, 100);
    EXPECT_EQ(picture.pictureWidth, 2);
}

// Where a logical point lands: a line from it to itself shows it.
TEST(Metafile, EmfMappingModes) {
    auto world = [](float m11, float m22, float dx) { return EmfRecord(35, LeFloat({m11, 0, 0, m22, dx, 0})); };
    struct Case {
        const char* what;
        std::vector<std::string> setup;
        int x, y;
        PrintPoint want;
    } cases[] = {
        {"text, window origin", {EmfRecord(10, Le32({10, 10}))}, 20, 30, {100, 200}},
        {"anisotropic", {EmfRecord(17, Le32({8})), EmfRecord(9, Le32({200, 200})), EmfRecord(11, Le32({100, 50}))}, 40, 40, {200, 100}},
        {"isotropic", {EmfRecord(17, Le32({7})), EmfRecord(9, Le32({200, 200})), EmfRecord(11, Le32({100, 50}))}, 40, 40, {100, 100}},
        {"tenths of a millimetre, y up", {EmfRecord(17, Le32({2})), EmfRecord(12, Le32({0, 50}))}, 100, 200, {100, 300}},
        {"world transform", {world(2, 2, 5)}, 10, 10, {250, 200}},
        {"world then left-multiplied", {world(2, 2, 0), EmfRecord(36, LeFloat({1, 0, 0, 1, 5, 0}) + Le32({2}))}, 10, 10, {300, 200}},
        {"zero extent refused", {EmfRecord(17, Le32({8})), EmfRecord(9, Le32({0, 0}))}, 10, 10, {100, 100}},
        {"state restored", {EmfRecord(33), EmfRecord(10, Le32({10, 10})), EmfRecord(34, Le32({-1}))}, 10, 10, {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> records = c.setup;
        records.push_back(MoveTo(c.x, c.y));
        records.push_back(LineTo(c.x, c.y));
        const Played p = Play(Emf(records));
        ASSERT_TRUE(p.ok) << p.error;
        ASSERT_EQ(p.Paths().size(), 1u);
        EXPECT_EQ(p.Paths()[0].path.contours.at(0).at(0), c.want);
    }
}

TEST(Metafile, EmfPathsAndObjects) {
    const std::string bounds = Le32({0, 0, 0, 0});
    const Played p = Play(Emf({Brush(1, 0x000000), Select(1), EmfRecord(59), MoveTo(0, 0), LineTo(10, 0), LineTo(10, 10),
                               EmfRecord(61), Rect(20, 20, 30, 30), EmfRecord(60), EmfRecord(62, bounds),
                               // stroked without a fill; then a deleted pen changes nothing when selected
                               EmfRecord(59), MoveTo(50, 50), LineTo(60, 50), EmfRecord(60), EmfRecord(64, bounds),
                               Pen(2, 0, 0x0000FF), EmfRecord(40, Le32({2})), Select(2), LineTo(70, 70),
                               Select(9)}));  // beyond the table: passed over
    ASSERT_TRUE(p.ok) << p.error;
    const auto paths = p.Paths();
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0].path.contours.size(), 2u);  // nothing drew while the path was made
    EXPECT_TRUE(paths[0].path.closed);
    EXPECT_EQ(paths[0].path.fill, 0x000000u);
    EXPECT_EQ(paths[0].pen, 0);
    EXPECT_FALSE(paths[1].path.closed);
    EXPECT_FALSE(paths[1].path.fill);
    EXPECT_EQ(paths[2].path.penColour, 0x000000u);  // still the black pen
}

TEST(Metafile, WmfPlaceableWindowAndObjectSlots) {
    auto brush = [](uint32_t ref) { return WmfRecord(0x02FC, Le16({0}) + Le32({ref}) + Le16({0})); };
    auto select = [](int i) { return WmfRecord(0x012D, Le16({i})); };
    const std::string text = "Hey";
    const Played p = Play(Wmf({brush(0x0000FF), brush(0x00FF00), WmfRecord(0x01F0, Le16({0})), brush(0xFF0000),
                               select(0),  // the slot freed is taken again: the blue brush
                               WmfRecord(0x041B, Le16({250, 500, 0, 0})),  // bottom, right, top, left
                               WmfRecord(0x0324, Le16({3, 0, 0, 1000, 0, 1000, 500})),
                               WmfRecord(0x0521, Le16({3}) + text + '\0' + Le16({100, 200}))},
                              8, {0, 0, 1000, 500}));
    ASSERT_TRUE(p.ok) << p.error;
    const auto paths = p.Paths();
    ASSERT_EQ(paths.size(), 2u);
    // The box is the window: 1000 x 500 units over 1000 x 1000 dots.
    EXPECT_EQ(paths[0].path.contours.at(0), (std::vector<PrintPoint>{{0, 0}, {500, 0}, {500, 500}, {0, 500}}));
    EXPECT_EQ(paths[0].path.fill, 0x0000FFu);
    EXPECT_EQ(paths[1].path.contours.at(0).back(), (PrintPoint{1000, 1000}));
    ASSERT_EQ(p.Page().texts.size(), 1u);
    EXPECT_EQ(p.Page().texts[0].text, u"Hey");
    EXPECT_EQ(p.Page().texts[0].x, 200);
    EXPECT_EQ(p.Page().texts[0].y, 200);
}

TEST(Metafile, WmfWindowRecordsAndBitmap) {
    // No placeable header: the window the file sets is the drawing.
    const std::string dib = Dib24(4, 2, 0xFF0000);
    const Played p = Play(Wmf({WmfRecord(0x020B, Le16({100, 100})), WmfRecord(0x020C, Le16({200, 400})),
                               WmfRecord(0x0F43, Le32({0x00CC0020}) + Le16({0, 2, 4, 0, 0, 100, 200, 200, 300}) + dib)}));
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.Page().shapes.size(), 1u);
    const Shape& s = p.Page().shapes[0];
    EXPECT_EQ(s.kind, Shape::kPicture);
    EXPECT_EQ(s.x, 500);
    EXPECT_EQ(s.y, 500);
    EXPECT_EQ(s.w, 500);
    EXPECT_EQ(s.h, 500);
    EXPECT_EQ(s.pictureWidth, 4);
}

// A file that lies about itself is refused as a whole; nothing of it is drawn.
TEST(Metafile, BrokenFilesAreRefused) {
    std::string longRecord = Emf({Rect(0, 0, 10, 10)});
    longRecord[88 + 5] = char(0x7F);  // the rectangle's length runs past the end
    std::string oddRecord = Emf({Rect(0, 0, 10, 10)});
    oddRecord[88 + 4] = 22;
    const std::string shortDib = Dib24(2, 2, 0).substr(0, 44);
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"nothing", ""},
        {"not a metafile", "GIF89a" + std::string(100, '\0')},
        {"length beyond the file", longRecord},
        {"length not in whole words", oddRecord},
        {"points beyond the record", Emf({EmfRecord(86, Le32({0, 0, 0, 0, 1000}) + Le16({0, 0, 1, 1}))})},
        {"a count too large to be true", Emf({EmfRecord(3, Le32({0, 0, 0, 0, 0xFFFFFFFF}))})},
        {"polygon counts that disagree", Emf({EmfRecord(91, Le32({0, 0, 0, 0, 2, 3, 2, 2}) + Le16({0, 0, 1, 1, 2, 2}))})},
        {"bitmap bits cut short",
         Emf({EmfRecord(81, Le32({0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 12, 0, 0x00CC0020, 2, 2}) + shortDib)})},
        {"bitmap too large",
         Emf({EmfRecord(81, Le32({0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 12, 0, 0x00CC0020, 2, 2}) +
                                Le32({40, 65535, 65535}) + Le16({1, 24}) + Le32({0, 0, 0, 0, 0, 0}))})},
        {"header cut short", Emf({Rect(0, 0, 10, 10)}).substr(0, 60)},
        {"WMF record of no length", Wmf({Le32({0}) + Le16({0x041B})})},
        {"WMF polygon beyond its record", Wmf({WmfRecord(0x0324, Le16({500, 0, 0}))}, 8, {0, 0, 10, 10})},
        {"WMF header of the wrong size", Le16({1, 7, 0x300}) + std::string(40, '\0')},
        {"WMF that draws nothing", Wmf({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Played p = Play(c.file);
        EXPECT_FALSE(p.ok);
        EXPECT_FALSE(p.error.empty());
        EXPECT_TRUE(p.Page().shapes.empty());
    }
}

// The overlay of a markup job under every page it prints.
struct MetafileOverlayTest : PrintFixture, ::testing::Test {
    MetafileOverlayTest() {
        dir = std::filesystem::temp_directory_path() / ("qw-overlay-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        state.services.downloadDir = [this] { return dir.string(); };
    }
    ~MetafileOverlayTest() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(MetafileOverlayTest, UnderEveryPageOrNotAtAll) {
    std::ofstream(dir / "form.emf", std::ios::binary) << Emf({Brush(1, 0x808080), Select(1), Rect(0, 0, 50, 50)});
    std::ofstream(dir / "broken.wmf", std::ios::binary) << Wmf({Le32({1}) + Le16({0x041B})});
    ASSERT_TRUE(PrintText(state, "<PWML><PAGESIZE OVERLAY=form.emf>\r\none\fTwo\r\n"));
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_TRUE(DebugHas("Overlay file loaded")) << state.debug.text;
    ASSERT_EQ(desktop.documents.at(0).pages.size(), 2u);
    const platform::PageMetrics m = desktop.metrics;
    for (const auto& page : desktop.documents[0].pages) {
        ASSERT_FALSE(page.shapes.empty());
        EXPECT_EQ(page.shapes[0].kind, Shape::kPath);
        EXPECT_EQ(page.shapes[0].w, m.printableWidth / 2);  // half the frame: half the printable area
        EXPECT_EQ(page.shapes[0].h, m.printableHeight / 2);
        EXPECT_FALSE(page.texts.empty());
    }
    ASSERT_TRUE(PrintText(state, "<PWML><PAGESIZE OVERLAY=broken.wmf>\r\nstill printed\r\n"));
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_NE(state.debug.text.find("Overlay file could not be read: broken.wmf"), std::string::npos) << state.debug.text;
    ASSERT_EQ(desktop.documents.size(), 2u);
    EXPECT_TRUE(desktop.documents[1].pages.at(0).shapes.empty());
    EXPECT_EQ(RecordingDesktop::Lines(desktop.documents[1].pages[0]), std::vector<std::u16string>{u"still printed"});
}

}  // namespace
}  // namespace qw::print
