// The words that show a local screen (TYPE, KEYS, DIR, HELP and the
// Function screen) read their keys as the user types them, and the
// terminal screen comes back as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app_session.h"
#include "engine/screen_text.h"
#include "app/screen_words.h"
#include "keyboard/type_ahead_ring.h"
#include "platform/headless/memory_clipboard.h"

using namespace qw;
namespace fs = std::filesystem;

namespace {

const fs::path kHelpDir = fs::path(QW_SOURCE_DIR) / "src/command/help";

struct LocalWords : ::testing::Test, core::testing::AppSession {
    LocalWords() : AppSession({"/nonexistent", kHelpDir.string(), "/nonexistent/config", "/tmp"}) {}
    fs::path dir = fs::temp_directory_path() / ("qw-local-" + std::to_string(getpid()));
    void SetUp() override {
        ASSERT_TRUE(started);
        fs::create_directories(dir / "sub");
        Host("\x1b[2J\x1b[Hterminal text");
    }
    void TearDown() override { fs::remove_all(dir); }
    command::Interpreter& I() { return app->Interpreter(); }
    // Keys typed ahead, as the user would press them.
    void Type(std::initializer_list<uint16_t> keys) {
        for (uint16_t k : keys) keyboard::RingPut(app->Keyboard().ring, k);
    }
    void Type(std::string_view text) {
        for (char c : text) keyboard::RingPut(app->Keyboard().ring, uint8_t(c));
    }
    unsigned Left() const { return keyboard::RingUsed(app->Keyboard().ring); }
    std::string Row1() { return engine::ScreenRowText(app->Screen().Screen(), 1).substr(0, 13); }
};

constexpr uint16_t kReturn = 13, kEsc = 27, kDown = 336;

}  // namespace

TEST_F(LocalWords, TypeShowsPagesUntilTheEndOrX) {
    std::ofstream f(dir / "long.txt");
    for (int i = 1; i <= 70; ++i) f << "line " << i << "\r\n";
    f.close();
    // 70 lines at 23 a page: four pages, each waits for a key.
    Type({kReturn, kReturn, kReturn, kReturn, kReturn, kReturn});
    I().Execute("TYPE " + (dir / "long.txt").string());
    EXPECT_TRUE(I().State().ok);
    EXPECT_EQ(Left(), 2u);
    EXPECT_EQ(Row1(), "terminal text");  // restored
    keyboard::RingClear(app->Keyboard().ring);
    Type("xy");
    I().Execute("TYPE /U " + (dir / "long.txt").string());
    EXPECT_EQ(Left(), 1u);  // X stopped it after the first page
    keyboard::RingClear(app->Keyboard().ring);
    for (const std::string bad : {"TYPE /Q " + (dir / "long.txt").string(), "TYPE " + (dir / "none.txt").string()}) {
        SCOPED_TRACE(bad);
        I().Execute(bad);
        EXPECT_FALSE(I().State().ok);
    }
}

TEST_F(LocalWords, DirPicksAFileThroughItsFolders) {
    std::ofstream(dir / "a.txt") << "x";
    std::ofstream(dir / "sub" / "x.log") << "x";
    // The list: "../", "a.txt", "sub/".
    Type({kDown, kReturn});
    I().Execute("DIR/S " + dir.string());
    EXPECT_EQ(I().State().lineReply, (dir / "a.txt").string());
    Type({kDown, kDown, kReturn, kDown, kReturn});
    I().Execute("DIR/S " + dir.string());
    EXPECT_EQ(fs::path(I().State().lineReply), fs::canonical(dir / "sub") / "x.log");
    Type({kEsc});
    I().Execute("DIR/S " + dir.string() + "/*.log");
    EXPECT_EQ(I().State().lineReply, "");
    EXPECT_EQ(Left(), 0u);
    EXPECT_EQ(Row1(), "terminal text");
}

TEST_F(LocalWords, HelpTopicsAndTheIndex) {
    Type({kReturn});
    I().Execute("HELP BAUD");
    EXPECT_TRUE(I().State().ok);
    EXPECT_EQ(Left(), 0u);
    // A word without a topic shows the index; its second word is picked and shown.
    Type({kDown, kReturn, kReturn, 'z'});
    I().Execute("HELP NOSUCHWORD");
    EXPECT_EQ(Left(), 1u);
    EXPECT_EQ(Row1(), "terminal text");
}

