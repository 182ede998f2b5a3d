// Host text through the engine in a chosen character set: quill-replay
// feeds the bytes to the receive step and prints the screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "table_dir.h"

namespace qw::charset {
namespace {

using testing::TableDir;

struct Result {
    int status = -1;
    std::string out;
};

Result Replay(const TableDir& dir, const std::string& bytes, const std::string& args) {
    dir.Write("host.bin", bytes);
    const std::string cmd = "cd " + dir.dir.string() + " && " + QW_BINARY_DIR + "/tools/quill-replay --size 80x3 " +
                            args + " host.bin 2>&1";
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string FirstRow(const std::string& out) { return out.substr(0, out.find('\n')); }

TEST(HostCharsetThroughTheEngine, SessionsShowTheRightCharacters) {
    TableDir dir;
    dir.Write("usmarc.uni", "3\nE220 0301\nA1 0141\nE820 0308\n");
    dir.Write("t160e.uni", "2\n0C22 3042\n0101 4E00\n");
    const struct {
        const char* charset;
        std::string bytes;
        const char* row;
    } cases[] = {
        {"UTF8", "caf\xC3\xA9 \xE2\x82\xAC 1\xE2\x80\x94" "2", "café € 1—2"},
        // A broken character shows the replacement; the byte after it and an
        // ESC sequence cut into are not lost.
        {"UTF8", "\xC3" "A \xE2\x82\x1B[2CB", "�A �  B"},
        {"UTF8", "\xF0\x9F\x98\x80 \xC0\x9B", "😀 �"},
        {"CP-437", "\xC9\xCD\xBB \x82t\x82 \x9B", "╔═╗ été ¢"},
        {"CP-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {"CP-932", "\x82\xA0\x82\xA2 \xB1", "あい ｱ"},
        {"USMARC", "\xE2" "e \xA1 \xE8u", "é Ł ü"},
        {"ISO", "caf\xE9", "café"},
        // The host switches to UTF-8 by itself.
        {"ISO", "\xC3\xA9\x1B%G\xC3\xA9\xE2\x82\xAC", "Ã©é€"},
        {"ISO", "\x1B%8\xC3\xA9", "é"},
        // Coded characters: ESC [ high ; low _ (a code the table lacks shows
        // the replacement glyph); outside T160E they write nothing.
        {"T160E", "x\x1B[12;34_\x1B[1;1_\x1B[1;2_y", "xあ一�y"},
        {"ISO", "x\x1B[12;34_y", "xy"},
        // Aliases, and the tables that are shipped beside the program.
        {"utf-8", "caf\xC3\xA9 \xE2\x82\xAC", "café €"},
        {"latin2", "\xB1\xEA \xA1\xC0", "ąę ĄŔ"},
        {"ISO-8859-5", "\xBF\xE0\xD8\xD2\xD5\xE2", "Привет"},
        {"latin9", "\xA4 \xBD", "€ œ"},
        {"IBM437", "\xC9\xCD\xBB", "╔═╗"},
        {"CCCII", "\xC0" "0F0\xC0" "0F1", "一丁"},
    };
    for (const auto& c : cases) {
        for (const char* chunk : {"", "--chunk 1"}) {
            Result r = Replay(dir, c.bytes, std::string("--charset ") + c.charset + " " + chunk);
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(FirstRow(r.out), c.row) << c.charset << " " << chunk;
        }
    }
}

TEST(HostCharsetThroughTheEngine, UnknownNamesAreRefused) {
    TableDir dir;
    Result r = Replay(dir, "x", "--charset CP-99999");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("UNKNOWN CHARACTER SET: CP-99999"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qw::charset
