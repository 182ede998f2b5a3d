#include "print/print_stream.h"

#include <gtest/gtest.h>

#include "text/hex.h"

#include "print/print_preview.h"
#include "print/print_sources.h"
#include "print_fixture.h"

namespace qw::print {
namespace {

using platform::RecordingDesktop;
namespace st = settings;

struct PrintStreamTest : PrintFixture, ::testing::Test {
    void PrintLines(const std::vector<std::string>& lines) {
        for (const auto& l : lines) ASSERT_TRUE(PrintText(state, l));
    }
};

std::string Body(int n) { return "item " + std::to_string(n * 7919 % 100003) + std::string(std::size_t(n % 17), '.') + "\r\n"; }

TEST_F(PrintStreamTest, EscapeLateInTheJobSwitchesToTheSpooler) {
    std::string all;
    std::vector<std::string> lines;
    for (int i = 1; i <= 400; ++i) lines.push_back(i == 300 ? "\x1b(s3B bold line\r\n" : Body(i));
    for (const auto& l : lines) all += l;
    PrintLines(lines);
    EXPECT_TRUE(spooler.jobs.empty());  // still collecting
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_TRUE(DebugHas("Print stream contains escape sequences, switching to Spooler mode"));
    ASSERT_EQ(spooler.jobs.size(), 1u);
    EXPECT_EQ(spooler.jobs[0].bytes, all);
    EXPECT_TRUE(spooler.jobs[0].finished);
    EXPECT_TRUE(desktop.documents.empty());
    EXPECT_TRUE(DebugHas("Closed spooler print job"));
}

TEST_F(PrintStreamTest, PostScriptGoesToTheLanguageLevel) {
    st::Set(record, st::kPrinterLanguageLevel, uint8_t(PrintLevel::kRaw));
    st::Set(record, st::kRawPortName, "LPT1:");
    PrintLines({"%!PS-Adobe-3.0\n", "showpage\n"});
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_TRUE(DebugHas("Print stream contains PostScript, switching to Raw mode"));
    EXPECT_EQ(devices.contents["LPT1:"], "%!PS-Adobe-3.0\nshowpage\n");
}

TEST_F(PrintStreamTest, SevenHundredLinesAreAnalysedBeforeTheEnd) {
    for (int i = 0; i < 699; ++i) ASSERT_TRUE(PrintText(state, Body(i)));
    EXPECT_TRUE(desktop.documents.empty());
    ASSERT_TRUE(PrintText(state, Body(699) + "after\r\n"));  // the 700th line, and one more
    ASSERT_EQ(desktop.documents.size(), 1u);
    EXPECT_EQ(state.wizard.stage, WizardStage::kAnalysed);
    ASSERT_TRUE(CloseJob(state, false));
    const auto& doc = desktop.documents[0];
    EXPECT_TRUE(doc.finished);
    auto last = RecordingDesktop::Lines(doc.pages.back());
    EXPECT_EQ(last.back(), u"after");
    EXPECT_EQ(state.wizard.stage, WizardStage::kIdle);
}

TEST_F(PrintStreamTest, ShortJobIsAnalysedAtClose) {
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(PrintText(state, Body(i)));
    EXPECT_TRUE(desktop.documents.empty());
    ASSERT_TRUE(CloseJob(state, false));
    ASSERT_EQ(desktop.documents.size(), 1u);
    EXPECT_TRUE(DebugHas("Data contains no pagefeeds; processed 10 lines"));
    EXPECT_TRUE(DebugHas("Closed print job"));
    EXPECT_EQ(RecordingDesktop::Lines(desktop.documents[0].pages[0]).size(), 10u);
}

TEST_F(PrintStreamTest, PatternPagesBreakWhereTheHostsPagesDo) {
    std::vector<std::string> lines;
    for (int p = 0; p < 3; ++p)
        for (int l = 0; l < 66; ++l)
            lines.push_back(l == 0 ? "ACME WIDGETS      QUARTERLY REPORT\r\n" : l == 65 ? "\r\n" : Body(p * 100 + l));
    PrintLines(lines);
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_TRUE(DebugHas("Page length assumed to be 66 based on pattern analysis"));
    ASSERT_EQ(desktop.documents.size(), 1u);
    const auto& pages = desktop.documents[0].pages;
    ASSERT_EQ(pages.size(), 3u);
    for (const auto& page : pages) EXPECT_EQ(RecordingDesktop::Lines(page).front(), u"ACME WIDGETS      QUARTERLY REPORT");
}

TEST_F(PrintStreamTest, PageWordSpacingGivesTheLength) {
    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i) lines.push_back(Body(i));
    lines[0] = "PAGE 1\r\n";
    lines[60] = "PAGE 2\r\n";
    lines[120] = "PAGE 3\r\n";
    PrintLines(lines);
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_TRUE(DebugHas("Page length assumed to be 60 based on spacing of the word \"PAGE\""));
    EXPECT_EQ(desktop.documents[0].pages.size(), 3u);
}

TEST_F(PrintStreamTest, OrientationAndPitchFollowTheLongestLine) {
    st::Set(record, st::kAutoOrientation, true);
    struct Case {
        int columns;
        bool landscape;
        int charWidth;
    } cases[] = {{80, false, 30}, {132, true, 0}};
    for (const auto& c : cases) {
        desktop.documents.clear();
        PrintLines({std::string(std::size_t(c.columns), 'w') + "\r\n", "short\r\n"});
        ASSERT_TRUE(CloseJob(state, false));
        ASSERT_EQ(desktop.documents.size(), 1u);
        EXPECT_EQ(desktop.documents[0].landscape, c.landscape) << c.columns;
        EXPECT_EQ(DebugHas("Switching to landscape due to line length"), c.landscape);
        EXPECT_TRUE(DebugHas("Longest line is " + std::to_string(c.columns) + " columns"));
        const auto& font = desktop.documents[0].pages[0].texts[0].font;
        if (c.charWidth) EXPECT_EQ(font.widthDots, c.charWidth);
        // Every column fits across the page.
        EXPECT_LE(c.columns * font.widthDots, c.landscape ? desktop.metrics.printableHeight : desktop.metrics.printableWidth);
        state.debug.text.clear();
    }
}

TEST_F(PrintStreamTest, WastedFirstPageIsDropped) {
    PrintLines({"\r\n", "   \r\n", "\f", "real text\r\n"});
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_TRUE(DebugHas("Wasted page at beginning eliminated"));
    ASSERT_EQ(desktop.documents[0].pages.size(), 1u);
    EXPECT_EQ(RecordingDesktop::Lines(desktop.documents[0].pages[0]), std::vector<std::u16string>{u"real text"});
}

TEST_F(PrintStreamTest, EndlessLineIsBounded) {
    std::string chunk(16 * 1024, 'z');
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(PrintText(state, chunk));
    for (const auto& e : state.wizard.entries) EXPECT_LE(e.size(), kMaxLineBytes);
    EXPECT_GE(state.wizard.entries.size(), 5u);
    ASSERT_TRUE(CloseJob(state, false));
    UseWizard(false);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(PrintText(state, chunk));
    EXPECT_LE(state.job.layout.pending.size(), kMaxLineBytes);
    ASSERT_TRUE(CloseJob(state, false));
}

TEST_F(PrintStreamTest, FlushTimerClosesAnIdleJob) {
    UseWizard(false);
    st::Set(record, st::kFlushTimer, int16_t(5));
    ASSERT_TRUE(PrintText(state, "job one\r\n"));
    ASSERT_TRUE(JobOpen(state));
    clock.now += 4000;
    PrintIdle(state, clock.now);
    EXPECT_TRUE(JobOpen(state));
    clock.now += 1000;  // 5 s of 18 ticks of 55 ms: 4950 ms
    PrintIdle(state, clock.now, /*captureRunning=*/true);
    EXPECT_TRUE(JobOpen(state));
    PrintIdle(state, clock.now);
    EXPECT_FALSE(JobOpen(state));
    ASSERT_EQ(desktop.documents.size(), 1u);
    EXPECT_TRUE(desktop.documents[0].finished);
    // Each text moves the deadline.
    ASSERT_TRUE(PrintText(state, "job two\r\n"));
    clock.now += 4000;
    ASSERT_TRUE(PrintText(state, "more\r\n"));
    clock.now += 4000;
    PrintIdle(state, clock.now);
    EXPECT_TRUE(JobOpen(state));
}

TEST_F(PrintStreamTest, LevelsReachTheirDestinations) {
    UseWizard(false);
    struct Case {
        PrintLevel level;
        const char* rawName;
        bool serial;
        const char* opened;   // debug line on opening
        const char* closed;
    } cases[] = {
        {PrintLevel::kSpooler, "", false, "Printer opened in spooler mode: (default)", "Closed spooler print job"},
        {PrintLevel::kLow, "", false, "Printer opened in low mode: (default)", "Closed print job"},
        {PrintLevel::kRaw, "LPT2", false, "Opened raw print file: LPT2", "Closed raw print job"},
        {PrintLevel::kRaw, "COM1", true, "Baud rate set to 9600 (if applicable)", "Closed raw print job"},
        {PrintLevel::kRaw, "", false, "Printer opened in raw mode: (default)", "Closed raw print job"},
    };
    for (const auto& c : cases) {
        spooler.jobs.clear();
        devices.contents.clear();
        devices.serial = c.serial;
        state.debug.text.clear();
        UseLevel(c.level);
        st::Set(record, st::kRawPortName, c.rawName);
        ASSERT_TRUE(PrintText(state, "\x1b" "E bytes\r\n"));
        ASSERT_TRUE(CloseJob(state, false));
        EXPECT_TRUE(DebugHas(c.opened)) << state.debug.text;
        EXPECT_TRUE(DebugHas(c.closed)) << state.debug.text;
        std::string got = *c.rawName ? devices.contents[c.rawName] : spooler.jobs.at(0).bytes;
        EXPECT_EQ(got, "\x1b" "E bytes\r\n");
    }
    EXPECT_EQ(devices.lastLine.flags, 0x2315u);  // the raw port settings reach the line
}

TEST_F(PrintStreamTest, OpenFailuresAreReported) {
    UseWizard(false);
    UseLevel(PrintLevel::kRaw);
    st::Set(record, st::kRawPortName, "LPT9");
    devices.missing.push_back("LPT9");
    EXPECT_FALSE(PrintText(state, "x"));
    EXPECT_TRUE(DebugHas("Error on rawprint_open of LPT9: 2"));
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back(), "QuillWin  : Windows Printer Error 20005002: Can't open device (No such file or directory)");

