#include "engine/interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "charset/charset_state.h"
#include "engine/host_charset.h"
#include "engine_fixture.h"
#include "quillwin/version.h"

namespace {

using namespace qw::engine;
using qw::engine::testing::EngineFixture;
using qw::engine::testing::Esc;

TEST(Replies, ByteExact) {
    struct Case {
        const char* type;
        std::string stream;
        std::vector<std::string> replies;
    } cases[] = {
        {"VT220", Esc("[c"), {Esc("[?62;1;2;6;7;8;9c")}},
        {"VT220", Esc("[0c"), {Esc("[?62;1;2;6;7;8;9c")}},
        {"VT220", Esc("Z"), {Esc("[?62;1;2;6;7;8;9c")}},
        // One answer, not two: the second would reach the host as typed input.
        {"VT420", Esc("[c"), {Esc("[?62;1;2;6;7;8;9c")}},
        {"VT220", Esc("[5n"), {Esc("[0n")}},
        {"VT220", Esc("[3;7H") + Esc("[6n"), {Esc("[3;7R")}},
        {"VT220", Esc("[3;7H") + Esc("[n"), {Esc("[3;7R")}},
        // A pending wrap is on the last column.
        {"VT220", Esc("[1;75H") + "123456" + Esc("[6n"), {Esc("[1;80R")}},
        // Origin mode counts rows from the top margin.
        {"VT220", Esc("[5;20r") + Esc("[?6h") + Esc("[2;4H") + Esc("[6n"), {Esc("[2;4R")}},
        {"VT220", Esc("[?15n"), {Esc("[?10n")}},
        {"VT220", Esc("P$q\"p") + Esc("\\"), {Esc("P1$r64;1\"p") + Esc("\\")}},
        {"VT220", Esc("P$q*|") + Esc("\\"), {Esc("P1$r24*|") + Esc("\\")}},
        {"VT220", Esc("[5;20r") + Esc("P$qr") + Esc("\\"), {Esc("P1$r5;20r") + Esc("\\")}},
        {"VT220", Esc("P$qx") + Esc("\\"), {Esc("P0$r") + Esc("\\")}},
        // 8-bit controls in replies, until ESC SP F.
        {"VT220", Esc(" G") + Esc("[3;7H") + Esc("[6n"), {"\x9b" "3;7R"}},
        {"VT220", Esc(" G") + Esc("P$q\"p\x9c"), {"\x90" "1$r64;1\"p\x9c"}},
        {"VT220", Esc(" G") + Esc(" F") + Esc("[5n"), {Esc("[0n")}},
        // The other ANSI families: device attributes switch the cursor.
        {"SCOANSI", Esc("[c") + Esc("Z"), {Esc("[?62;1;2;6;7;8;9c")}},
        {"SCOANSI", Esc("[=0M"), {"7 0\r"}},
        {"VT220", Esc("[5;20r") + Esc("[0o") + Esc("[2o"), {"5;20;1;80\r", "20\r"}},
        // Replies are not made by sequences that merely look alike.
        {"VT220", Esc("[?26n") + Esc("[=c") + Esc("[?5n"), {}},
    };
    for (const Case& c : cases) {
        EngineFixture f(c.type);
        f.Feed(c.stream);
        EXPECT_EQ(f.replies.list, c.replies) << c.type << " " << c.stream.substr(1);
    }
}

// The VT420's reports that conformance tools read a screen back with:
// rectangle checksums as xterm gives them (a one-cell "A" is FFBF, erased
// cells add nothing, an erased rectangle counts one blank), the text area's
// size, and the ANSI modes. The earlier types do not answer them.
TEST(Replies, Vt420ReadBackReports) {
    auto sum = [](const char* id, const char* hex) { return Esc(std::string("P") + id + "!~" + hex) + Esc("\\"); };
    struct Case {
        const char* type;
        std::string stream;
        std::vector<std::string> replies;
    } cases[] = {
        {"VT420", "A" + Esc("[1;0;1;1;1;1*y"), {sum("1", "FFBF")}},
        {"VT420", "A" + Esc("[7;0;1;2;1;2*y"), {sum("7", "FFE0")}},
        {"VT420", "A" + Esc("[1;3HB") + Esc("[2;0;1;1;1;3*y") + Esc("[3;0;1;1;5;80*y"), {sum("2", "FF7D"), sum("3", "FF7D")}},
        {"VT420", Esc("[1;1;5;5;4;4*y"), {sum("1", "0000")}},
        // Origin mode: the rectangle is relative to the margins.
        {"VT420", Esc("[3;10r") + Esc("[?6h") + "C" + Esc("[9;0;1;1;1;1*y"), {sum("9", "FFBD")}},
        {"VT420", Esc("[*y") + Esc("[1;1;1;1;1;1$y"), {}},
        {"VT220", "A" + Esc("[1;0;1;1;1;1*y") + Esc("[18t"), {}},
        {"VT420", Esc("[18t") + Esc("[19t") + Esc("[11t"), {Esc("[8;24;80t"), Esc("[9;24;80t"), Esc("[1t")}},
        {"VT420", Esc("[?3h") + Esc("[18t"), {Esc("[8;24;132t")}},
        {"VT420", Esc("[4$p") + Esc("[4h") + Esc("[4$p") + Esc("[20$p") + Esc("[99$p"),
         {Esc("[4;2$y"), Esc("[4;1$y"), Esc("[20;2$y"), Esc("[99;0$y")}},
        {"SCOANSI", Esc("[4$p"), {}},
        // Modes the VT420 has fixed are permanently reset; the ones kept
        // without effect read back as set.
        {"VT420", Esc("[19$p") + Esc("[?60$p") + Esc("[?66h") + Esc("[?66$p") + Esc("[?66l") + Esc("[?66$p"),
         {Esc("[19;4$y"), Esc("[?60;4$y"), Esc("[?66;1$y"), Esc("[?66;2$y")}},
        {"VT220", Esc("[19$p") + Esc("[?66h") + Esc("[?66$p"), {Esc("[19;0$y"), Esc("[?66;0$y")}},
        // The DEC status reports.
        {"VT420", Esc("[5;6H") + Esc("[?6n") + Esc("[?25n") + Esc("[?26n") + Esc("[?55n") + Esc("[?62n"),
         {Esc("[?5;6;1R"), Esc("[?20n"), Esc("[?27;1;0;0n"), Esc("[?50n"), Esc("[0*{")}},
        {"VT420", Esc("[?63;123n") + Esc("[?75n") + Esc("[?85n") + Esc("[?99n"),
         {Esc("P123!~0000") + Esc("\\"), Esc("[?70n"), Esc("[?83n")}},
        {"VT220", Esc("[?6n") + Esc("[?26n"), {}},
        // Settings read back.
        {"VT420", Esc("[1\"q") + Esc("[1;4;7m") + Esc("P$q\"q") + Esc("\\") + Esc("P$qm") + Esc("\\") + Esc("[2*x") +
                      Esc("P$q*x") + Esc("\\"),
         {Esc("P1$r1\"q") + Esc("\\"), Esc("P1$r0;1;4;7m") + Esc("\\"), Esc("P1$r2*x") + Esc("\\")}},
        {"VT220", Esc("P$qm") + Esc("\\"), {Esc("P0$r") + Esc("\\")}},
    };
    for (const Case& c : cases) {
        EngineFixture f(c.type);
        f.Feed(c.stream);
        EXPECT_EQ(f.replies.list, c.replies) << c.type << " " << c.stream.substr(1);
    }
}

// Rectangle checksums of cells with renditions, characters beyond ASCII
// and blanks, each as the real xterm (its VT420, in UTF-8) answers for it.
TEST(Replies, RectangleChecksumsAsXtermComputesThem) {
    struct Case {
        std::string stream;
        const char* rect;  // top;left;bottom;right
        const char* sum;
    } cases[] = {
        {"A", "1;1;1;1", "FFBF"},
        {Esc("[1mA"), "1;1;1;1", "FF3F"},
        {Esc("[4mA"), "1;1;1;1", "FFAF"},
        {Esc("[5mA"), "1;1;1;1", "FF7F"},
        {Esc("[7mA"), "1;1;1;1", "FF9F"},
        {Esc("[1;4;5;7mA"), "1;1;1;1", "FECF"},
        {Esc("[1;4mA") + Esc("[0;1;7mA"), "1;1;1;2", "FE4E"},
        // Colours, dim, italic and strike-through add nothing; an
        // invisible character counts as a blank.
        {Esc("[31;44mA") + Esc("[0;2;3;9mA"), "1;1;1;2", "FF7E"},
        {Esc("[8mA"), "1;1;1;1", "FFE0"},
        // Written blanks count; erased cells add nothing, but one at the
        // rectangle's start counts one blank, and a rectangle of them is a
        // single blank.
        {Esc("[1m "), "1;1;1;1", "FF60"},
        {"  x  " + Esc("[1m "), "1;1;1;80", "FE68"},
        {"a" + Esc("[1;3Hb") + Esc("[1;6Hc"), "1;1;1;80", "FEDA"},
        {Esc("[1;2Hb"), "1;1;1;2", "FF7E"},
        {Esc("[1mab") + Esc("[0m") + Esc("[2K"), "1;1;3;80", "FFE0"},
        // The low byte of the character.
        {"\xe9" + Esc("[7m\xe9"), "1;1;1;2", "FE0E"},
        {Esc("(0`~"), "1;1;1;2", "FE83"},
    };
    for (const Case& c : cases) {
        EngineFixture f("VT420");
        f.Feed(c.stream + Esc(std::string("[5;0;") + c.rect + "*y"));
        EXPECT_EQ(f.replies.list, std::vector<std::string>({Esc(std::string("P5!~") + c.sum) + Esc("\\")}))
            << c.stream << " " << c.rect;
    }
}

// What programs probe: the private modes (DECRQM) and the model and
// version (secondary device attributes).
TEST(Replies, ModeRequestsAndSecondaryAttributes) {
    auto mode = [](const char* number, char state) { return Esc(std::string("[?") + number + ";" + state + "$y"); };
    // The firmware version is the program's, its dot left out.
    std::string version;
    for (const char* v = qw::kVersion; *v && (std::isdigit(static_cast<unsigned char>(*v)) || *v == '.'); ++v)
        if (*v != '.') version += *v;
    struct Case {
        const char* type;
        std::string stream;
        std::vector<std::string> replies;
    } cases[] = {
        {"VT220", Esc("[?1$p") + Esc("[?1h") + Esc("[?1$p"), {mode("1", '2'), mode("1", '1')}},
        {"VT220", Esc("[?3$p") + Esc("[?3h") + Esc("[?3$p"), {mode("3", '2'), mode("3", '1')}},
        {"VT100", Esc("[?5$p") + Esc("[?5h") + Esc("[?5$p") + Esc("[?5l") + Esc("[?5$p"),
         {mode("5", '2'), mode("5", '1'), mode("5", '2')}},
        {"VT420", Esc("[?1;5;6h") + Esc("[?5$p") + Esc("[?6$p"), {mode("5", '1'), mode("6", '1')}},
        {"VT420", Esc("[?45$p") + Esc("[?45h") + Esc("[?45$p") + Esc("[!p") + Esc("[?45$p"),
         {mode("45", '2'), mode("45", '1'), mode("45", '2')}},
        {"VT220", Esc("[?45h") + Esc("[?45$p"), {mode("45", '0')}},
        {"VT220", Esc("[?5h") + Esc("c") + Esc("[?5$p"), {mode("5", '2')}},
        {"VT220", Esc("[?7$p") + Esc("[?7l") + Esc("[?7$p"), {mode("7", '1'), mode("7", '2')}},
        {"VT220", Esc("[?25$p") + Esc("[?25l") + Esc("[?25$p"), {mode("25", '1'), mode("25", '2')}},
        {"VT220", Esc("[?67h") + Esc("[?67$p"), {mode("67", '1')}},
        {"VT220", Esc("[?1000h") + Esc("[?1000$p"), {mode("1000", '1')}},
        {"VT220", Esc("[?2004$p") + Esc("[?2004h") + Esc("[?2004$p"), {mode("2004", '2'), mode("2004", '1')}},
        {"VT320", Esc("[?38$p"), {mode("38", '2')}},
        // Modes the terminal lacks are 0; a request without its $ or with
        // two modes is not one.
        {"VT220", Esc("[?1234$p") + Esc("[?$p"), {mode("1234", '0'), mode("0", '0')}},
        {"VT220", Esc("[?5p") + Esc("[?5;6$p") + Esc("[?5!p"), {}},
        {"VT100", Esc("[>c"), {Esc("[>0;" + version + ";0c")}},
        {"VT220", Esc("[>c") + Esc("[>0c"), {Esc("[>1;" + version + ";0c"), Esc("[>1;" + version + ";0c")}},
        {"VT320", Esc("[>c"), {Esc("[>24;" + version + ";0c")}},
        {"VT420", Esc("[>c"), {Esc("[>41;" + version + ";0c")}},
        {"VT220", Esc("[>1c"), {}},
        // The other ANSI families answer neither, nor take the reverse screen.
        {"SCOANSI", Esc("[>c") + Esc("[?5$p"), {}},
        {"LINUX", Esc("[>c") + Esc("[?5$p"), {}},
    };
    for (const Case& c : cases) {
        EngineFixture f(c.type);
        f.Feed(c.stream);
        EXPECT_EQ(f.replies.list, c.replies) << c.type << " " << c.stream.substr(1);
    }
    for (const char* type : {"LINUX", "SCOANSI", "AT386"}) {
        EngineFixture f(type);
        f.Feed(Esc("[?5h"));
        EXPECT_FALSE(f.in.reverseScreen) << type;
    }
}

TEST(Replies, Answerback) {
    EngineFixture f;
    f.in.config.answerback = "quill|";
    f.Feed("\x05");
    ASSERT_EQ(f.replies.list.size(), 1u);
    EXPECT_EQ(f.replies.list[0], "quill\r");
}

TEST(Interpreter, SequenceBufferBound) {
    // 140 bytes are kept; the 141st clears the buffer and is dropped, and
    // what follows is ordinary data.
    EngineFixture f;
    std::string seq = Esc("[");
    while (seq.size() < 140) seq += "1;";
    seq.resize(140);
    f.Feed(seq + "9Hok");
    EXPECT_EQ(f.Row(1), "Hok");
    EngineFixture g;
    g.Feed(Esc("[") + std::string(137, '1') + "Hok");  // 140 bytes: a sequence
    EXPECT_EQ(g.Row(1), "");
    EXPECT_EQ(g.Row(24), "ok");
}

TEST(Interpreter, EscEscShowsOneGlyph) {
    EngineFixture f;
    f.Feed("ab" + Esc("\x1b[H") + "X");
    EXPECT_EQ(f.Row(1), "Xb\u2190");
    EXPECT_EQ(f.CursorCol(), 2);
}

TEST(Interpreter, EightBitControls) {
    EngineFixture vt("VT220");
    vt.Feed("abc\x9b" "2;5Hx\x84");  // CSI and IND
    EXPECT_EQ(vt.Row(2), "    x");
    EXPECT_EQ(vt.CursorRow(), 3);
    EngineFixture sco("SCOANSI");
    sco.Feed("abc\x9b" "2;5H");
    EXPECT_EQ(sco.Row(1), "abc\u00a22;5H");  // printable in other families
}

TEST(Interpreter, ControlsInsideSequences) {
    EngineFixture f;
    f.Feed("A" + Esc("[2\bCB") + "\r\n" + Esc("[1\n;3HC") + Esc("[1\x18" "D") + Esc("[1\x1b[2;6HE"));
    // BS ran inside the first sequence, LF inside the second; CAN abandoned
    // the third and ESC restarted the fourth.
    EXPECT_EQ(f.Row(1), "A CD");
    EXPECT_EQ(f.Row(2), "     E");
    EngineFixture g;
    g.Feed(Esc("[1\x18") + "D");  // CAN abandons the sequence
    EXPECT_EQ(g.Row(1), "D");
}

TEST(Interpreter, FailedNonEscapeSequenceGivesBytesBack) {
    EngineFixture f;
    f.Feed("\x18" "B0x and more");
    EXPECT_EQ(f.Row(1), "B0x and more");
    EXPECT_TRUE(f.host.tokens.empty());
    f.Feed("\x18" "B00");
    ASSERT_EQ(f.host.tokens.size(), 1u);
    EXPECT_EQ(f.host.tokens[0], Token::ZMODEM_START);
}

TEST(Interpreter, NulSkippingAndBitSeven) {
    EngineFixture f;
    f.Feed(std::string("a\0b", 3));
    EXPECT_EQ(f.Row(1), "ab");  // NUL is a control that does nothing
    EngineFixture g;
    g.in.config.ignoreNul = true;
    g.in.config.sevenBit = true;
    g.Feed(std::string("a\0b\xc1\xe2", 5) + "\x9b" "2;1Hz");
    // 0x9B stripped is ESC: ESC 2 is no sequence and is dropped.
    EXPECT_EQ(g.Row(1), "abAb;1Hz");
    EngineFixture h;
    h.Feed("\xe9\xe8\xff");  // 8-bit data through GR (ISO Latin-1); 0xFF is a byte like any other
    EXPECT_EQ(h.Row(1), "\u00e9\u00e8\u00ff");
}

TEST(Interpreter, MonitorModeShowsBytes) {
    EngineFixture f;
    f.in.monitor = true;
    f.Feed("A\x1b[1mB\r");
    EXPECT_EQ(f.Row(1), "A1B [1mB0D");
    EXPECT_EQ(f.Attr(1, 2), f.s.term.colourTable[4]);  // hexadecimal in reverse
    EXPECT_EQ(f.Attr(1, 1), f.s.term.colourTable[0]);
    EXPECT_TRUE(f.host.tokens.empty());
    Reply(f.in, "\x1b[0n");  // what is sent shows too
    EXPECT_EQ(f.Row(1), "A1B [1mB0D 1B [0n");
    ASSERT_EQ(f.replies.list.size(), 1u);
}

TEST(Interpreter, RefusedRepliesAreCounted) {
    struct Refusing final : ReplySink {
        bool SendReply(std::string_view) override { return false; }
    } refusing;
    EngineFixture f;
    f.in.replies = &refusing;
    f.Feed("\x1b[5n\x1b[c");
    EXPECT_EQ(f.in.failedReplies, 2);
}

TEST(Interpreter, PendingRepliesAreTakenWhole) {
    // Cursor reports wait whole: a take within 255 bytes ends at a reply's
    // end, and one longer than the budget goes alone.
    EngineFixture f;
    PendingReplies pending;
    f.in.replies = &pending;
    std::string asks;
    for (int i = 0; i < 45; ++i) asks += "\x1b[6n";
    f.Feed(asks);
    std::string all;
    for (std::string piece; !(piece = pending.Take(255)).empty(); all += piece) {
        EXPECT_LE(piece.size(), 255u);
        EXPECT_EQ(piece.size() % 6, 0u) << piece;  // "ESC [ 1 ; 1 R" each
    }
    EXPECT_EQ(all.size(), 45u * 6);
    EXPECT_TRUE(pending.Empty());
    const std::string longReply(300, 'x');
    pending.SendReply("ab");
    pending.SendReply(longReply);
    EXPECT_EQ(pending.Take(255), "ab");
    EXPECT_EQ(pending.Take(255), longReply);

    // At the bound whole replies are refused, and what waits stays whole.
    f.in.failedReplies = 0;
    asks.clear();
    for (int i = 0; i < 12000; ++i) asks += "\x1b[6n";
    f.Feed(asks);
    EXPECT_EQ(f.in.failedReplies, 12000 - int(PendingReplies::kLimit / 6));
    all = pending.Take(SIZE_MAX);
    EXPECT_EQ(all.size(), PendingReplies::kLimit / 6 * 6);
    EXPECT_EQ(all.substr(all.size() - 6), "\x1b[1;1R");
}

TEST(Interpreter, WaitForStopsTheStep) {
    EngineFixture f;
    f.in.waitFor = "LOGIN:";
    const std::string stream = "welcome\r\nlogin: rest";
    MemoryInput input(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
    f.in.input = &input;
    const size_t used = ReceiveStep(f.in);
    EXPECT_TRUE(f.in.waitMatched);
    EXPECT_TRUE(f.in.waitFor.empty());
    EXPECT_EQ(used, stream.find(':') + 1);
    EXPECT_EQ(f.Row(2), "login:");
    ReceiveStep(f.in);
    EXPECT_EQ(f.Row(2), "login: rest");
}

TEST(Interpreter, FastPathsMatchTheSingleBytePath) {
    // Identical runs in line drawing, GR runs, insert mode and single shifts:
    // the result does not depend on how the input is cut.
    const std::string stream = Esc("(0") + "qqqqqqqq" + Esc("(B") + "\xe9\xe9\xe0" + Esc("[4h") +
                               Esc("[1;3H") + "ins" + Esc("[4l") + Esc("*0") + Esc("N") + "qq";
    EngineFixture whole, bytes;
    whole.Feed(stream);
    bytes.Feed(stream, 1);
    EXPECT_EQ(whole.Snapshot(), bytes.Snapshot());
    // The single shift takes one character from G2, the next is ASCII again.
    EXPECT_EQ(whole.Row(1), "\u2500\u2500ins\u2500q\u2500\u2500\u2500\u2500\u00e9\u00e9\u00e0");
}

// UTF-8 text goes to the screen in runs when the whole piece is at hand:
// whatever the cut, the screen, the cursor and the character that REP
// repeats are those of the byte-at-a-time way.
TEST(Interpreter, Utf8RunsMatchTheSingleBytePath) {
    const std::string ascii78(78, 'a');
    const struct {
        std::string stream;
        std::string row1;  // "" where row 1 is not the point
        uint8_t euroByte = 0;
    } cases[] = {
        {"a\xC3\xA9" "b\xE2\x82\xAC\xF0\x9F\x98\x80" "c \xD0\x9F\xD1\x80\xD0\xB8", "a\u00e9b\u20ac\U0001F600c \u041f\u0440\u0438"},
        // Broken, overlong, surrogate and out-of-range forms, and a
        // character cut by a control.
        {"\xC3" "A \xE0\x80\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82\rz", ""},
        // Across the end of the line, and with the bit of wrap mode off.
        {ascii78 + "\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xBC", ""},
        {Esc("[?7l") + ascii78 + "\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xBC", ""},
        // Insert mode, attributes between characters, REP after a run.
        {"ab" + Esc("[1;1H") + Esc("[4h") + "\xC3\xA9\xE2\x82\xAC" + Esc("[4l"), "\u00e9\u20acab"},
        {"\xC3\xA9" + Esc("[1m") + "\xC3\xA8" + Esc("[0m") + "x\xC3\xA9y\xC3\xA9" + Esc("[2b"), "\u00e9\u00e8x\u00e9y\u00e9yy"},
        // REP after three-byte characters repeats the ASCII before them.
        {"x\xE4\xB8\xAD\xE6\x96\x87" + Esc("[2b"), "x\u4e2d\u6587xx"},
        // The euro byte is the euro sign where a character starts only,
        // also where it could start one of three bytes.
        {"\xA4 \xC2\xA4", "\u20ac \u00a4", 0xA4},
        {"\xE2 \xE2\x82\xAC\xC3\xA9", "", 0xE2},
        // Line drawing in GL: ASCII bytes are no longer their own.
        {Esc("(0") + "q\xC3\xA9q" + Esc("(B"), "\u2500\u00e9\u2500"},
    };
    for (const auto& c : cases) {
        qw::charset::CharsetState wholeSets, byteSets;
        wholeSets.config.euroByte = byteSets.config.euroByte = c.euroByte;
        EngineFixture whole, bytes;
        UseHostCharset(whole.in, wholeSets, kSetMultiByte, qw::charset::kUtf8);
        SelectHostUtf8(whole.in);
        UseHostCharset(bytes.in, byteSets, kSetMultiByte, qw::charset::kUtf8);
        SelectHostUtf8(bytes.in);
        whole.Feed(c.stream);
        bytes.Feed(c.stream, 1);
        EXPECT_EQ(whole.Snapshot(), bytes.Snapshot()) << c.stream;
        if (!c.row1.empty()) EXPECT_EQ(whole.Row(1), c.row1) << c.stream;
    }
}

TEST(Interpreter, HandsWorkElsewhere) {
    EngineFixture f;
    f.Feed(Esc("[5i") + Esc("[2i") + Esc("Q0'abc'") + Esc("]2;the title\a") + Esc("Pq#0;2;0;0;0~-") +
           Esc("\\") + "\x07" + "\x11");
    const std::vector<Token> want = {Token::PRINT_CONTROLLER_ON, Token::PRINT_SCREEN, Token::KEY_PROGRAM_SCO,
                                     Token::OSC_STRING, Token::DCS_REQUEST, Token::HOST_COMMAND};
    EXPECT_EQ(f.host.tokens, want);
    EXPECT_EQ(f.host.texts[2], "abc");
    EXPECT_EQ(f.host.texts[3], "2;the title");
    EXPECT_EQ(f.host.controlData, "#0;2;0;0;0~-");
    EXPECT_EQ(f.host.bells, 1);
    EXPECT_EQ(f.Row(1), "");
}

// A link that holds the local driver's output until the interpreter lets
// it go; counts the times it is asked to.
class HoldingInput final : public HostInput {
public:
    explicit HoldingInput(std::string_view bytes) : bytes_(bytes) {}
    std::span<const uint8_t> Peek() override {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size());
    }
    void Consume(std::size_t n) override { bytes_.remove_prefix(std::min(n, bytes_.size())); }
    void ResumeOutput() override {
        ++resumed;
        HostInput::ResumeOutput();
    }
    void Hold() { HoldOutput(); }
    int resumed = 0;

private:
    std::string_view bytes_;
};

TEST(Interpreter, ControlBytesResumeHeldOutputOnly) {
    struct Case {
        bool held;
        std::string stream;
        int resumed;
    } cases[] = {
        {false, "a\r\nb" + Esc("[1m") + Esc("[?5h") + "\x07", 0},
        {true, "plain text", 0},
        {true, "a\rb", 1},
        {true, "a\r\n\x07", 1},  // let go once: nothing is held after that
        {true, Esc("[1m"), 1},
        {true, Esc("7"), 1},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        HoldingInput input(c.stream);
        if (c.held) input.Hold();
        f.in.input = &input;
        ReceiveStep(f.in);
        f.in.input = nullptr;
        EXPECT_EQ(input.resumed, c.resumed) << c.stream;
        EXPECT_EQ(input.OutputHeld(), c.held && c.resumed == 0) << c.stream;
    }
}

// Where a cut between two pieces of input falls, as far as the interpreter
// can tell: the sequence or continuation in progress and how far it got,
// the kinds of byte on either side, and whether a wrap is pending. Cuts of
// one kind exercise the same paths.
using CutKind = std::tuple<int, int, int, int, int, int, bool, bool>;

int ByteKind(uint8_t b) {
    if (b >= '0' && b <= '9') return 0;
    if (b == ';' || b == ':') return 1;
    if (b >= 32 && b <= 63) return 2;   // other parameter and intermediate bytes
    if (b >= 64 && b <= 126) return 3;  // finals and plain text
    if (b == 27) return 4;
    if (b < 32) return 5;
    if (b == 127) return 6;
    return b < 160 ? 7 : 8;
}

CutKind KindOfCut(const Interpreter& in, const std::string& stream, std::size_t cut) {
    const auto at = [&](std::size_t k) { return ByteKind(uint8_t(stream[k])); };
    return {int(in.continuation), in.seqLen, in.seqLen > 0 ? in.seq[0] : -1, in.seqLen > 1 ? in.seq[1] : -1,
            at(cut - 1), at(cut), in.screen->term.cursorCol > in.screen->buf.lineLength, in.oscText.empty()};
}

// The first cut of every kind in the stream, found by feeding it a byte at a
// time and looking at the interpreter between bytes.
std::vector<std::size_t> CutsOfEveryKind(const std::string& stream) {
    EngineFixture f;
    std::set<CutKind> seen;
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        f.Feed(stream.substr(cut - 1, 1));
        if (seen.insert(KindOfCut(f.in, stream, cut)).second) cuts.push_back(cut);
    }
    return cuts;
}