TEST_F(LocalWords, FunctionScreenRunsCommandsUntilOneClosesIt) {
    // BAUD keeps the screen open; an empty line closes it.
    Type("BAUD 2400\r\r");
    I().Execute("HELP");
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kBaud), 2400);
    EXPECT_EQ(Left(), 0u);
    // KEYS closes it after its own page.
    Type("KEYS\r\rq");
    app->Keyboard().services.help();
    EXPECT_EQ(Left(), 1u);
    EXPECT_EQ(Row1(), "terminal text");
}

TEST_F(LocalWords, KeysAndScreenMode) {
    Type({kEsc});
    I().Execute("KEYS");
    EXPECT_EQ(Left(), 0u);
    I().Execute("SCREENMODE 132x25");
    EXPECT_EQ(app->Screen().Screen().buf.columns, 132);
    I().Execute("SCREENMODE/S");
    EXPECT_EQ(I().State().lineReply, "132x25");
    I().Execute("SCREENMODE huge");
    EXPECT_FALSE(I().State().ok);
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kScreenMode), "132x25");
    I().Execute("SCREENMODE");
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kScreenMode), "");
}

TEST_F(LocalWords, LocalWindowsAndBoxes) {
    auto row = [this](int r) { return engine::ScreenRowText(app->Screen().Screen(), r); };
    I().Execute("WINDOW 2 6 1 3 FILL DOUBLE");
    EXPECT_TRUE(I().State().ok);
    EXPECT_TRUE(row(1).starts_with("t\u2554\u2550\u2550\u2550\u2557al text")) << row(1);
    EXPECT_TRUE(row(2).starts_with(" \u2551   \u2551")) << row(2);
    I().Execute("WINDOWCLOSE");
    EXPECT_EQ(Row1(), "terminal text");
    I().Execute("WINDOWCLOSE");  // nothing left to close
    EXPECT_FALSE(I().State().ok);
    I().Execute("FILL 1 3 1 1 *");
    EXPECT_TRUE(row(1).starts_with("***minal")) << row(1);
    for (const char* bad : {"WINDOW 6 2 1 3", "WINDOW 1 2 1 2 ROUND", "BOX 1 2 1 2 TRIPLE", "FILL 1 2 1 1 ab",
                            "WINDOW 1 200 1 2"}) {
        SCOPED_TRACE(bad);
        I().Execute(bad);
        EXPECT_FALSE(I().State().ok);
    }
    I().Execute("WINDOW ZOOM");  // no window of its own without a front end
    EXPECT_EQ(I().State().result, command::kResultFailed);
}

// MENUBAR: two columns of items on the screen; the keys move between them.
// The reply starts at the item's third character and keeps its width.
TEST_F(LocalWords, MenuBarRepliesTheChosenItem) {
    Host("\x1b[2J\x1b[H 1 Orders     4 Stock\r\n 2 Invoices   5 Reports\r\n              6 Quit");
    struct Case {
        std::initializer_list<uint16_t> keys;
        const char* reply;
    } cases[] = {
        {{kReturn}, "Orders   "},
        {{kDown, kDown, kReturn}, "Stock  "},  // the blank item below Invoices is passed
        {{333 /* Right */, kDown, kReturn}, "Reports"},
        {{335 /* End */, kReturn}, "Quit   "},
        {{kEsc}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Type(c.keys);
        I().Execute("MENUBAR 2 12 1 3 15 23 2 0 2");
        EXPECT_TRUE(I().State().ok);
        EXPECT_EQ(I().State().lineReply, c.reply);
        EXPECT_EQ(Left(), 0u);
    }
    Type("q");  // a printable key ends the choice and goes on to the ring
    I().Execute("MENUBAR 2 12 1 3 15 23 2 0 2");
    EXPECT_EQ(I().State().lineReply, "");
    EXPECT_EQ(Left(), 1u);
    EXPECT_EQ(engine::ScreenRowText(app->Screen().Screen(), 1).substr(0, 9), " 1 Orders");
    I().Execute("MENUBAR 2 12 3 1");
    EXPECT_FALSE(I().State().ok);
}

TEST_F(LocalWords, ColourScreenPaletteAndSetColor) {
    engine::Interpreter& e = app->Screen().Engine();
    engine::Screen& s = app->Screen().Screen();
    const uint8_t mode = e.displayMode;
    Type("1071\r");  // entry 1 becomes 071
    I().Execute("COLOR");
    EXPECT_EQ(s.term.colourTable[1], 0x071);
    Type("P\r");  // the next display mode
    I().Execute("COLOR");
    EXPECT_EQ(Left(), 0u);
    EXPECT_EQ(e.displayMode, (mode + 1) % 6);
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kDisplayMode), e.displayMode);
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kColourTable, 1), s.term.colourTable[1]);
    EXPECT_EQ(Row1(), "terminal text");

    I().Execute("PALETTE ULDIM");
    EXPECT_EQ(e.displayMode, 1);
    I().Execute("PALETTE PURPLE");
    EXPECT_FALSE(I().State().ok);
    I().Execute("SETCOLOR 1FH");
    EXPECT_EQ(s.term.explicitColour, 0x1F);
    EXPECT_EQ(s.term.attributeIndex, engine::kExplicitColour);
    I().Execute("SETCOLOR NORMAL");
    EXPECT_EQ(s.term.attributeIndex, 0);
    I().Execute("SETCOLOR BLUE");
    EXPECT_FALSE(I().State().ok);
}