    // A chosen desktop printer that fails falls back to the default one.
    UseLevel(PrintLevel::kHigh);
    st::Set(record, st::kDefaultPrinter, false);
    st::Set(record, st::kChosenPrinter, "WINSPOOL,gone");
    desktop.refuse = true;
    EXPECT_FALSE(PrintText(state, "x"));
    EXPECT_TRUE(DebugHas("Failed to open printer; reverting to default print setup"));
    EXPECT_TRUE(st::Get(record, st::kDefaultPrinter));
    desktop.refuse = false;
    ASSERT_TRUE(PrintText(state, "y\r\n"));
    EXPECT_EQ(desktop.documents.at(0).request.printer, "");
    ASSERT_TRUE(CloseJob(state, false));
}

TEST_F(PrintStreamTest, StalledDeviceNeverBlocksAndIsReported) {
    UsePrinter("/dev/lp7");
    devices.accept = 0;
    ASSERT_TRUE(PrintText(state, "waiting\r\n"));  // taken at once, kept for the device
    clock.now += 9000;
    PrintIdle(state, clock.now);
    EXPECT_TRUE(dialogs.shown.empty());
    clock.now += 1000;  // the busy timeout (10 s) without progress
    dialogs.answers = {0};  // Retry
    PrintIdle(state, clock.now);
    EXPECT_EQ(dialogs.shown.back(), "QuillWin  : Printer is busy");
    devices.accept = 3;
    PrintIdle(state, clock.now);
    PrintIdle(state, clock.now);
    PrintIdle(state, clock.now);
    EXPECT_EQ(devices.contents["/dev/lp7"], "waiting\r\n");

    devices.accept = 0;
    ASSERT_TRUE(PrintText(state, "stuck"));
    clock.now += 10000;
    dialogs.answers = {1};  // Cancel
    PrintIdle(state, clock.now);
    EXPECT_EQ(statusLines.back(), "PRINTER ERROR: /dev/lp7 is busy");
    EXPECT_NE(state.debug.text.find("Print write failed: /dev/lp7 is busy"), std::string::npos);
}

