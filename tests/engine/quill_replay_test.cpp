#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

struct Result {
    int status;
    std::string out;
};

Result Replay(const std::string& args) {
    const std::string cmd = std::string(QW_BINARY_DIR) + "/tools/quill-replay " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    Result r{-1, ""};
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

const std::string kFixtures = std::string(QW_SOURCE_DIR) + "/tests/fixtures/engine/";

TEST(QuillReplay, PrintsRowsCursorAndReplies) {
    const Result r = Replay(kFixtures + "replies.vt");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("cursor 3 7\nreply 1b5b3f36323b313b323b363b373b383b3963\nreply 1b5b306e\n"
                         "reply 1b5b333b3752\nreply 1b5031247236343b3122701b5c\n"),
              std::string::npos)
        << r.out;
}

TEST(QuillReplay, ChunksTypesSizesAndAttributes) {
    const Result whole = Replay(kFixtures + "charsets.vt");
    const Result pieces = Replay("--chunk 3 " + kFixtures + "charsets.vt");
    ASSERT_EQ(whole.status, 0);
    EXPECT_EQ(whole.out, pieces.out);
    EXPECT_EQ(whole.out.substr(0, whole.out.find('\n')), "\u250c\u2500\u2500\u2500\u2500\u2510");
    const Result attrs = Replay("--attrs --size 100x30 --type SCOANSI " + kFixtures + "sgr_colours.vt");
    ASSERT_EQ(attrs.status, 0) << attrs.out;
    EXPECT_NE(attrs.out.find("attrs 1 1-1="), std::string::npos);
    EXPECT_NE(attrs.out.find("attrs 30 1-100="), std::string::npos) << attrs.out;
}

TEST(QuillReplay, RejectsBadArguments) {
    const std::string bad[] = {"", "--chunk 0 x", "--size 10x10 x", "--type NOPE " + kFixtures + "replies.vt",
                               "--bogus x", "a b"};
    for (const std::string& args : bad) {
        const Result r = Replay(args);
        EXPECT_EQ(r.status, 2) << args << ": " << r.out;
    }
    EXPECT_EQ(Replay("/nonexistent/file").status, 1);
}

}  // namespace

// A file larger than one read block: sequences that cross the block ends
// give the same screen as the same bytes in pieces of 7.
TEST(QuillReplay, LargeFilesAcrossReadBlocks) {
    std::string stream;
    for (int i = 0; stream.size() < (5u << 19); ++i)
        stream += "\x1b[" + std::to_string(i % 24 + 1) + ";" + std::to_string(i % 70 + 1) + "H\x1b[3" +
                  std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
    // The process's own name: other test runs on the machine write the same file.
    const std::string path = ::testing::TempDir() + "qw_replay_large_" + std::to_string(getpid()) + ".vt";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(stream.data(), 1, stream.size(), f);
    std::fclose(f);
    const Result whole = Replay("--attrs " + path);
    const Result pieces = Replay("--attrs --chunk 7 " + path);
    ASSERT_EQ(whole.status, 0) << whole.out;
    EXPECT_EQ(whole.out, pieces.out);
    std::remove(path.c_str());
}
