// The engine as a VT220 beside the real xterm set to be one: each stream is
// written into an xterm under a private X server, which gives back its
// cursor (ESC [ 6 n) and prints its screen as text (ESC [ i through its
// printer command); the engine fed the same bytes must show the same.
//
// Deliberate differences (the streams avoid them):
// - A soft reset (ESC [ ! p) gives back the type's tab stops here; xterm
//   keeps the ones set.
// - Restoring the cursor (ESC 8) restores the wrap mode too.
// - G1 holds the DEC line-drawing set and G2 and G3 the DEC supplemental set
//   from the start (the type's defaults); xterm starts with ASCII in each.
// - ESC c keeps the column count (the settings give it).
// - A pending wrap keeps the cursor at column 81 here; it is compared as
//   the last column, where xterm reports it.
// - xterm prints a line-drawing character as the letter it was sent as; the
//   engine's glyph is compared as that letter (so the streams leave out the
//   line-drawing "}", which is the pound sign).
//
// The rectangle checksums (DECRQCRA) of a VT420 are compared the same way,
// with xterm in UTF-8, where a character counts its low byte as here.
// Deliberate differences (the streams avoid them):
// - Renditions given after colours are not counted: a cell in an explicit
//   colour keeps no combination of renditions.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../engine/engine_fixture.h"
#include "engine/charsets.h"
#include "engine/line_glyphs.h"
#include "support/peers.h"

namespace {

using namespace qw::engine;
using namespace qw::e2e;
using qw::engine::testing::EngineFixture;
using qw::engine::testing::Esc;

struct Stream {
    const char* name;
    std::string bytes;
};

const Stream kStreams[] = {
    {"insert mode at a pending wrap", Esc("[19;77Hffdg") + Esc("[4h") + "Q" + Esc("[4l") + Esc("[3;78Habc") + Esc("[4h") +
                                          "de" + Esc("[4l") + Esc("[10;5Hxyz") + Esc("[10;5H") + Esc("[4h") + "12" + Esc("[4l")},
    {"line feeds and index at a pending wrap",
     Esc("[1;79HAB\nC") + Esc("[5;79HAB\x0b" "D") + Esc("[8;79HAB\x0c" "E") + Esc("[11;79HAB") + Esc("D") + "F" +
         Esc("[15;79HAB") + Esc("M") + "G" + Esc("[24;79HAB\nH")},
    {"erasing and editing at a pending wrap",
     Esc("[1;75Habcdef") + Esc("[K") + "1" + Esc("[2;75Habcdef") + Esc("[1K") + "2" + Esc("[3;75Habcdef") + Esc("[2K") + "3" +
         Esc("[4;75Habcdef") + Esc("[X") + "4" + Esc("[5;75Habcdef") + Esc("[@") + "5" + Esc("[6;75Habcdef") + Esc("[P") +
         "6" + Esc("[7;75Habcdef") + Esc("[?K") + "7" + Esc("[9;75Habcdef") + Esc("[J") + "8"},
    {"wrap, backspace and carriage return",
     std::string(85, 'a') + "\r\n" + Esc("[3;79Hxy\bz") + Esc("[4;79Hxy\rw") + Esc("[5;79Hxy") + Esc("[2D") + "v" +
         Esc("[?7l") + Esc("[6;75H") + std::string(12, 'n') + Esc("[?7h") + Esc("[7;80Hpq")},
    {"origin mode", Esc("[5;15r") + Esc("[?6h") + Esc("[1;1HX") + Esc("[99;99HY") + Esc("[3;4HZ") + Esc("[A") + "u" +
                        Esc("[20B") + "d" + Esc("[?6l") + "home" + Esc("[r") + Esc("[20;1Hafter")},
    {"soft reset", "~" + Esc("[4h") + Esc("[!p") + Esc("[H") + "0" + Esc("[5;10r") + Esc("[?6h") + Esc("[!p") + Esc("[1;1H") +
                       "top" + Esc("[24;1H\n\n") + "bottom" + Esc("[1m") + Esc("[!p") + Esc("[3;1Hplain")},
    {"save and restore", Esc("[5;5H") + Esc("(0") + Esc("7") + Esc("(B") + Esc("[1;1H") + Esc("8") + "q" + Esc("[10;10H") +
                             Esc("[?6h") + Esc("[3;20r") + Esc("7") + Esc("[?6l") + Esc("[r") + Esc("8") + "o" + Esc("[1;1H") +
                             Esc("(B")},
    {"restore with nothing saved", Esc("(0") + Esc("[5;5H") + Esc("8") + "d" + Esc("[1m") + Esc("[6;6H") + Esc("8") + "e"},
    {"screen alignment", Esc("[5;10r") + Esc("[?6h") + Esc("#8") + Esc("[20;1H") + "x" + Esc("[3;3H") + Esc("[K") + "y"},
    {"character sets", Esc("(0") + "lqqk" + Esc("(B") + " ab " + Esc(")0") + "\x0e" "xx\x0f" "cd" + Esc(")B") +
                           Esc("(A") + "#" + Esc("(B") + "#" + Esc("*0") + Esc("n") + "jm" + Esc("(B") + Esc("[2;1H") + Esc("N") +
                           "a" + "b" + Esc("o") + Esc("+0") + "tu"},
};

// What xterm runs in its window: writes the stream, asks for the cursor,
// keeps the answer, then prints the screen.
constexpr const char kHelper[] = R"(import os, sys, tty, select, time
stream, out = sys.argv[1], sys.argv[2]
tty.setraw(0)
os.write(1, open(stream, 'rb').read())
os.write(1, b'\x1b[6n')
reply = b''
end = time.time() + 10
while not reply.endswith(b'R') and time.time() < end:
    if select.select([0], [], [], 0.5)[0]:
        reply += os.read(0, 64)
open(out, 'wb').write(reply)
os.write(1, b'\x1b[i')
time.sleep(0.3)
)";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The engine's rows as xterm prints them: trailing blanks trimmed, the
// line-drawing glyphs as the letters they were sent as.
std::vector<std::string> EngineRows(const EngineFixture& f) {
    std::map<uint16_t, char> letters;
    for (int b = 0x5F; b <= 0x7E; ++b)
        letters[ScreenForm(MapGraphic(kSetDecGraphics, kNrcNone, uint8_t(b)))] = char(b);
    std::vector<std::string> rows;
    for (int r = 1; r <= f.s.buf.rows; ++r) {
        std::string row;
        for (int c = 1; c <= f.s.buf.lineLength; ++c) {
            const uint16_t ch = CellAt(f.s, r, c).ch;
            const auto it = letters.find(ch);
            if (ch >= 0x80 && ch <= 0xFF) {  // printed in UTF-8
                row += char(0xC0 | (ch >> 6));
                row += char(0x80 | (ch & 0x3F));
            } else {
                row += it != letters.end() && (ch < 0x20 || ch > 0xFF) ? it->second : ch < 0x80 ? char(ch) : '?';
            }
        }
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

// A private X server for the xterms of a test.
class XtermDifferential : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* p : {"Xvfb", "xterm", "python3"})
            if (FindProgram(p).empty()) GTEST_SKIP() << p << " is not installed (packages xvfb, xterm, python3)";
        ASSERT_TRUE(StartXServer(x, dir.File("xvfb.log"), display, "1024x768x24"));
    }
    // The lines of a file xterm's helper wrote.
    static std::vector<std::string> Lines(const std::string& path) {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(path));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    TempDir dir;
    Peer x;
    std::string display;
};

