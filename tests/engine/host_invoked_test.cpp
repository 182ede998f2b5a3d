#include "engine/host_invoked.h"

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace qw::engine::testing {
namespace {

// ---- host commands -----------------------------------------------------

TEST(HostCommands, IntroducersAndTerminators) {
    struct Case {
        const char* name;
        bool dc1, fs;
        std::string input;
        std::vector<std::string> ran;
        std::string shown;
    } cases[] = {
        {"RS ... GS", false, true, "\x1e" "BEEP" "\x1d" "ok", {"BEEP"}, "BEEPok"},
        {"FS ... US", false, true, "\x1c" "TITLE x" "\x1f", {"TITLE x"}, "TITLE x"},
        {"FS switch off", false, false, "\x1e" "BEEP" "\x1d", {}, "BEEP"},
        {"DC1 ... DC3", true, false, "\x11" "BEEP" "\x13", {"BEEP"}, "BEEP"},
        {"DC1 switch off", false, true, "\x11" "BEEP" "\x13", {}, "BEEP"},
        {"byte 255 is nothing read", false, true, "\x1e" "BE\xff" "EP" "\x1d", {"BEEP"}, "BEEP"},
    };
    for (const Case& c : cases) {
        HostFixture f;
        f.host.config.dc1Commands = c.dc1;
        f.host.config.fsCommands = c.fs;
        f.Feed(c.input);
        EXPECT_EQ(f.commands.ran, c.ran) << c.name;
        EXPECT_EQ(f.Row(1), c.shown) << c.name;
    }
}

TEST(HostCommands, WithoutTerminatorNothingRunsAfterTheTimeLimit) {
    HostFixture f;
    f.Feed("\x1e" "BEEP");
    EXPECT_TRUE(f.commands.ran.empty());
    EXPECT_EQ(f.commands.gaveUp, 1);
    // The wait lasted the three seconds and no longer.
    EXPECT_GE(f.clock.now, 1000 + kHostCommandWaitMillis);
    EXPECT_LT(f.clock.now, 1000 + kHostCommandWaitMillis + 200);
    // What comes afterwards is shown again.
    f.Feed("\x1d" "after");
    EXPECT_TRUE(f.commands.ran.empty());
    EXPECT_EQ(f.Row(1), "BEEPafter");
}

TEST(HostCommands, TextArrivingWhileWaitingIsTaken) {
    HostFixture f;
    f.onPump = [&] {
        if (f.pumps == 5) f.input.data += "EEP\x1d";
    };
    f.Feed("\x1e" "B");
    EXPECT_EQ(f.commands.ran, std::vector<std::string>{"BEEP"});
}

TEST(HostCommands, QuietReceiveSuppressionAndXoffMark) {
    HostFixture quiet;
    quiet.host.config.receiveQuiet = true;
    quiet.Feed("\x1e" "BEEP" "\x1d");
    EXPECT_EQ(quiet.commands.ran.size(), 1u);
    EXPECT_EQ(quiet.Row(1), "");

    // A 7-bit type reads the text without bit 7.
    HostFixture sevenBit("C332");
    sevenBit.Feed("\x1c" "B\xc5" "EP" "\x1d");
    EXPECT_EQ(sevenBit.commands.ran, std::vector<std::string>{"BEEP"});

    HostFixture suppressed;
    suppressed.commands.suppressed = true;
    suppressed.Feed("\x1e" "BEEP" "\x1d");
    EXPECT_TRUE(suppressed.commands.ran.empty());
    EXPECT_EQ(suppressed.Row(1), "BEEP");

    // A UNIX host's DC3 makes the next DC1 its XON, not a command.
    HostFixture xoff;
    xoff.host.config.dc1Commands = true;
    xoff.Feed("\x13" "\x11" "BEEP");
    EXPECT_TRUE(xoff.commands.ran.empty());
    xoff.Feed("\x11" "BEEP" "\x13");
    EXPECT_EQ(xoff.commands.ran.size(), 1u);
}

TEST(HostCommands, CursorAndAttributeRestoredAroundTheCommand) {
    HostFixture f;
    f.commands.onRun = [&] {
        GotoRowCol(f.s, 10, 10);
        f.s.term.attributeIndex = 4;
    };
    f.Feed("\x1e" "X" "\x1d" "y");
    EXPECT_EQ(f.s.term.cursorRow, 1);
    EXPECT_EQ(f.Row(1), "Xy");
}

// ---- passthrough printing ------------------------------------------------

TEST(Passthrough, StartAndStopPatternsOfEveryFamily) {
    struct Case {
        const char* type;
        std::string start, stop;
    } cases[] = {
        {"VT220", Esc("[?5i"), Esc("[?4i")},
        {"VT220", Esc("[5i"), Esc("[4i")},
        {"VT220", Esc("[7i"), Esc("[6i")},
        {"VT220", "\x12", "\x14"},
        {"N7900", Esc("3"), Esc("4")},
        {"VIEWPOINT", Esc("3"), Esc("4")},
        {"WYSE60", Esc("d#"), "\x14"},
        {"C332", Esc(";6"), Esc(";1")},
        {"TV965", Esc("`"), Esc("a")},
        {"TV965", Esc("@"), Esc("A")},
        {"IBM3161", "\x10\x12", "\x10\x14"},
    };
    for (const Case& c : cases) {
        HostFixture f(c.type);
        f.Feed("a" + c.start + "data\r\n" + c.stop + "b");
        ASSERT_EQ(f.print.stops.size(), 1u) << c.type << " " << c.start;
        EXPECT_EQ(f.print.stops[0], c.stop) << c.type << " " << c.start;
        EXPECT_EQ(f.print.printed[0], "data\r\n") << c.type << " " << c.start;
        EXPECT_EQ(f.Row(1), "ab") << c.type << " " << c.start;
    }
}

TEST(Passthrough, OtherSequencesInsideArePrintedAsData) {
    HostFixture f;
    f.Feed(Esc("[5i") + "text" + Esc("[?4i") + Esc("[H") + "more" + Esc("[4i") + "shown");
    ASSERT_EQ(f.print.printed.size(), 1u);
    EXPECT_EQ(f.print.printed[0], "text" + Esc("[?4i") + Esc("[H") + "more");
    EXPECT_EQ(f.Row(1), "shown");
}

TEST(Passthrough, DataArrivingLaterAndAbort) {
    HostFixture f;
    f.onPump = [&] {
        if (f.pumps == 3) f.input.data += "late" + Esc("[4i");
    };
    f.Feed(Esc("[5i") + "early");
    EXPECT_EQ(f.print.printed[0], "earlylate");

    HostFixture aborted;
    aborted.onPump = [&] { aborted.pumps = 200000; };
    aborted.Feed(Esc("[5i") + "never stopped");
    EXPECT_EQ(aborted.print.aborts, 1);
    EXPECT_EQ(aborted.print.printed[0], "never stopped");
}

TEST(Passthrough, Dc2SettingAndWyseCtrlX) {
    HostFixture off;
    off.host.config.dc2Print = false;
    off.Feed("\x12" "shown\x14");
    EXPECT_TRUE(off.print.stops.empty());
    EXPECT_EQ(off.Row(1), "shown");

    // WYSE60 ^X and a byte: that byte is the first data, up to ^T.
    HostFixture wyse("WYSE60");
    wyse.Feed("\x18" "Abc\x14" "z");
    ASSERT_EQ(wyse.print.printed.size(), 1u);
    EXPECT_EQ(wyse.print.printed[0], "Abc");
    EXPECT_EQ(wyse.Row(1), "z");

    HostFixture wyseOff("WYSE60");
    wyseOff.host.config.ctrlXPrint = false;
    wyseOff.Feed("\x18" "Abc");
    EXPECT_TRUE(wyseOff.print.stops.empty());
    EXPECT_EQ(wyseOff.Row(1), "Abc");
}

TEST(Passthrough, PrintScreenHandsOverTheRows) {
    HostFixture f;
    f.Feed("first\r\nsecond" + Esc("[2i"));
    ASSERT_EQ(f.print.screens.size(), 1u);
    ASSERT_EQ(f.print.screens[0].size(), 24u);
    EXPECT_EQ(f.print.screens[0][0], u"first");
    EXPECT_EQ(f.print.screens[0][1], u"second");
}

// ---- key programming -----------------------------------------------------

TEST(KeyProgramming, EveryFamilysForm) {
    struct Case {
        const char* type;
        std::string input;
        uint16_t code;
        std::string bytes;
    } cases[] = {
        {"VT220", Esc("Q0'abc'"), 315, "abc"},                 // F1
        {"VT220", Esc("Q;\"x\""), 390, "x"},                   // F12
        {"VT220", Esc("Q<'s'"), 340, "s"},                     // Shift F1
        {"VT220", Esc("QH'c'"), 350, "c"},                     // Ctrl F1
        {"VT220", Esc("Q_'a'"), 396, "a"},                     // Alt F12
        {"VT220", Esc("Q1/a^mb/"), 316, "aMb"},                // "^" lowers by 32
        {"WYSE60", Esc("z@abc\r\x7f"), 315, "abc\r"},          // ESC z continuation
        {"WYSE60", Esc("ZAdef\x7f"), 316, "def"},              // ESC Z text row
        {"WYSE60", Esc("z`sh\x7f"), 340, "sh"},                // Shift F1
        {"VIEWPOINT", Esc("zBvp\x7f"), 317, "vp"},
        {"TV965", Esc("|1abc\x19"), 315, "abc"},
        {"TV965", Esc("|Qs\x19"), 340, "s"},
    };
    for (const Case& c : cases) {
        HostFixture f(c.type);
        f.Feed(c.input);
        ASSERT_EQ(f.keys.defs.size(), 1u) << c.type << " " << c.input;
        EXPECT_EQ(f.keys.defs.begin()->first, c.code) << c.type << " " << c.input;
        EXPECT_EQ(f.keys.defs.begin()->second, c.bytes) << c.type << " " << c.input;
        EXPECT_EQ(f.Row(1), "") << c.type << " " << c.input;
    }
}

TEST(KeyProgramming, ReloadRestoresTheTypesKeys) {
    HostFixture wyse("WYSE60");
    wyse.Feed(Esc("z@abc\x7f") + Esc("cU"));
    EXPECT_EQ(wyse.keys.reloads, 1);
    EXPECT_TRUE(wyse.keys.defs.empty());
    HostFixture ibm("IBM3161");
    ibm.Feed(Esc(" t"));
    EXPECT_EQ(ibm.keys.reloads, 1);
}

std::string Hex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

std::string KeyBlock(const std::vector<std::pair<int, std::string>>& records, int sumAdjust = 0) {
    std::string raw;
    for (const auto& [key, text] : records) raw += char(key) + std::string(1, char(text.size())) + text;
    raw += '\0';
    unsigned sum = 0;
    for (unsigned char c : raw) sum += c;
    sum = (sum + unsigned(sumAdjust)) & 0xFFFF;
    raw += char(sum >> 8);
    raw += char(sum & 0xFF);
    return Hex(raw);
}

TEST(KeyProgramming, C332BlockWithItsSum) {
    HostFixture good("C332");
    good.Feed(Esc("FK") + KeyBlock({{1, "ab"}, {12, "s2"}, {40, "z"}}) + "after");
    EXPECT_EQ(good.replies.all, "\x06");
    EXPECT_EQ(good.keys.defs[315], "ab");   // F1
    EXPECT_EQ(good.keys.defs[341], "s2");   // Shift F2
    EXPECT_EQ(good.keys.defs[369], "z");    // Alt F10
    EXPECT_EQ(good.Row(1), "after");

    // The stored definitions come back in the same form.
    good.replies.all.clear();
    good.Feed(Esc("FL"));
    EXPECT_EQ(good.replies.all, KeyBlock({{1, "ab"}, {12, "s2"}, {40, "z"}}));

    HostFixture bad("C332");
    bad.Feed(Esc("FK") + KeyBlock({{1, "ab"}}, 1));
    EXPECT_EQ(bad.replies.all, "\x15" "2");
    EXPECT_TRUE(bad.keys.defs.empty());

    HostFixture broken("C332");
    broken.Feed(Esc("FK") + "01zz");
    EXPECT_EQ(broken.replies.all, "\x15" "2");

    // A block that stops coming: each pair waits five seconds, no more.
    HostFixture cut("C332");
    cut.Feed(Esc("FK") + "0102");
    EXPECT_EQ(cut.replies.all, "\x15" "2");
    EXPECT_LT(cut.clock.now, 1000 + 2 * kC332ByteMillis + 200);
}

// ---- file-transfer starts -------------------------------------------------

TEST(TransferStart, KermitSendInitiationAndFalseStarts) {
    HostFixture on;
    on.host.config.kermitAutoReceive = true;
    on.Feed("\x01" "# S~");
    EXPECT_EQ(on.transfers.started, std::vector<HostTransfer>{HostTransfer::kKermitReceive});

    HostFixture other;
    other.host.config.kermitAutoReceive = true;
    other.Feed("\x01" "abc" "d");
    EXPECT_TRUE(other.transfers.started.empty());
    EXPECT_EQ(other.Row(1), "abcd");

    HostFixture off;
    off.Feed("\x01" "# S");
    EXPECT_TRUE(off.transfers.started.empty());
    EXPECT_EQ(off.Row(1), "# S");

    // Fewer than three bytes in three seconds: what came is shown.
    HostFixture slow;
    slow.host.config.kermitAutoReceive = true;
    slow.Feed("\x01" "a");
    EXPECT_TRUE(slow.transfers.started.empty());
    EXPECT_EQ(slow.Row(1), "a");
    EXPECT_GE(slow.clock.now, 1000 + kKermitDetectMillis);
}

TEST(TransferStart, ZmodemOpeningAndGiveBack) {
    struct Case {
        const char* type;
        bool autoReceive;
        std::string input;
        bool starts;
        std::string shown;
    } cases[] = {
        {"VT220", true, "\x18" "B00" "x", true, "x"},
        {"VT220", false, "\x18" "B00" "x", false, "B00x"},
        {"VT220", true, "\x18" "B0x", false, "B0x"},
        {"VIEWPOINT", true, "\x18" "B00" "x", true, "x"},
        {"VIEWPOINT", true, "\x18" "Bq", false, "Bq"},
        {"VIEWPOINT", false, "\x18" "B00", false, "B00"},
        {"WYSE60", true, "\x18" "B00", true, ""},
        {"N7900", true, "\x18" "B00", true, ""},
    };
    for (const Case& c : cases) {
        HostFixture f(c.type);
        f.host.config.zmodemAutoReceive = c.autoReceive;
        f.host.config.ctrlXPrint = false;
        f.Feed(c.input);
        EXPECT_EQ(f.transfers.started.size(), c.starts ? 1u : 0u) << c.type << " " << c.input;
        if (c.starts) {
            EXPECT_EQ(f.transfers.started[0], HostTransfer::kZmodemReceive);
        }
        EXPECT_EQ(f.Row(1), c.shown) << c.type << " " << c.input;
    }
}

TEST(TransferStart, UnavailableReceiveCancelsTheSender) {
    HostFixture f;
    f.host.config.zmodemAutoReceive = true;
    f.transfers.available = false;
    f.Feed("\x18" "B00");
    EXPECT_EQ(f.replies.all, std::string(8, '\x18') + std::string(8, '\b'));
    EXPECT_EQ(f.messages.status, std::vector<std::string>{"ZMODEM RECEIVE NOT AVAILABLE"});

    std::vector<std::string> notes;
    UnavailableTransfers none([&](std::string_view n) { notes.emplace_back(n); });
    EXPECT_FALSE(none.Start(HostTransfer::kKermitReceive));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("Kermit"), std::string::npos);
}

// ---- the auxiliary port --------------------------------------------------

TEST(AuxPort, TwoWayModeUntilItsStop) {
    HostFixture f;
    f.aux.incoming = "from port";
    f.Feed(Esc("[1{") + "to port" + Esc("[2") + "x" + Esc("[2{") + "shown");
    EXPECT_EQ(f.aux.written, "to port" + Esc("[2") + "x");
    EXPECT_EQ(f.replies.all, "from port");
    EXPECT_EQ(f.Row(1), "shown");
    EXPECT_EQ(f.messages.aux,
              "Into 2-way AUX mode\r\n<<< from port\r\n>>> to port[1B][2x\r\nOut of AUX mode\r\n");
}

TEST(AuxPort, PiecesInputModeCloseAndFailure) {
    HostFixture f;
    f.Feed(Esc("[1{") + std::string(600, 'a') + Esc("[2{"));
    EXPECT_EQ(f.aux.written.size(), 600u);
    for (std::size_t n : f.aux.pieces) EXPECT_LE(n, kAuxPiece);

    f.Feed(Esc("[3{"));
    EXPECT_TRUE(f.aux.inputMode);
    EXPECT_EQ(f.host.Aux(), AuxState::kInput);
    f.Feed(Esc("[2{"));
    EXPECT_FALSE(f.aux.inputMode);
    f.Feed(Esc("[4;2;9600{"));
    EXPECT_EQ(f.host.Aux(), AuxState::kClosed);
    EXPECT_EQ(f.aux.name, "COM2");
    EXPECT_EQ(f.aux.speed, 9600);
    f.Feed(Esc("[4;3;1{"));
    EXPECT_EQ(f.aux.speed, 0);  // 1 keeps the speed

    HostFixture failed;
    failed.aux.openable = false;
    failed.Feed(Esc("[1{") + "shown");
    EXPECT_EQ(failed.host.Aux(), AuxState::kFailed);
    EXPECT_EQ(failed.messages.status, std::vector<std::string>{"AUX device is invalid"});
    EXPECT_EQ(failed.Row(1), "shown");
}

TEST(AuxPort, DebugLineEscapesControls) {
    EXPECT_EQ(AuxDebugText("a\x01z\x7f"), "a[01]z[7F]\r\n");
    EXPECT_EQ(AuxDebugText("line\r\n"), "line\r\n");
}

// ---- the C332 file and block exchange -------------------------------------

std::string FileLineSequence(char which, std::string_view name, int sumAdjust = 0) {
    unsigned sum = 0;
    for (unsigned char c : name) sum += c;
    return Esc(std::string("r") + which) + std::string(name) + "\x1d" + char((sum + unsigned(sumAdjust)) & 0xFF);
}

TEST(C332Files, NamesWithTheirSum) {
    struct Case {
        char which;
        std::string name;
        int adjust;
        std::string reply;
    } cases[] = {
        {'2', "out.txt", 0, "\x06"},
        {'1', "in.txt", 0, "\x06"},
        {'2', "out.txt", 1, "\x15"},
    };
    for (const Case& c : cases) {
        HostFixture f("C332");
        f.Feed(FileLineSequence(c.which, c.name, c.adjust));
        EXPECT_EQ(f.replies.all, c.reply) << c.name;
        const bool opened = c.reply == "\x06";
        EXPECT_EQ((c.which == '2' ? f.files.output : f.files.input) == c.name, opened) << c.name;
    }
}

TEST(C332Files, TransferStatus) {
    HostFixture c332("C332");
    c332.Feed("\x02");
    EXPECT_EQ(c332.files.statusShown, 1);
}

TEST(C332Files, TildeEncoding) {
    struct Case {
        std::string block;
        std::string data;
        std::string answer;
    } cases[] = {
        {"plain", "plain", "OK"},
        {"~A1", "\x11", "OK"},
        {"x~S", "xxxx", "OK"},
        {"y~a", std::string(17, 'y'), "OK"},
        {"~0a~1b", "ab", "OK"},
        {"~0a~2b", "ab", "XXX"},
        {"a~~", "a", "OK"},
        {"a~!", "a", "X"},
        {"a~", "a", "X"},
    };
    for (const Case& c : cases) {
        TildeDecoder d;
        TildeDecoder::Result r = d.Decode(c.block);
        EXPECT_EQ(r.data, c.data) << c.block;
        EXPECT_EQ(r.answer, c.answer) << c.block;
    }
    // The sequence digit runs on from block to block, 9 to 0.
    TildeDecoder d;
    EXPECT_EQ(d.Decode("~9").answer, "OK");
    EXPECT_EQ(d.Decode("~0").answer, "OK");
    EXPECT_EQ(d.Decode("~0").answer, "XXX");
}

}  // namespace
}  // namespace qw::engine::testing
