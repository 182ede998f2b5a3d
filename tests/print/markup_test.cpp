#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "print/barcode.h"
#include "print/markup_values.h"
#include "print/pcl_overlay.h"
#include "print/print_preview.h"
#include "text/utf8.h"
#include "print_fixture.h"

namespace qw::print {
namespace {

using platform::RecordingDesktop;

TEST(MarkupValues, Lengths) {
    struct Case {
        const char* text;
        double current;
        double perInch;
        std::optional<double> want;
    } cases[] = {
        {"1in", 0, 720, 720},      {"25.4mm", 0, 720, 720}, {"2.54cm", 0, 100, 100}, {"36pt", 0, 720, 360},
        {"15", 3, 720, 15},        {"15px", 3, 720, 15},    {"+10%", 12, 72, 13.2},  {"-25%", 12, 72, 9},
        {"50%", 12, 72, 6},        {"+2", 12, 72, 14},      {"-0.5in", 720, 720, 360}, {"2li", 0, 720, 200},
        {"in", 0, 720, {}},        {"12furlongs", 0, 720, {}}, {"", 0, 720, {}},
    };
    for (const auto& c : cases) {
        std::optional<double> got = ParseLength(c.text, c.current, c.perInch, 100);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (got) EXPECT_NEAR(*got, *c.want, 1e-9) << c.text;
    }
}

TEST(MarkupValues, ColoursAndPapers) {
    EXPECT_EQ(ParseColour("GREY50"), 0x808080u);  // 127.5 rounds up, by whole numbers
    EXPECT_EQ(ParseColour("gray"), 0xBFBFBFu);    // 75 percent: 191.25
    EXPECT_EQ(ParseColour("#1a2B3c"), 0x1A2B3Cu);
    EXPECT_EQ(ParseColour("navy"), 0x000080u);
    EXPECT_EQ(ParseColour("Magenta"), 0xFF00FFu);
    EXPECT_EQ(ParseColour("mauve"), 0xFFFFFFu);   // unknown: white
    EXPECT_EQ(ParsePaper("A4"), 9);
    EXPECT_EQ(ParsePaper("9"), 9);
    EXPECT_EQ(ParsePaper("quarto"), 15);
    EXPECT_EQ(ParsePaper("A0"), std::nullopt);
}

TEST(MarkupValues, Entities) {
    for (const char* name : {"eacute", "#233", "#D233", "#XE9", "#xe9", "#HE9"})
        EXPECT_EQ(EntityCharacter(name), U'\u00e9') << name;
    EXPECT_EQ(EntityCharacter("Euro"), U'\u20ac');
    EXPECT_EQ(EntityCharacter("permil"), U'\u2030');
    EXPECT_EQ(EntityCharacter("Eacute"), U'\u00c9');  // names keep their case
    EXPECT_EQ(EntityCharacter("eacutex"), std::nullopt);
    EXPECT_EQ(EntityCharacter("#xD800"), std::nullopt);
    EXPECT_EQ(EntityLength(u"&amp; rest"), 5u);
    EXPECT_EQ(EntityLength(u"& amp;"), 0u);           // a blank ends it: no entity
    EXPECT_EQ(EntityLength(u"&" + std::u16string(40, u'a') + u";"), 0u);  // too long
}

TEST(MarkupValues, Tags) {
    std::size_t length = 0;
    auto tag = ParseTag(u"<font Face='Arial, Courier' size=+1 b>text", &length);
    ASSERT_TRUE(tag);
    EXPECT_EQ(length, 38u);
    EXPECT_EQ(tag->name, "FONT");
    ASSERT_EQ(tag->attributes.size(), 3u);
    EXPECT_EQ(*tag->Find("FACE"), "Arial, Courier");
    EXPECT_EQ(*tag->Find("SIZE"), "+1");
    EXPECT_TRUE(ParseTag(u"</B>", &length)->closing);
    EXPECT_FALSE(ParseTag(u"< B>", &length));
    EXPECT_FALSE(ParseTag(u"<B never closed", &length));
}

TEST(Barcodes, CheckCharactersAndRefusals) {
    auto caption = [](Symbology s, const char* data, bool check = true) {
        auto b = EncodeBarcode({s, data, "", check, false});
        return b ? b->caption : std::string("(illegal)");
    };
    EXPECT_EQ(caption(Symbology::kCode39, "CODE39"), "CODE39W");  // 75 modulo 43 is 32: W
    EXPECT_EQ(caption(Symbology::kCode39, "CODE39", false), "CODE39");
    EXPECT_EQ(caption(Symbology::kUpcA, "12345"), "(illegal)");
    EXPECT_EQ(caption(Symbology::kUpcA, "03600029145"), "036000291452");
    EXPECT_EQ(caption(Symbology::kUpcA, "036000291453"), "(illegal)");  // a wrong check digit
    EXPECT_EQ(caption(Symbology::kEan13, "400638133393"), "4006381333931");
    EXPECT_EQ(caption(Symbology::kEan8, "9638507"), "96385074");
    EXPECT_EQ(caption(Symbology::kUpcE, "0425261"), "04252614");
    EXPECT_EQ(caption(Symbology::kInterleaved2of5, "1234"), "012348");  // check 8, then a 0 in front
    EXPECT_EQ(caption(Symbology::kCode11, "123-45"), "123-455");
    EXPECT_EQ(caption(Symbology::kCodabar, "40156", false), "40156");
    EXPECT_EQ(caption(Symbology::kPostnet, "12345"), "12345");
    EXPECT_EQ(caption(Symbology::kPostnet, "1234"), "(illegal)");
    EXPECT_EQ(caption(Symbology::kCode128, "\xe9"), "(illegal)");
    EXPECT_EQ(EncodeBarcode({Symbology::kUpcA, "03600029145", "12", true, false})->supplementCaption, "12");
    EXPECT_FALSE(EncodeBarcode({Symbology::kUpcA, "03600029145", "123", true, false}));
    EXPECT_EQ(Code39FullAscii("a$%"), "+A$%");
}

TEST(Barcodes, ModuleCounts) {
    // Fixed widths of the fixed-length symbols: EAN-13 and UPC-A 95 modules,
    // EAN-8 67, UPC-E 51; Code 128 is 11 per symbol and 13 for the stop.
    EXPECT_EQ(EncodeBarcode({Symbology::kEan13, "400638133393"})->Modules(), 95);
    EXPECT_EQ(EncodeBarcode({Symbology::kUpcA, "03600029145"})->Modules(), 95);
    EXPECT_EQ(EncodeBarcode({Symbology::kEan8, "9638507"})->Modules(), 67);
    EXPECT_EQ(EncodeBarcode({Symbology::kUpcE, "0425261"})->Modules(), 51);
    // Start C, 12 34 56, check, stop: the digits go in pairs.
    EXPECT_EQ(EncodeBarcode({Symbology::kCode128, "123456"})->Modules(), 11 * 5 + 13);
    EXPECT_EQ(EncodeBarcode({Symbology::kCode128B, "123456"})->Modules(), 11 * 8 + 13);
}

TEST(PclOverlay, OnePageMacroPerFormFeedPage) {
    const std::string file = "\x1b(8U\x1b&l66Epage1\f\x1b*t300Rpage2\fpage3";
    PclOverlay o = BuildPclOverlay(file);
    EXPECT_EQ(o.pages, 3);
    EXPECT_EQ(o.macros.rfind("\x1b&f4001Y\x1b&f0X\x1b(8U\x1b&l66Epage1\x1b&f1X\x1b&f4001y9X", 0), 0u) << o.macros;
    // The later pages repeat the state seen before them.
    EXPECT_NE(o.macros.find("\x1b&f4002Y\x1b&f0X\x1b&l66E\x1b(8U"), std::string::npos);
    EXPECT_NE(o.macros.find("\x1b&f4003Y\x1b&f0X\x1b&l66E\x1b*t300R\x1b(8U"), std::string::npos);
    EXPECT_EQ(PclOverlayCall(1, 3), "\x1b&f4001y4X");
    EXPECT_EQ(PclOverlayCall(3, 3), "\x1b&f4003y4X");
    EXPECT_EQ(PclOverlayCall(4, 3), "\x1b&f4001y4X");
}

TEST(PrintPreview, EditedValues) {
    PreviewLayout l;
    l.page.dpiX = l.page.dpiY = 600;
    l.page.offsetLeft = l.page.offsetTop = 50;
    l.page.printableWidth = 4900;
    l.page.printableHeight = 6400;
    l.left = 100, l.right = 4800, l.top = 0, l.bottom = 4000;
    l.lineHeightPoints = 12;
    l.charWidthPoints = 7.2;
    l.linesPerPage = 66;
    l.columns = 80;
    ApplyPreviewValue(l, PreviewField::kLeft, 1.5);
    EXPECT_EQ(l.left, 850);
    EXPECT_EQ(PreviewFieldText(l, PreviewField::kLeft), "   1.500");
    ApplyPreviewValue(l, PreviewField::kLinesPerInch, 8);
    EXPECT_DOUBLE_EQ(l.lineHeightPoints, 9);
    EXPECT_EQ(l.bottom, 4950);  // 66 lines at 8 per inch: 8.25 inches below the top
    const PreviewLayout before = l;
    for (PreviewField f : {PreviewField::kLinesPerPage, PreviewField::kLinesPerInch, PreviewField::kCharsPerInch})
        for (double v : {0.0, -3.0}) ApplyPreviewValue(l, f, v);
    EXPECT_EQ(l.linesPerPage, before.linesPerPage);
    EXPECT_DOUBLE_EQ(l.lineHeightPoints, before.lineHeightPoints);
    EXPECT_DOUBLE_EQ(l.charWidthPoints, before.charWidthPoints);
    // A wider left margin makes 80 columns too wide for 10 cpi: the width shrinks.
    ApplyPreviewValue(l, PreviewField::kLeft, 2.5);
    EXPECT_LT(l.charWidthPoints, 7.2);
}

// Markup through the print stream onto the recording canvas.
struct MarkupStreamTest : PrintFixture, ::testing::Test {
    MarkupStreamTest() {
        desktop.metrics = {600, 600, 5100, 6600, 4900, 6400, 50, 50};
        dir = std::filesystem::temp_directory_path() / ("qw-markup-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "downloads");
        state.services.downloadDir = [this] { return (dir / "downloads").string(); };
    }
    ~MarkupStreamTest() override { std::filesystem::remove_all(dir); }
    const RecordingDesktop::Page& Print(const std::string& job) {
        EXPECT_TRUE(PrintText(state, job));
        EXPECT_TRUE(CloseJob(state, false));
        static const RecordingDesktop::Page none;
        return desktop.documents.empty() || desktop.documents.back().pages.empty() ? none
                                                                                  : desktop.documents.back().pages[0];
    }
    const RecordingDesktop::Text* Find(const RecordingDesktop::Page& page, std::u16string_view text) {
        for (const auto& t : page.texts)
            if (t.text == text) return &t;
        return nullptr;
    }
    static void WriteBitmap(const std::filesystem::path& path, int w, int h) {
        std::ofstream(path, std::ios::binary) << Bitmap24(w, h);
    }
    std::filesystem::path dir;
};

TEST_F(MarkupStreamTest, MarginsInTheMarkupsUnits) {
    const auto& page = Print("<PWML><BODY DOTSPERINCH=720 LEFTMARGIN=1in TOPMARGIN=72pt>\r\nFirst\r\n");
    const auto* t = Find(page, u"First");
    ASSERT_TRUE(t) << state.debug.text;
    EXPECT_EQ(t->x, 550);  // 600 dots less the printer's 50
    EXPECT_EQ(t->y, 550);
}

TEST_F(MarkupStreamTest, ColumnsFillBeforeTheNextPage) {
    const auto& page = Print("<PWML><PAGESIZE LENGTH=2><BODY COLUMNOFFSET=3in>\r\na\r\nb\r\nc\r\nd\r\ne\r\n");
    const auto* c = Find(page, u"c");
    ASSERT_TRUE(c) << state.debug.text;
    EXPECT_EQ(c->x, 1800);  // three inches at 600 dpi
    EXPECT_EQ(c->y, Find(page, u"a")->y);
    EXPECT_EQ(Find(page, u"e")->x, 3600);
    EXPECT_EQ(desktop.documents.back().pages.size(), 1u);  // 4900 dots hold a third column
}

TEST_F(MarkupStreamTest, FontsAndText) {
    desktop.substitute["Gothic Antique"] = "Courier New";
    const auto& page = Print(
        "<HTML>\r\nx<FONT FACE='Gothic Antique'>y<FONT FACE=\"Courier New\">\r\n<FONT SIZE=3>small&nbsp;&eacute;e&#x301;</FONT>\r\n<H1>Title</H1>\r\n<FOO>plain &bogus; & more\r\n"
        "<FONT POINTSIZE=12><FONT POINTSIZE=+10%>bigger\r\n");
    const auto* small = Find(page, u"small\u00a0\u00e9\u00e9");  // the mark composes with its letter
    ASSERT_TRUE(small) << state.debug.text;
    EXPECT_EQ(small->font.heightDots, 83);  // 10 points at 600 dpi
    const auto* title = Find(page, u"Title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font.heightDots, 200);  // 24 points
    EXPECT_TRUE(title->font.bold);
    EXPECT_TRUE(Find(page, u"plain &bogus; & more"));
    EXPECT_TRUE(DebugHas("Unknown tag: <FOO>"));
    EXPECT_TRUE(DebugHas("Requested font: Gothic Antique\r\n   Got font: Courier New"));
    EXPECT_TRUE(DebugHas("Unknown character entity: &bogus"));
    const auto* bigger = Find(page, u"bigger");
    ASSERT_TRUE(bigger);
    EXPECT_EQ(bigger->font.heightDots, 110);  // 13.2 points
}

TEST_F(MarkupStreamTest, RulesBarcodesAndPictures) {
    WriteBitmap(dir / "downloads" / "logo.bmp", 30, 20);
    WriteBitmap(dir / "elsewhere.bmp", 30, 20);
    const auto& page = Print("<PWML>\r\nabove\r\n<HR SIZE=12 WIDTH=600 COLOR=RED>\r\n"
                             "<BARCODE STYLE=UPCA SRC=12345>\r\n<BARCODE STYLE=CODE39 SRC=AB CAPTION=OFF>\r\n"
                             "<IMG SRC=logo.bmp WIDTH=60><IMG SRC=" + (dir / "elsewhere.bmp").string() + ">\r\n");
    ASSERT_TRUE(Find(page, u"Illegal barcode")) << state.debug.text;
    int fills = 0, pictures = 0;
    for (const auto& s : page.shapes) {
        if (s.kind == RecordingDesktop::Shape::kFill && s.colour == 0xFF0000) {
            EXPECT_EQ(s.w, 3000);  // 600 markup dots at 120 per inch
            EXPECT_EQ(s.h, 60);
        }
        if (s.kind == RecordingDesktop::Shape::kFill && s.colour == 0) ++fills;
        if (s.kind == RecordingDesktop::Shape::kPicture) {
            ++pictures;
            EXPECT_EQ(s.w, 300);  // 60 image dots at 120 per inch
            EXPECT_EQ(s.h, 200);  // in proportion
        }
    }
    EXPECT_EQ(fills, 5 * 5);      // *AB, the check character, *: 5 bars a character
    EXPECT_EQ(pictures, 1);       // the picture outside the download folder is not read
    EXPECT_TRUE(state.debug.text.find("outside the download folder") != std::string::npos) << state.debug.text;
}

TEST_F(MarkupStreamTest, BarcodeLeadsAndTranslation) {
    struct Case {
        const char* attributes;
        Symbology style;
        const char* encoded;  // empty: "Illegal barcode"
    } cases[] = {
        {"STYLE=CODE39 SRC=ab TRANSLATION=aAbB LEADIN=X LEADOUT=Z", Symbology::kCode39, "XABZ"},
        {"STYLE=UPCA SRC=1234567890x TRANSLATION=x5", Symbology::kUpcA, "12345678905"},
        {"STYLE=UPCA SRC=12345 LEADIN=000000", Symbology::kUpcA, "00000012345"},
        {"STYLE=EAN8 SRC=123 LEADOUT=4567", Symbology::kEan8, "1234567"},
        {"STYLE=UPCA SRC=1234567890x", Symbology::kUpcA, ""},
        {"STYLE=EAN8 SRC=1234567 LEADIN=1", Symbology::kEan8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const auto& page = Print(std::string("<PWML>\r\n<BARCODE ") + c.attributes + ">\r\n");
        if (!*c.encoded) {
            EXPECT_TRUE(Find(page, u"Illegal barcode"));
            continue;
        }
        auto code = EncodeBarcode({c.style, c.encoded});
        ASSERT_TRUE(code);
        EXPECT_TRUE(Find(page, std::u16string(code->caption.begin(), code->caption.end()))) << state.debug.text;
    }
}

TEST_F(MarkupStreamTest, BarcodeRotation) {
    {
        const auto& page = Print("<PWML>\r\n<BARCODE STYLE=CODE39 SRC=A CAPTION=OFF ROTATION=90>after\r\n");
        int left = INT_MAX, bars = 0, across = 0;
        for (const auto& s : page.shapes) {
            if (s.kind != RecordingDesktop::Shape::kFill) continue;
            ++bars;
            EXPECT_GT(s.w, s.h);  // the bars lie across the page
            left = std::min(left, s.x);
            across = std::max(across, s.w);
        }
        EXPECT_EQ(bars, 4 * 5);  // *, A, the check character A, *
        const auto* after = Find(page, u"after");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->x, left + across);  // past the bars' height, now their width
    }
    // Any other angle: the bars are turned rectangles, the caption turns too.
    const auto& page = Print("<PWML>\r\n<BARCODE STYLE=CODE39 SRC=A ROTATION=-315>\r\n");
    int turned = 0;
    for (const auto& s : page.shapes) {
        EXPECT_EQ(s.kind, RecordingDesktop::Shape::kPath);
        if (s.kind == RecordingDesktop::Shape::kPath && s.path.contours.at(0).size() == 4) ++turned;
    }
    EXPECT_EQ(turned, 4 * 5);
    ASSERT_EQ(page.texts.size(), 1u);
    EXPECT_EQ(page.texts[0].font.rotation, 45);
}

TEST_F(MarkupStreamTest, MetaTurnsTheRestToUtf8) {
    const auto& page = Print("<PWML>\r\nbefore \xE9\r\n<META CONTENT='text/html; charset=UTF-8'>after \xC3\xA9\r\n"
                             "<XMP><META CONTENT='charset=utf-8'></XMP>\r\n");
    EXPECT_TRUE(Find(page, u"before \u00e9")) << state.debug.text;
    EXPECT_TRUE(Find(page, u"after \u00e9"));
    EXPECT_TRUE(Find(page, u"<META CONTENT='charset=utf-8'>"));  // printed, as XMP prints tags
    Print("<PWML>\r\nab\r\n<META CONTENT='charset=UTF-8'>\xC3\xA9\xC3\xA9\xC3\xA9\r\n");
    EXPECT_TRUE(DebugHas("Longest line is 3 columns")) << state.debug.text;

    // After the wizard's lines the text goes straight to the page, in
    // pieces that may cut the tag.
    std::string job = "<PWML>\r\n";
    for (std::size_t i = 0; i < kWizardLines; ++i) job += "line\r\n";
    ASSERT_TRUE(PrintText(state, job));
    for (const char* piece : {"\xE9 <ME", "TA CONTENT=\"CHARSET=UTF-8\">\xC3", "\xA9\r\n"}) ASSERT_TRUE(PrintText(state, piece));
    ASSERT_TRUE(CloseJob(state, false));
    const auto& pages = desktop.documents.back().pages;
    const auto lines = RecordingDesktop::Lines(pages.back());
    EXPECT_EQ(lines.back(), u"\u00e9 \u00e9");
}

TEST_F(MarkupStreamTest, PclOverlayGoesRawUnderEveryPage) {
    settings::Set(record, settings::kPrintPreview, true);  // nothing to preview on the raw path
    desktop.preview = [](platform::PrintPreviewModel&) { return false; };
    std::ofstream(dir / "downloads" / "form.pcl", std::ios::binary) << "one\ftwo\fthree";
    ASSERT_TRUE(PrintText(state, "<PWML><PAGESIZE OVERLAY=form.pcl>\r\n<B>1</B>&amp;\f2\f3\f4\r\n"));
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_TRUE(DebugHas("PCL macro contains 3 pages"));
    EXPECT_TRUE(desktop.documents.empty());
    ASSERT_EQ(spooler.jobs.size(), 1u);
    const std::string& bytes = spooler.jobs[0].bytes;
    const std::string macros = BuildPclOverlay("one\ftwo\fthree").macros;
    ASSERT_EQ(bytes.rfind(macros, 0), 0u) << bytes;
    EXPECT_EQ(bytes.substr(macros.size()), "\r\n1&" + PclOverlayCall(1, 3) + "\f2" + PclOverlayCall(2, 3) + "\f3" +
                                               PclOverlayCall(3, 3) + "\f4\r\n" + PclOverlayCall(4, 3) + "\f");
}

TEST_F(MarkupStreamTest, MissingOverlayIsReported) {
    ASSERT_TRUE(PrintText(state, "<PWML><PAGESIZE OVERLAY=none.pcl>\r\ntext\r\n"));
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_NE(state.debug.text.find("Unable to load overlay file: none.pcl"), std::string::npos) << state.debug.text;
    EXPECT_TRUE(spooler.jobs.empty());  // printed at High level without it
    ASSERT_EQ(desktop.documents.size(), 1u);
    EXPECT_EQ(RecordingDesktop::Lines(desktop.documents[0].pages.at(0)), std::vector<std::u16string>{u"text"});
}

// Markup from the host that asks for too much: it prints what it can and ends.
TEST_F(MarkupStreamTest, HostileMarkupEndsCleanly) {
    std::string big;
    for (int i = 0; i < 400; ++i) big += "<BIG><SUP>";
    const std::string cases[] = {
        "<PWML><BODY LEFTMARGIN=99999999999999999999999999999in TOPMARGIN=-5in GUTTER=1e9>\r\ntext\r\n",
        "<PWML><PAGESIZE DOTSPERINCH=0 X=99999999999 LINESPACING=0 ROTATEPITCH=0 LENGTH=-3>\r\ntext\r\n",
        "<PWML>\r\n" + big + "text\r\n",
        "<PWML>\r\n<GOTO Y=99999999999in X=-99999in>text<HR SIZE=99999999in WIDTH=-5>\r\n",
        "<PWML>\r\n<IMG SRC=/dev/zero WIDTH=99999999><IMG SRC=../../etc/passwd><BARCODE SRC=\"" +
            std::string(3000, '1') + "\" STYLE=CODE128 BARWIDTH=9999in>\r\n",
        "<PWML>\r\n<FONT SIZE=+999999 POINTSIZE=1e99 PITCH=0.0000001 ROTATION=99999999999>text &#99999999999; &#x110000;\r\n",
        "<PWML>\r\n<" + std::string(5000, 'A') + " unterminated\r\n&" + std::string(5000, 'b') + "\r\n",
    };
    for (const auto& job : cases) {
        desktop.documents.clear();
        EXPECT_TRUE(PrintText(state, job));
        EXPECT_TRUE(CloseJob(state, false)) << job.substr(0, 80);
        for (const auto& doc : desktop.documents) EXPECT_LT(doc.pages.size(), 10u) << job.substr(0, 80);
    }
}

TEST_F(MarkupStreamTest, LegacyAndListingModes) {
    const auto& page = Print("<PWML>\r\n<LEGACY TRIGGER=126>a<b>&amp;~<B>bold~</B>\r\n~</LEGACY><XMP><I>&amp;</XMP>\r\n");
    EXPECT_TRUE(Find(page, u"a<b>&amp;")) << state.debug.text;
    const auto* bold = Find(page, u"bold");
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->font.bold);
    EXPECT_TRUE(Find(page, u"<I>&amp;"));
}

}  // namespace
}  // namespace qw::print