TEST_F(PrintStreamTest, DeviceErrorsAsk) {
    UsePrinter("/dev/lp8");
    devices.failWrites = true;
    dialogs.answers = {2};  // Abort
    EXPECT_FALSE(PrintText(state, "lost"));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(dialogs.shown.back(), "QuillWin  : Output error; Ignore, Retry, Abort  ");
    dialogs.answers = {0};  // Ignore
    EXPECT_TRUE(PrintText(state, "dropped"));
}

TEST_F(PrintStreamTest, DevicePrinterEjectAndFlush) {
    ASSERT_TRUE(SetPrinterName(state, "report.prn"));
    ASSERT_TRUE(PrintText(state, "page\r\n"));
    ASSERT_TRUE(CloseJob(state, true));   // EJECT: a form feed
    ASSERT_TRUE(PrintText(state, "more"));  // opened again, appending
    EXPECT_EQ(devices.contents["report.prn"], "page\r\n\fmore");
    EXPECT_EQ(devices.opens, 2);
    devices.missing.push_back("nowhere");
    EXPECT_FALSE(SetPrinterName(state, "nowhere"));
    EXPECT_EQ(statusLines.back(), "CAN'T OPEN PRINTER NAMED: nowhere");
    EXPECT_FALSE(SetPrinterName(state, "a-name-longer-than-ten"));
    EXPECT_TRUE(SetPrinterName(state, "wprn"));
    ClosePrinting(state);
    EXPECT_EQ(devices.openDevices, 0);
}

