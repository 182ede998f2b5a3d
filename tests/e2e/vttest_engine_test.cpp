// vttest against the engine: vttest runs on a pseudo-terminal, the engine
// interprets what it sends and answers its requests; for each screen of the
// cursor-movement and screen-feature tests the screen must show what that
// screen's own instructions say, and the recorded byte stream, replayed into
// a fresh engine, must show the same.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "../engine/engine_fixture.h"
#include "support/peers.h"

namespace {

using namespace qw::engine;
using qw::engine::testing::EngineFixture;

class PtyReplies final : public ReplySink {
public:
    int fd = -1;
    bool SendReply(std::string_view bytes) override {
        return fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
};

struct Vttest {
    EngineFixture f;
    PtyReplies replies;
    pid_t pid = -1;
    int fd = -1;
    std::string recorded;

    bool Start(const std::string& program) {
        struct winsize ws{};
        ws.ws_row = 24;
        ws.ws_col = 80;
        pid = forkpty(&fd, nullptr, nullptr, &ws);
        if (pid < 0) return false;
        if (pid == 0) {
            setenv("TERM", "vt220", 1);
            execl(program.c_str(), "vttest", "24x80.132", static_cast<char*>(nullptr));
            _exit(127);
        }
        replies.fd = fd;
        f.in.replies = &replies;
        return true;
    }
    ~Vttest() {
        if (fd >= 0) close(fd);
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) return;
            usleep(20000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // Interprets what vttest sends until it has been quiet for a while.
    void Settle(int quietMs = 500, int maxMs = 8000) {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, quietMs) <= 0) return;
            char buf[4096];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) return;
            recorded.append(buf, size_t(n));
            f.Feed(std::string_view(buf, size_t(n)));
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(maxMs)) return;
        }
    }
    void Send(const std::string& keys) {
        mark = recorded.size();
        (void)!write(fd, keys.data(), keys.size());
    }
    bool Contains(const std::string& text) const { return Screen().find(text) != std::string::npos; }
    // Reads until one of the texts shows and the output has settled.
    // Only output that came after `mark` counts: the screen before a key
    // press still shows the old instructions.
    bool WaitFor(const std::string& a, const std::string& b = "", int timeoutMs = 20000) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
            Settle(150, 2000);
            if (recorded.size() > mark && (Contains(a) || (!b.empty() && Contains(b)))) {
                Settle(300, 5000);
                return true;
            }
        }
        return false;
    }
    size_t mark = 0;
    std::string Screen() const {
        std::string s;
        for (int r = 1; r <= f.s.buf.rows; ++r) s += f.Row(r) + "\n";
        return s;
    }
};


// Screen checks, each from the instructions vttest shows on that screen.
using Check = std::function<void(const EngineFixture&, const std::string& where)>;

void Box(const EngineFixture& f, const std::string& where) {
    // "an unbroken border of *'s and +'s around the edge, and exactly in the
    // middle there should be a frame of E's around this text with one (1)
    // free position around it."
    const int w = f.s.buf.columns, h = f.s.buf.rows;
    EXPECT_EQ(f.Row(1), std::string(size_t(w), '*')) << where;
    EXPECT_EQ(f.Row(h), std::string(size_t(w), '*')) << where;
    EXPECT_EQ(f.Row(2), "*" + std::string(size_t(w - 2), '+') + "*") << where;
    EXPECT_EQ(f.Row(h - 1), "*" + std::string(size_t(w - 2), '+') + "*") << where;
    int first = 0;
    for (int r = 3; r <= h - 2; ++r) {
        const std::string row = f.Row(r);
        ASSERT_EQ(row.size(), size_t(w)) << where << " row " << r;
        EXPECT_EQ(row.substr(0, 2), "*+") << where << " row " << r;
        EXPECT_EQ(row.substr(size_t(w - 2)), "+*") << where << " row " << r;
        if (!first && row.find("EEEEEEEEEE") != std::string::npos) first = r;
    }
    ASSERT_GT(first, 0) << where << ": no frame of E's";
    const std::string top = f.Row(first);
    const size_t left = top.find('E'), right = top.rfind('E');
    EXPECT_EQ((left + right) / 2, size_t(w / 2 - 1)) << where << ": frame not in the middle";
    EXPECT_EQ(f.Row(first + 7).substr(left, right - left + 1), std::string(right - left + 1, 'E')) << where;
    for (int r = first + 1; r < first + 7; ++r) {
        const std::string row = f.Row(r);
        EXPECT_EQ(row[left], 'E') << where << " row " << r;
        EXPECT_EQ(row[right], 'E') << where << " row " << r;
        EXPECT_EQ(row[left + 1], ' ') << where << " row " << r;
        EXPECT_EQ(row[right - 1], ' ') << where << " row " << r;
    }
    EXPECT_EQ(f.Row(first + 1).substr(left + 1, right - left - 1), std::string(right - left - 1, ' ')) << where;
    EXPECT_NE(f.Row(first + 2).find("E The screen should be cleared"), std::string::npos) << where;
}