TEST_F(XtermDifferential, Vt220StreamsShowWhatXtermShows) {
    std::ofstream(dir.File("helper.py")) << kHelper;
    int n = 0;
    for (const Stream& st : kStreams) {
        const std::string base = dir.File("s" + std::to_string(++n));
        std::ofstream(base, std::ios::binary) << st.bytes;
        // A terminal of 8-bit characters, so that the printout gives the
        // characters as they were sent.
        const std::string cmd = "LC_ALL=C DISPLAY=" + display +
                                " timeout 30 xterm +u8 -geometry 80x24 -xrm 'XTerm*locale: false'"
                                " -xrm 'XTerm*decTerminalID: vt220' -xrm 'XTerm*printerCommand: cat > " +
                                base + ".screen' -xrm 'XTerm*printerExtent: true' -xrm 'XTerm*printAttributes: 0'"
                                " -e python3 " + dir.File("helper.py") + " " + base + " " + base + ".cursor 2>/dev/null";
        ASSERT_EQ(Shell(cmd), 0) << st.name;
        const std::vector<std::string> xrows = Lines(base + ".screen");
        ASSERT_EQ(xrows.size(), 24u) << st.name;

        EngineFixture f("VT220");
        f.Feed(st.bytes);
        const std::vector<std::string> rows = EngineRows(f);
        for (int r = 0; r < 24; ++r) EXPECT_EQ(rows[size_t(r)], xrows[size_t(r)]) << st.name << ", row " << r + 1;
        const std::string cursor = Esc("[" + std::to_string(f.CursorRow()) + ";" +
                                       std::to_string(std::min(f.CursorCol(), 80)) + "R");
        EXPECT_EQ(cursor, ReadFile(base + ".cursor")) << st.name;
    }
}

// What xterm runs for the checksums: writes the stream, then asks for the
// checksum of each rectangle of the list and keeps the answers.
constexpr const char kChecksumHelper[] = R"(import os, sys, tty, select, time
stream, rects, out = sys.argv[1], sys.argv[2], sys.argv[3]
tty.setraw(0)
os.write(1, open(stream, 'rb').read())
answers = []
for i, rect in enumerate(open(rects).read().split()):
    os.write(1, b'\x1b[%d;0;%s*y' % (i + 1, rect.encode()))
    reply = b''
    end = time.time() + 5
    while not reply.endswith(b'\x1b\\') and time.time() < end:
        if select.select([0], [], [], 0.5)[0]:
            reply += os.read(0, 64)
    answers.append(reply)
