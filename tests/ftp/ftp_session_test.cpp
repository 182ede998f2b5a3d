#include "ftp/ftp_session.h"

#include <gtest/gtest.h>

#include "ftp/transfer_status.h"

namespace qw::ftp {
namespace {

TEST(FtpListing, ReadsUnixAndDosLines) {
    const char* listing =
        "total 12\r\n"
        "drwxr-xr-x   2 user group     4096 Jan  1 12:00 sub dir\r\n"
        "-rw-r--r--   1 user group      123 Jan  1  2024 file.txt\r\n"
        "lrwxrwxrwx   1 user group        7 Jan  1 12:00 link -> target\r\n"
        "drwxr-xr-x   2 user group     4096 Jan  1 12:00 .\r\n"
        "01-02-23  10:00AM       <DIR>          Folder\r\n"
        "01-02-23  10:00AM                 55 dos.txt\n"
        "plain-name\n";
    auto e = ParseListing(listing);
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].name, "sub dir");
    EXPECT_TRUE(e[0].directory);
    EXPECT_EQ(e[1].name, "file.txt");
    EXPECT_EQ(e[1].size, 123u);
    EXPECT_EQ(e[2].name, "link");
    EXPECT_EQ(e[3].name, "Folder");
    EXPECT_TRUE(e[3].directory);
    EXPECT_EQ(e[4].name, "dos.txt");
    EXPECT_EQ(e[4].size, 55u);
    EXPECT_EQ(e[5].name, "plain-name");
}

TEST(FtpListing, DirectoryOfAPwdReply) {
    EXPECT_EQ(QuotedDirectory("257 \"/home/u\" is current"), "/home/u");
    EXPECT_EQ(QuotedDirectory("257 \"/a \"\"b\"\"\" ok"), "/a \"b\"");
    EXPECT_EQ(QuotedDirectory("257 no quotes"), "");
    EXPECT_EQ(QuotedDirectory("257 \"/open"), "");
}

TEST(FtpListing, JoinRemote) {
    struct Case {
        const char *cwd, *dir, *want;
    } cases[] = {
        {"/home/u", "..", "/home"}, {"/home", "..", "/"},   {"/", "..", "/"},          {"/home/u", "pub", "/home/u/pub"},
        {"/x", "/etc/", "/etc"},    {"/", "a/./b", "/a/b"}, {"", "sub", "sub"},        {"", "..", ".."},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinRemote(c.cwd, c.dir), c.want) << c.cwd << " + " << c.dir;
}

TEST(TransferStatusWindow, PercentAndTimeToCompletion) {
    EXPECT_EQ(PercentDone({"", "", 0, 10, 0}), -1);
    EXPECT_EQ(PercentDone({"", "", 3, 2, 0}), 67);
    EXPECT_EQ(TimeToCompletion({"", "", 0, 10, 1000}), "");
    EXPECT_EQ(TimeToCompletion({"", "", 100, 0, 1000}), "");
    EXPECT_EQ(TimeToCompletion({"", "", 100, 50, 65000}), "1:05");
    EXPECT_EQ(TimeToCompletion({"", "", 1000, 1, 4000}), "1:06:36");
}

}  // namespace
}  // namespace qw::ftp