TEST_F(LocalWords, PromptsAndScreenWords) {
    dialogs.texts = {"yes please"};
    I().Execute("PROMPT/S \"Question\" Go on?");
    EXPECT_EQ(I().State().lineReply, "yes please");
    I().State().lineReply.clear();
    I().Execute("PROMPT/S Question Go on?");  // cancelled: nothing goes to the host
    EXPECT_EQ(I().State().lineReply, "");
    dialogs.texts = {"carol"};
    dialogs.secrets = {"s3cret"};
    I().Execute("PROMPT-ID");
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kUserName), "carol");
    EXPECT_EQ(settings::CurrentPassword(app->Settings()), "s3cret");
    I().Execute("PROMPT-ID");  // cancelled
    EXPECT_EQ(I().State().result, command::kResultFailed);

    engine::Screen& s = app->Screen().Screen();
    I().Execute("WIDTH 132");
    EXPECT_EQ(s.buf.columns, 132);
    I().Execute("WIDTH 100");
    EXPECT_FALSE(I().State().ok);
    I().Execute("MONITOR ON");
    EXPECT_TRUE(app->Screen().Engine().monitor);
    I().Execute("MONITOR TOGGLE");
    EXPECT_FALSE(app->Screen().Engine().monitor);

    // SLEEP waits until the clock shows its time.
    std::vector<std::string> times = {"10:00:00", "10:00:01", "10:00:02"};
    size_t at = 0;
    I().timeOfDay = [&] { return times[std::min(at, times.size() - 1)]; };
    I().whileWaiting = [&] { ++at; };
    I().Execute("SLEEP 10 0 2");
    EXPECT_EQ(at, 2u);
    I().Execute("SLEEP 25 0 0");
    EXPECT_FALSE(I().State().ok);
}

TEST_F(LocalWords, CalculatorSendsItsTotal) {
    struct Case {
        const char* keys;
        const char* sent;
    } cases[] = {
        {"12+3.5=", "15.500000"},
        {"10+4-", "6.000000"},  // "-" subtracts the number typed before it
        {"6*7=", "42.000000"},
        {"9/4=", "2.250000"},
        {"12\b5+", "15.000000"},  // Backspace takes the last digit back
        {"hff+1=", "100"},
        {"999999999*10=", ""},  // beyond the limit: ERROR, nothing sent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        I().State().rawReply.clear();
        Type(c.keys);
        Type({315});  // F1 sends
        I().Execute("CALC");
        EXPECT_EQ(I().State().rawReply, c.sent);
        EXPECT_EQ(Left(), 0u);
    }
    Type("5+");
    Type({kEsc});
    I().Execute("CALC");
    EXPECT_EQ(I().State().rawReply, "");
}

// INTERPRET shows the receive ring's bytes; M moves through the modes.
TEST_F(LocalWords, InterpretShowsTheReceivedBytes) {
    const std::string bytes = "ab\x1b[1m\xe9";
    comm::ReceiveRing& ring = app->Link().ring;
    std::copy(bytes.begin(), bytes.end(), ring.data + ring.write);
    ring.Commit(bytes.size());
    ring.Consume(bytes.size());
    settings::Set(app->Settings().record, settings::kInterpretMode, 2);
    Type("Mmq");
    I().Execute("INTERPRET");
    EXPECT_EQ(Left(), 0u);
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kInterpretMode), 1);  // 2, 0, 1
}