open(out, 'wb').write(b'\n'.join(answers))
)";

const Stream kChecksumStreams[] = {
    {"renditions", "A" + Esc("[1mA") + Esc("[0;4mA") + Esc("[0;5mA") + Esc("[0;7mA") + Esc("[0;1;4;5;7mA") + Esc("[0;8mA") +
                       Esc("[0;1;4mB") + Esc("[0;2;3;9mC") + Esc("[0m") + Esc("[2;1H  x  ") + Esc("[1m ") + Esc("[0m") +
                       Esc("[3;1Ha") + Esc("[3;3Hb") + Esc("[4;2Hc") + Esc("[5;1H") + Esc("[7m") + Esc("[K") + Esc("[0mz")},
    {"editing", Esc("[1m") + "abcdef" + Esc("[0m") + Esc("[1;2H") + Esc("[2@") + Esc("[4m") + "gh" + Esc("[0m") + Esc("[1;6H") +
                    Esc("[P") + Esc("[2;1H") + Esc("[5m") + "ijkl" + Esc("[0m") + Esc("[2;2H") + Esc("[K") + Esc("[3;1H") + "mnop" +
                    Esc("[3;2H") + Esc("[1K") + Esc("[4;1H") + Esc("[7m") + "qrst" + Esc("[0m") + Esc("[1;1;1;8;1;5;1;1$v") +
                    Esc("[6;1H") + Esc("[1\"q") + "uv" + Esc("[0\"q") + "wx" + Esc("[6;1H") + Esc("[?2K") + Esc("[2;1H") + Esc("[L") + Esc("[1\"q") + "yz" +
                    Esc("[0\"q") + "0123" + Esc("[?1K")},
    {"characters", Esc("(0") + "`aqx~" + Esc("(B") + Esc("[1m") + Esc("(0") + "lqk" + Esc("(B") + Esc("[0m") + Esc("[2;1H") +
                       Esc("#8") + Esc("[3;3H") + Esc("[J") + Esc("[4;1HABCDEF") + Esc("[4;2H") + Esc("[2X") + Esc("[4;5H") +
                       Esc("[2@") + Esc("[5;1Habcdefgh") + Esc("[5;2;5;3$z") + Esc("[35;5;5;5;6$x") + Esc("[5;8;5;80$z") +
                       Esc("[6;1Hijklmnop") + Esc("[6;3;6;80${")},
};

// The rectangles asked for: each cell of the top left corner, rows and the
// whole screen.
std::vector<std::string> ChecksumRects() {
    std::vector<std::string> rects;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 10; ++c)
            rects.push_back(std::to_string(r) + ";" + std::to_string(c) + ";" + std::to_string(r) + ";" + std::to_string(c));
    for (int r = 1; r <= 6; ++r) rects.push_back(std::to_string(r) + ";1;" + std::to_string(r) + ";80");
    for (const char* rect : {"1;1;24;80", "2;2;5;9", "4;5;3;1", "20;70;24;80"}) rects.push_back(rect);
    return rects;
}

TEST_F(XtermDifferential, Vt420ChecksumsAreXterms) {
    std::ofstream(dir.File("helper.py")) << kChecksumHelper;
    const std::vector<std::string> rects = ChecksumRects();
    {
        std::ofstream list(dir.File("rects"));
        for (const std::string& r : rects) list << r << "\n";
    }
    int n = 0;
    for (const Stream& st : kChecksumStreams) {
        const std::string base = dir.File("c" + std::to_string(++n));
        std::ofstream(base, std::ios::binary) << st.bytes;
        const std::string cmd = "LC_ALL=C.UTF-8 DISPLAY=" + display +
                                " timeout 60 xterm -u8 -geometry 80x24 -xrm 'XTerm*decTerminalID: vt420' -e python3 " +
                                dir.File("helper.py") + " " + base + " " + dir.File("rects") + " " + base + ".sums 2>/dev/null";
        ASSERT_EQ(Shell(cmd), 0) << st.name;
        const std::vector<std::string> xsums = Lines(base + ".sums");
        ASSERT_EQ(xsums.size(), rects.size()) << st.name;

        EngineFixture f("VT420");
        f.Feed(st.bytes);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            f.replies.list.clear();
            f.Feed(Esc("[" + std::to_string(i + 1) + ";0;" + rects[i] + "*y"));
            std::string reply;
            for (const std::string& r : f.replies.list) reply += r;
            EXPECT_EQ(reply, xsums[i]) << st.name << ", rectangle " << rects[i];
        }
    }
}

}  // namespace