void Autowrap(const EngineFixture& f, const std::string& where) {
    // "The left/right margins should have letters in order: I i J j ..."
    const int w = f.s.buf.columns;
    for (int k = 0; k < 18; ++k) {
        const std::string want = std::string(1, char('I' + k)) + std::string(size_t(w - 2), ' ') + char('i' + k);
        EXPECT_EQ(f.Row(3 + k), want) << where << " row " << 3 + k;
    }
}

void FourLines(const EngineFixture& f, const std::string& where) {
    // "Below should be four identical lines"
    for (int r = 4; r <= 7; ++r) EXPECT_EQ(f.Row(r), "A B C D E F G H I") << where << " row " << r;
}

void LeadingZeros(const EngineFixture& f, const std::string& where) {
    // "Two lines below you should see the sentence "This is a correct sentence"."
    int row = 0;
    for (int r = 1; r <= f.s.buf.rows; ++r)
        if (f.Row(r).find("you should see the sentence") != std::string::npos) row = r;
    ASSERT_GT(row, 0) << where;
    EXPECT_EQ(f.Row(row + 2), "This is a correct sentence") << where;
}

void WrapAround(const EngineFixture& f, const std::string& where) {
    // "three identical lines of *'s completely filling the top of the screen
    // without any empty lines between"
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(f.Row(r), std::string(size_t(f.s.buf.columns), '*')) << where << " row " << r;
}

void Tabs(const EngineFixture& f, const std::string& where) {
    // "These two lines should look the same."
    EXPECT_EQ(f.Row(1), f.Row(2)) << where;
    EXPECT_NE(f.Row(1).find('*'), std::string::npos) << where;
}

void ColumnMode(const EngineFixture& f, const std::string& where, int columns) {
    // A ruler, then the same sentence on each line, one column further right.
    EXPECT_EQ(f.s.buf.columns, columns) << where;
    std::string ruler;
    for (int c = 1; c < columns; ++c) ruler += char('0' + c % 10);
    EXPECT_EQ(f.Row(1), ruler) << where;
    const std::string text = "This is " + std::to_string(columns) + " column mode";
    for (int r = 3; r <= 20; ++r) EXPECT_EQ(f.Row(r).find(text), size_t(r - 1)) << where << " row " << r;
}

void OriginBottom(const EngineFixture& f, const std::string& where) {
    const int h = f.s.buf.rows;
    EXPECT_EQ(f.Row(h).find("Origin mode test. This line should be at the bottom of the screen."), 0u) << where;
}

void Rendition(const EngineFixture& f, const std::string& where) {
    // Each word shows in the rendition it names.
    const ColourTable& t = f.s.term.colourTable;
    struct Word {
        int row;
        const char* text;
        int combination;
    } words[] = {{4, "vanilla", 0}, {4, "bold", 1}, {6, "underline", 8}, {8, "blink", 2},
                 {12, "negative", 4}, {18, "bold underline blink negative", 15}};
    for (const Word& w : words) {
        const size_t col = f.Row(w.row).find(w.text);
        ASSERT_NE(col, std::string::npos) << where << " " << w.text;
        EXPECT_EQ(f.Attr(w.row, int(col) + 1), t[size_t(w.combination)]) << where << " " << w.text;
    }
}