// The cuts shared out among as few feeds as keep every piece at least
// kMinPiece bytes long, so each cut has a whole piece on either side.
std::vector<std::vector<std::size_t>> FeedsOf(const std::vector<std::size_t>& cuts) {
    constexpr std::size_t kMinPiece = 16;
    std::vector<std::vector<std::size_t>> feeds;
    for (std::size_t cut : cuts) {
        auto room = std::find_if(feeds.begin(), feeds.end(),
                                 [&](const auto& feed) { return feed.back() + kMinPiece <= cut; });
        if (room == feeds.end()) feeds.push_back({cut});
        else room->push_back(cut);
    }
    return feeds;
}

// Every fixture stream gives the same screen, cursor and replies fed whole,
// one byte at a time, and cut at a place of every kind the stream has.
TEST(Interpreter, ChunkingDoesNotChangeTheResult) {
    const std::filesystem::path dir = std::filesystem::path(QW_SOURCE_DIR) / "tests/fixtures/engine";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".vt") continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string stream = ss.str();
        EngineFixture whole;
        whole.Feed(stream);
        const std::string want = whole.Snapshot();
        EngineFixture single;
        single.Feed(stream, 1);
        EXPECT_EQ(single.Snapshot(), want) << entry.path().filename() << " byte by byte";
        for (const std::vector<std::size_t>& cuts : FeedsOf(CutsOfEveryKind(stream))) {
            EngineFixture pieces;
            std::string at;
            for (std::size_t k = 0, from = 0; k <= cuts.size(); ++k) {
                const std::size_t to = k < cuts.size() ? cuts[k] : stream.size();
                pieces.Feed(std::string_view(stream).substr(from, to - from));
                if (k < cuts.size()) at += " " + std::to_string(to);
                from = to;
            }
            ASSERT_EQ(pieces.Snapshot(), want) << entry.path().filename() << " cut at" << at;
        }
    }
    EXPECT_GT(files, 0) << "no fixture streams in " << dir;
}

}  // namespace
