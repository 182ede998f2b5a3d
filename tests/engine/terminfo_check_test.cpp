// The emulations against the terminfo database: the strings `tput -T NAME`
// gives for a terminal's capabilities are fed to the engine running the
// matching type, and the screen must show what the capability means.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "engine/screen_buffer.h"
#include "engine_fixture.h"

namespace {

using namespace qw::engine;
using qw::engine::testing::EngineFixture;

// The capability string, or nothing when the terminal lacks it.
std::optional<std::string> Tput(const std::string& term, const std::string& args) {
    const std::string cmd = "tput -T " + term + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0 || out.empty()) return std::nullopt;
    return out;
}

bool Have(const std::string& term) {
    const int st = std::system(("infocmp " + term + " >/dev/null 2>&1").c_str());
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

struct Terminal {
    const char* term;  // terminfo name
    const char* type;  // the program's type
};

constexpr Terminal kTerminals[] = {
    {"wyse50", "WYSE50"}, {"wyse60", "WYSE60"}, {"viewpoint", "VIEWPOINT"}, {"tvi965", "TV965"},
    {"ibm3161", "IBM3161"}, {"vt100", "VT100"}, {"vt220", "VT220"}, {"vt420", "VT420"},
    {"linux", "LINUX"}, {"scoansi", "SCOANSI"}, {"at386", "AT386"},
    // The native types, from the entries the program installs.
    {"quill", "QUILL"}, {"quillwin", "QUILLWIN"},
};

class TerminfoCheck : public ::testing::TestWithParam<Terminal> {
protected:
    static void SetUpTestSuite() {
#ifdef QW_TERMINFO_DIR
        // The build's own entries first, then the system's (the empty
        // element).
        const char* old = std::getenv("TERMINFO_DIRS");
        const std::string dirs = std::string(QW_TERMINFO_DIR) + ":" + (old ? old : "");
        setenv("TERMINFO_DIRS", dirs.c_str(), 1);
#endif
    }
    void SetUp() override {
        if (std::system("command -v tput >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "tput is not installed (Debian package ncurses-bin)";
        if (!Have(GetParam().term))
            GTEST_SKIP() << "no terminfo entry " << GetParam().term << " in this terminfo database (Debian package ncurses-term)";
    }
    std::optional<std::string> Cap(const std::string& args) {
        auto it = cache_.find(args);
        if (it == cache_.end()) it = cache_.emplace(args, Tput(GetParam().term, args)).first;
        return it->second;
    }
    std::string Cup(int row, int col) {
        auto s = Cap("cup " + std::to_string(row) + " " + std::to_string(col));
        return s ? *s : std::string();
    }
    int Rows() {
        auto s = Cap("lines");
        return s ? std::stoi(*s) : 24;
    }
    // A fresh screen of the terminal's size with the type selected.
    std::unique_ptr<EngineFixture> Screen() {
        // The types with a status line emulate one row fewer than they have.
        const std::string type = GetParam().type;
        const bool statusLine = type != "SCOANSI" && type != "AT386" && type != "LINUX";
        auto f = std::make_unique<EngineFixture>(GetParam().type, statusLine ? 24 : Rows());
        return f;
    }

private:
    std::map<std::string, std::optional<std::string>> cache_;
};

TEST_P(TerminfoCheck, CursorAddressingCoversTheGrid) {
    auto f = Screen();
    const int rows = Rows();
    // The PC consoles have 25 rows and no status line, also where the
    // entry (linux) says 24.
    ASSERT_GE(f->s.buf.rows, rows);
    ASSERT_FALSE(Cup(0, 0).empty());
    auto check = [&](int r, int c) {
        f->Feed(Cup(r, c));
        EXPECT_EQ(f->CursorRow(), r + 1) << "cup " << r << " " << c;
        EXPECT_EQ(f->CursorCol(), c + 1) << "cup " << r << " " << c;
    };
    for (int r = 0; r < rows; ++r) check(r, (r * 7 + 3) % 80);
    for (int c = 0; c < 80; ++c) check((c * 5) % rows, c);
    check(rows - 1, 79);
    f->Feed(Cup(3, 4) + "X");
    EXPECT_EQ(CellAt(f->s, 4, 5).ch, u'X');
}

TEST_P(TerminfoCheck, ErasingAndEditing) {
    auto home = Cap("home");
    // clear: everything blank, the cursor home.
    if (auto clear = Cap("clear")) {
        auto f = Screen();
        f->Feed("abc" + Cup(5, 5) + "def" + *clear);
        EXPECT_EQ(f->Row(1), "");
        EXPECT_EQ(f->Row(6), "");
        EXPECT_EQ(f->CursorRow(), 1);
        EXPECT_EQ(f->CursorCol(), 1);
    }
    if (auto el = Cap("el")) {
        auto f = Screen();
        f->Feed(Cup(2, 0) + "abcdef" + Cup(3, 0) + "next" + Cup(2, 2) + *el);
        EXPECT_EQ(f->Row(3), "ab");
        EXPECT_EQ(f->Row(4), "next");
    }
    if (auto ed = Cap("ed")) {
        auto f = Screen();
        f->Feed(Cup(0, 0) + "top" + Cup(1, 0) + "abcdef" + Cup(2, 0) + "below" + Cup(1, 2) + *ed);
        EXPECT_EQ(f->Row(1), "top");
        EXPECT_EQ(f->Row(2), "ab");
        EXPECT_EQ(f->Row(3), "");
    }
    if (auto il1 = Cap("il1")) {
        auto f = Screen();
        f->Feed(Cup(0, 0) + "one" + Cup(1, 0) + "two" + Cup(1, 0) + *il1);
        EXPECT_EQ(f->Row(1), "one");
        EXPECT_EQ(f->Row(2), "");
        EXPECT_EQ(f->Row(3), "two");
    }
    if (auto dl1 = Cap("dl1")) {
        auto f = Screen();
        f->Feed(Cup(0, 0) + "one" + Cup(1, 0) + "two" + Cup(2, 0) + "three" + Cup(1, 0) + *dl1);
        EXPECT_EQ(f->Row(1), "one");
        EXPECT_EQ(f->Row(2), "three");
    }
    if (auto dch1 = Cap("dch1")) {
        auto f = Screen();
        f->Feed(Cup(0, 0) + "abcd" + Cup(0, 1) + *dch1);
        EXPECT_EQ(f->Row(1), "acd");
    }
    if (home) {
        auto f = Screen();
        f->Feed(Cup(7, 9) + *home);
        EXPECT_EQ(f->CursorRow(), 1);
        EXPECT_EQ(f->CursorCol(), 1);
    }
}

TEST_P(TerminfoCheck, FullScreenProgramsLeaveTheScreenAsItWas) {
    auto smcup = Cap("smcup"), rmcup = Cap("rmcup");
    if (!smcup || !rmcup) GTEST_SKIP() << "no smcup and rmcup";
    auto f = Screen();
    // Their entries give the terminals' own modes there.
    if (f->in.emulationFamily == kEmulationOther) GTEST_SKIP() << "the family has no alternate screen";
    f->Feed(Cup(2, 3) + "shell" + *smcup + Cup(2, 3) + "editor" + Cup(9, 9));
    EXPECT_TRUE(f->s.alternateShown);
    f->Feed(*rmcup);
    EXPECT_FALSE(f->s.alternateShown);
    EXPECT_EQ(f->Row(3), "   shell");
    EXPECT_EQ(f->CursorRow(), 3);
    EXPECT_EQ(f->CursorCol(), 9);
}

TEST_P(TerminfoCheck, Tabs) {
    auto ht = Cap("ht");
    if (!ht) GTEST_SKIP() << "no ht";
    auto f = Screen();
    f->Feed(Cup(0, 0) + *ht + "X");
    EXPECT_EQ(CellAt(f->s, 1, 9).ch, u'X');
    auto tbc = Cap("tbc"), hts = Cap("hts");
    if (tbc && hts) {
        f->Feed(*tbc + Cup(1, 4) + *hts + Cup(2, 0) + *ht + "Y");
        EXPECT_EQ(CellAt(f->s, 3, 5).ch, u'Y');
    }
}

// The cell holding the first 'X' of row 1, and its attribute.
uint16_t AttributeOfX(const EngineFixture& f) {
    for (int c = 1; c <= f.s.buf.lineLength; ++c)
        if (CellAt(f.s, 1, c).ch == u'X') return CellAt(f.s, 1, c).attr;
    ADD_FAILURE() << "no X on row 1: " << f.Row(1);
    return 0;
}

TEST_P(TerminfoCheck, Attributes) {
    const std::string type = GetParam().type;
    const bool pc = type == "SCOANSI" || type == "AT386" || type == "LINUX";
    struct Attr {
        const char* cap;
        int combination;  // bold 1, blink 2, reverse 4, underline 8
    } attrs[] = {{"bold", 1}, {"rev", 4}, {"smul", 8}, {"blink", 2}};
    auto sgr0 = Cap("sgr0");
    for (const Attr& a : attrs) {
        auto on = Cap(a.cap);
        if (!on) continue;
        auto f = Screen();
        const uint16_t normal = CurrentAttribute(f->s);
        f->Feed(Cup(0, 0) + *on + "X");
        const uint16_t got = AttributeOfX(*f);
        // The SCO colour consoles show no underline.
        const bool shown = !(a.combination == 8 && (type == "SCOANSI" || type == "AT386"));
        if (shown) EXPECT_NE(got, normal) << a.cap;
        else EXPECT_EQ(got, normal) << a.cap;
        if (!pc) {
            // The PC consoles compose colours themselves; the others index
            // the colour table by the combination.
            uint16_t want = f->s.term.colourTable[size_t(a.combination)];
            if (GetParam().term == std::string("viewpoint")) {
                // VIEWPOINT has no attribute sequences of its own in this
                // entry: its standout (^N) is write protection, which shows
                // with the protect-field bits (half intensity).
                want = f->s.term.colourTable[1];
            }
            if (GetParam().term == std::string("wyse50") && a.combination == 4) {
                // The entry's rev is ESC ` 6 ESC ): reverse as the
                // protect-field bits of write-protected text.
                EXPECT_TRUE(FlagsAt(f->s, 1, 1) & kProtectedFlag);
            }
            EXPECT_EQ(got, want) << a.cap;
        }
        if (sgr0 && GetParam().term != std::string("wyse50")) {
            // WYSE50 keeps attributes embedded: the attribute of a run runs
            // on to the next field start, so text after sgr0 (which only
            // ends write protection) keeps it.
            f->Feed(*sgr0 + Cup(1, 0) + "n");
            EXPECT_EQ(CellAt(f->s, 2, 1).attr, normal) << a.cap << " then sgr0";
        }
    }
}

TEST_P(TerminfoCheck, AlternateCharacterSet) {
    auto acsc = Cap("acsc");
    if (!acsc) GTEST_SKIP() << "no alternate character set";
    // Without smacs and rmacs (ibm3161) the pairs name bytes of the set
    // shown all the time.
    const std::string smacs = Cap("smacs").value_or(""), rmacs = Cap("rmacs").value_or("");
    // The VT100 line-drawing characters of the pairs.
    const std::map<char, char16_t> kLines = {
        {'j', u'┘'}, {'k', u'┐'}, {'l', u'┌'}, {'m', u'└'}, {'n', u'┼'}, {'q', u'─'},
        {'t', u'├'}, {'u', u'┤'}, {'v', u'┴'}, {'w', u'┬'}, {'x', u'│'}};
    int checked = 0;
    for (size_t i = 0; i + 1 < acsc->size(); i += 2) {
        const auto it = kLines.find((*acsc)[i]);
        if (it == kLines.end()) continue;
        auto f = Screen();
        f->Feed(Cup(0, 0) + smacs + std::string(1, (*acsc)[i + 1]) + rmacs + "a");
        // Line glyphs may be kept as the program's own glyphs U+E600 + low byte.
        uint16_t ch = CellAt(f->s, 1, 1).ch;
        if (ch >= 0xE600 && ch <= 0xE6FF) ch = uint16_t(0x2500 + (ch & 0xFF));
        EXPECT_EQ(ch, it->second) << "acsc " << (*acsc)[i];
        EXPECT_EQ(CellAt(f->s, 1, 2).ch, u'a') << "acsc " << (*acsc)[i] << ": rmacs";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Types, TerminfoCheck, ::testing::ValuesIn(kTerminals),
                         [](const auto& info) { return std::string(info.param.type); });

}  // namespace
