// Replies and control strings against a host of the test's own: a local
// program asks for many cursor reports in one write and checks that only
// whole reports come back; a title far longer than any sequence buffer ends
// at its terminator and leaves the screen alone.
#include <gtest/gtest.h>

#include <fstream>

#include "host_session.h"

namespace qw::e2e {
namespace {

// The host's side: asks for n cursor reports in one write, reads what comes
// back until the line has been quiet for two seconds, and says whether it
// was whole reports and nothing else.
constexpr char kReportPeer[] = R"(
import os, re, select, sys, time, tty
n = int(sys.argv[1])
tty.setraw(0)
os.write(1, b"\x1b[6n" * n)
data = b""
while select.select([0], [], [], 2.0)[0]:
    chunk = os.read(0, 65536)
    if not chunk:
        break
    data += chunk
reports = re.findall(rb"\x1b\[\d+;\d+R", data)
whole = b"".join(reports) == data
os.write(1, b"\r\nreports=%d whole=%s\r\n" % (len(reports), b"yes" if whole else b"no"))
time.sleep(5)
)";

TEST(HostRepliesE2E, ManyReportsInOneWriteComeBackWhole) {
    if (FindProgram("python3").empty()) GTEST_SKIP() << "python3 missing (package python3)";
    TempDir peer;
    std::ofstream(peer.File("reports.py")) << kReportPeer;
    for (int n : {45, 1000}) {
        HostSession s("python3 '" + peer.File("reports.py") + "' " + std::to_string(n));
        const std::string want = "reports=" + std::to_string(n) + " whole=yes";
        EXPECT_TRUE(s.RunUntil([&] { return s.ScreenHas("reports="); }) && s.ScreenHas(want))
            << n << " reports asked; screen: " << s.app->Screen().RowText(1) << " | " << s.app->Screen().RowText(2);
    }
}

TEST(HostRepliesE2E, AMegabyteTitleEndsAtItsTerminator) {
    if (FindProgram("python3").empty()) GTEST_SKIP() << "python3 missing (package python3)";
    HostSession s(R"(python3 -c 'import os; os.write(1, b"\x1b]2;" + b"T" * (1 << 20) + b"\x1b\\" + b"after the title\r\n")'; sleep 5)");
    ASSERT_TRUE(s.RunUntil([&] { return s.ScreenHas("after the title"); })) << s.app->Screen().RowText(1);
    EXPECT_EQ(s.app->Screen().RowText(1), "after the title");
    EXPECT_EQ(s.app->Screen().RowText(2), "");
    EXPECT_EQ(s.app->Screen().Engine().title, std::u16string(255, u'T'));
}

}  // namespace
}  // namespace qw::e2e