TEST_F(PrintStreamTest, PrintLevelCommand) {
    struct Case {
        const char* word;
        bool ok;
        uint8_t level;
        bool wizard;
    } cases[] = {
        {"raw", true, 3, false}, {"HIGH", true, 0, false}, {"spooler", true, 2, false},
        {"LOW", true, 1, false}, {"WIZARD", true, 1, true}, {"medium", false, 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SetPrintLevel(state, c.word), c.ok) << c.word;
        EXPECT_EQ(st::Get(record, st::kPrintLevel), c.level) << c.word;
        EXPECT_EQ(st::Get(record, st::kPrintWizard), c.wizard) << c.word;
    }
}

TEST_F(PrintStreamTest, PrintScreenFilesAndSetupText) {
    UsePrinter("screen.prn");
    std::u16string wide(100, u'w');
    wide[3] = 0;
    ASSERT_TRUE(PrintScreenRows(state, {u"row one", wide}));
    std::string expected = "row one\r\n" + std::string(100, 'w') + "\r\n";
    expected[9 + 3] = ' ';
    EXPECT_EQ(devices.contents["screen.prn"], expected);
    // A text file: OEM bytes go to a device printer as they are, to the
    // desktop printer as text.
    devices.contents.clear();
    ASSERT_TRUE(PrintFileBytes(state, "caf\x82\r\n", FileText::kOem));
    EXPECT_EQ(devices.contents["screen.prn"], "caf\x82\r\n");
    UsePrinter("WPRN");
    UseWizard(false);
    ASSERT_TRUE(PrintFileBytes(state, "caf\x82\r\n", FileText::kOem));
    ASSERT_TRUE(PrintFileBytes(state, "na\xefve\r\n", FileText::kLatin1));
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_EQ(RecordingDesktop::Lines(desktop.documents.at(0).pages.at(0)),
              (std::vector<std::u16string>{u"caf\u00e9", u"na\u00efve"}));
    EXPECT_EQ(text::DecodeDleHex("a\x10" "1Bb\x10" "zz\x10" "4"), "a\x1b" "b\x10zz\x10" "4");
}

}  // namespace
}  // namespace qw::print

namespace qw::print {
namespace {

struct PlugPointTest : PrintFixture, ::testing::Test {};

TEST_F(PlugPointTest, LeadingMarkupAndPreview) {
    int previews = 0;
    std::vector<platform::PrintPreviewModel::Field> fields;
    bool accept = true;
    desktop.preview = [&](platform::PrintPreviewModel& model) {
        ++previews;
        fields = model.Fields();
        return accept;
    };
    settings::Set(record, settings::kPrintPreview, true);
    ASSERT_TRUE(PrintText(state, "<pwml><pagesize orientation=landscape>\r\nbody <b>text</b>\r\n"));
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_EQ(previews, 1);
    ASSERT_EQ(fields.size(), std::size_t(PreviewField::kCount));
    EXPECT_EQ(fields[std::size_t(PreviewField::kRows)].text, "1");  // the markup's line is no row
    EXPECT_EQ(fields[std::size_t(PreviewField::kColumns)].text, "9");
    EXPECT_TRUE(DebugHas("Longest line is 9 columns"));  // measured after the markup, without its tags
    ASSERT_EQ(desktop.documents.size(), 1u);
    EXPECT_TRUE(desktop.documents[0].landscape);

    // Cancelled: nothing of the job reaches the printer, the next job prints.
    accept = false;
    for (int i = 0; i < 705; ++i) ASSERT_TRUE(PrintText(state, "line\r\n"));
    ASSERT_TRUE(PrintText(state, "after the analysis\r\n"));
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_TRUE(DebugHas("Canceled print job"));
    ASSERT_EQ(desktop.documents.size(), 2u);
    EXPECT_TRUE(desktop.documents[1].aborted);
    EXPECT_TRUE(desktop.documents[1].pages.empty());
    accept = true;
    ASSERT_TRUE(PrintText(state, "next job\r\n"));
    ASSERT_TRUE(CloseJob(state, false));
    ASSERT_EQ(desktop.documents.size(), 3u);
    EXPECT_TRUE(desktop.documents[2].finished);
    EXPECT_EQ(previews, 3);
}

}  // namespace
}  // namespace qw::print

namespace qw::print {
namespace {

TEST_F(PlugPointTest, TractorPaperIsCutToTheJob) {
    std::string job = "<PWML><PAGESIZE BIN=8>\r\n";  // the tractor feed
    for (int i = 0; i < 12; ++i) job += "label " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(PrintText(state, job));
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_TRUE(DebugHas("Mini-page height set to 2.00 inches"));
    ASSERT_EQ(desktop.documents.size(), 1u);
    EXPECT_DOUBLE_EQ(desktop.documents[0].paperInches, 2.0);
}

}  // namespace
}  // namespace qw::print