void SaveRestore(const EngineFixture& f, const std::string& where) {
    // "a rectangle of 5 x 4 A's filling the top left of the screen"
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(f.Row(r).substr(0, 6), "AAAAA") << where << " row " << r;
    // "ten characters of each flavour": normal, bold, underscored, blinking, reversed.
    const ColourTable& t = f.s.term.colourTable;
    const int combination[5] = {0, 1, 8, 2, 4};
    for (int r : {10, 12, 14, 16}) {
        for (int g = 0; g < 5; ++g) {
            const int col = 12 + 12 * g;
            const Cell first = CellAt(f.s, r, col);
            EXPECT_NE(first.ch, ' ') << where << " row " << r;
            for (int k = 0; k < 10; ++k) {
                EXPECT_EQ(CellAt(f.s, r, col + k).ch, first.ch) << where << " row " << r << " column " << col + k;
                EXPECT_EQ(CellAt(f.s, r, col + k).attr, t[size_t(combination[g])]) << where << " row " << r << " column " << col + k;
            }
            EXPECT_EQ(CellAt(f.s, r, col + 10).ch, ' ') << where << " row " << r;
        }
    }
}

struct Expected {
    const char* title;  // text that identifies the screen
    Check check;
    int times;          // how often the screen comes (80 and 132 columns)
};

TEST(Vttest, CursorMovementAndScreenFeatures) {
    const std::string program = qw::e2e::FindProgram("vttest");
    if (program.empty()) GTEST_SKIP() << "vttest is not installed (Debian package vttest)";
    const Expected expected[] = {
        {"free position around it", Box, 2},
        {"Test of autowrap", Autowrap, 2},
        {"four identical lines", FourLines, 1},
        {"Test of leading zeros", LeadingZeros, 1},
        {"Test of WRAP AROUND", WrapAround, 1},
        {"Test of TAB setting", Tabs, 1},
        {"This is 132 column mode", [](const EngineFixture& f, const std::string& w) { ColumnMode(f, w, 132); }, 2},
        {"This is 80 column mode", [](const EngineFixture& f, const std::string& w) { ColumnMode(f, w, 80); }, 2},
        {"This line should be the one above the bottom", OriginBottom, 1},
        {"This line should be at the top", OriginBottom, 1},
        {"Graphic rendition test pattern", Rendition, 2},
        {"SAVE/RESTORE CURSOR", SaveRestore, 1},
    };
    std::vector<int> seen(std::size(expected), 0);
    Vttest v;
    ASSERT_TRUE(v.Start(program));
    ASSERT_TRUE(v.WaitFor("Enter choice number")) << v.Screen();
    for (const char* menu : {"1\r", "2\r"}) {
        v.Send(menu);
        for (int screen = 0; screen < 30; ++screen) {
            if (!v.WaitFor("Push <RETURN>", "Enter choice number")) break;
            if (v.Contains("Enter choice number")) break;
            const std::string text = v.Screen();
            for (size_t i = 0; i < std::size(expected); ++i) {
                if (text.find(expected[i].title) == std::string::npos) continue;
                ++seen[i];
                const std::string where = std::string(expected[i].title) + " #" + std::to_string(seen[i]);
                expected[i].check(v.f, where);
                // The recorded stream, replayed in pieces, shows the same.
                EngineFixture replay;
                replay.Feed(v.recorded, 7);
                EXPECT_EQ(replay.Snapshot().substr(0, replay.Snapshot().find("cursor")),
                          v.f.Snapshot().substr(0, v.f.Snapshot().find("cursor")))
                    << where << " replayed";
                break;
            }
            v.Send("\r");
        }
    }
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(seen[i], expected[i].times) << "screen \"" << expected[i].title << "\"";
    v.Send("0\r");
}

}  // namespace
