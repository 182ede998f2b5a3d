// quill-replay --type NAME for every terminal type of the catalogue.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/terminal_types.h"

namespace {

std::string Replay(const std::string& type, const std::string& bytes, int& status) {
    const std::string file = std::string(QW_BINARY_DIR) + "/family_replay_" + type + ".bin";
    std::ofstream(file, std::ios::binary) << bytes;
    const std::string cmd = std::string(QW_BINARY_DIR) + "/tools/quill-replay --type " + type + " " + file + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::remove(file.c_str());
    return out;
}

TEST(FamilyReplay, EveryTypeRuns) {
    const std::string ansi = "\x1b[5;10H\x1b[6n";
    struct Case {
        const char* type;
        std::string input;
        const char* expected;  // a line of the output
    } cases[] = {
        {"N7900", "\x0b" "C" "\x10\x12" "X", "cursor 4 14\n"},
        {"N7901", "\x1b=$)\x1b" "b", "reply 30355230313043\n"},
        {"VIEWPOINT", "\x1b=$)\x1b" "b", "reply 30355230313043\n"},
        {"VT100", ansi, "reply 1b5b353b313052\n"},
        {"VT220", ansi, "reply 1b5b353b313052\n"},
        {"VT320", ansi, "reply 1b5b353b313052\n"},
        {"VT420", ansi, "reply 1b5b353b313052\n"},
        {"LINUX", ansi, "reply 1b5b353b313052\n"},
        {"QUILL", ansi, "reply 1b5b353b313052\n"},
        {"QUILLWIN", ansi, "reply 1b5b353b313052\n"},
        {"SCOANSI", ansi, "reply 1b5b353b313052\n"},
        {"AT386", ansi, "reply 1b5b353b313052\n"},
        {"WYSE50", "\x1bH\x02" "2:3\x1bH\x03", "┌─┐\n"},
        {"C332", "\x1b@($\x1bZ", "reply 2428\n"},
        {"WYSE60", "\x1b ", "reply 36300d\n"},
        {"TV965", "\x1b=$)\x1b[6n", "reply 24290d\n"},
        {"IBM3161", "\xea\xf1\xeb", "┘─┐\n"},
    };
    ASSERT_EQ(std::size(cases), qw::engine::TerminalTypes().size());
    for (const Case& c : cases) {
        int status = -1;
        const std::string out = Replay(c.type, c.input, status);
        EXPECT_EQ(status, 0) << c.type << ": " << out;
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.type << ": " << out;
    }
    int status = -1;
    const std::string out = Replay("WYSE70", "x", status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("unknown terminal type WYSE70"), std::string::npos) << out;
}

}  // namespace