TEST(InterpretLines, ShowsBytesByMode) {
    using Line = qw::keyboard::ListingLine;
    auto flat = [](const std::vector<Line>& lines) {
        std::string out;
        for (const Line& l : lines) {
            for (const auto& seg : l) out += seg.highlighted ? "[" + seg.text + "]" : seg.text;
            out += "|";
        }
        return out;
    };
    const std::string bytes = "ab\x1b[\xe9\xc1\x85";
    EXPECT_EQ(flat(core::InterpretLines(bytes, 2, 80)), "ab[ 1B][[ E9][ C1][ 85]|");
    EXPECT_EQ(flat(core::InterpretLines(bytes, 1, 80)), "ab[ 1B][[i][A][ 85]|");
    EXPECT_EQ(flat(core::InterpretLines(bytes, 0, 80)), "ab[ 1B][\u00e9\u00c1\u0085|");
    EXPECT_EQ(flat(core::InterpretLines("abcd\x01", 2, 4)), "abcd|[ 01]|");  // lines wrap at the width
}

TEST_F(LocalWords, ClipAndPaste) {
    I().Execute("CLIP \"hello\"");
    EXPECT_EQ(I().State().result, command::kResultFailed);  // no clipboard yet
    platform::MemoryClipboard clipboard;
    window.clipboard = &clipboard;
    I().Execute("CLIP \"hello there\"");
    EXPECT_EQ(clipboard.texts[platform::ClipboardKind::Clipboard], u"hello there");
    Host("\x1b[2;1Hsecond row");
    I().Execute("CLIP 1 8 1 2");
    EXPECT_EQ(clipboard.texts[platform::ClipboardKind::Clipboard], u"terminal\r\nsecond r");
    // Nor does the host write it, unless the user trusts host commands.
    EXPECT_EQ(I().Execute("CLIP \"from the host\"", 0, command::Source::kHost), command::kResultFailed);
    EXPECT_EQ(clipboard.texts[platform::ClipboardKind::Clipboard], u"terminal\r\nsecond r");
    I().State().trustHost = true;
    I().Execute("CLIP \"trusted\"", 0, command::Source::kHost);
    EXPECT_EQ(clipboard.texts[platform::ClipboardKind::Clipboard], u"trusted");
    I().State().trustHost = false;
    I().Execute("PASTE");
    EXPECT_TRUE(I().State().ok);
    EXPECT_EQ(I().Execute("PASTE", 0, command::Source::kHost), command::kResultFailed);  // the host reads no clipboard
}

TEST_F(LocalWords, ScreenSizeRepliesEachSizeOfTheWindow) {
    I().Execute("SCREENSIZE/S WINDOW.X");
    EXPECT_EQ(I().State().result, command::kResultFailed);  // no window, no sizes
    window.pixels = core::WindowPixels{810, 620, 800, 580, 1920, 1040};
    const std::pair<std::string, std::string> kCases[] = {
        {"WINDOW.X", "810"}, {"WINDOW.Y", "620"}, {"CLIENT.X", "800"},
        {"CLIENT.Y", "580"}, {"MAX.X", "1920"},   {"MAX.Y", "1040"},
    };
    for (const auto& [which, reply] : kCases) {
        SCOPED_TRACE(which);
        I().State().lineReply.clear();
        I().Execute("SCREENSIZE/S " + which);
        EXPECT_TRUE(I().State().ok);
        EXPECT_EQ(I().State().lineReply, reply);
    }
    for (const char* bad : {"SCREENSIZE/S", "SCREENSIZE/S WINDOW.Z", "SCREENSIZE/S MAX.X MAX.Y"}) {
        SCOPED_TRACE(bad);
        I().Execute(bad);
        EXPECT_FALSE(I().State().ok);
        EXPECT_EQ(I().State().result, command::kResultOk);  // INVALID FUNCTION
    }
}

TEST_F(LocalWords, C332PageKeysSwitchItsPages) {
    I().Execute("C332_NEXT");
    EXPECT_EQ(I().State().result, command::kResultFailed);  // a VT220 has no such keys
    ASSERT_TRUE(engine::SelectTerminalType(Engine(), "C332", true));
    Host("\x1bK\x1bHpage zero");
    const engine::Screen& s = app->Screen().Screen();
    auto row1 = [&] { return engine::ScreenRowText(s, 1); };
    EXPECT_EQ(row1(), "page zero");
    I().Execute("C332_NEXT");
    EXPECT_TRUE(I().State().ok);
    EXPECT_EQ(s.currentPage, 1);
    EXPECT_EQ(row1(), "");
    I().Execute("C332_PREV");
    EXPECT_EQ(s.currentPage, 0);
    EXPECT_EQ(row1(), "page zero");
    I().Execute("C332_PREV");
    EXPECT_EQ(s.currentPage, engine::kPageCount - 1);  // before the first comes the last
    I().Execute("C332_NEXT 2");
    EXPECT_FALSE(I().State().ok);
}
