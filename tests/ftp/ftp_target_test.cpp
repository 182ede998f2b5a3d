#include "ftp/ftp_target.h"

#include <gtest/gtest.h>

namespace qw::ftp {
namespace {

TEST(FtpTarget, ReadsTheAddress) {
    FtpTarget defaults{"term.host", 21, "me", "secret", "", false};
    struct Case {
        const char* address;
        const char* host;
        int port;
        const char* user;
        const char* password;
        const char* path;
    } cases[] = {
        {"dir/f.txt", "term.host", 21, "me", "secret", "dir/f.txt"},
        {"us%40er:p%3Aw@127.0.0.1:2121/dir/f.txt", "127.0.0.1", 2121, "us@er", "p:w", "dir/f.txt"},
        // A named host gets nothing of the terminal's login.
        {"bob@h.example/f", "h.example", 21, "bob", "", "f"},
        {"a:b:c@h/x@y", "h", 21, "a", "b:c", "x@y"},
        {"%4A%4a%zz@h/f", "h", 21, "JJ%zz", "", "f"},
    };
    for (const Case& c : cases) {
        std::string why;
        auto t = ParseFtpTarget(c.address, defaults, why);
        ASSERT_TRUE(t) << c.address << ": " << why;
        EXPECT_EQ(t->host, c.host) << c.address;
        EXPECT_EQ(t->port, c.port) << c.address;
        EXPECT_EQ(t->user, c.user) << c.address;
        EXPECT_EQ(t->password, c.password) << c.address;
        EXPECT_EQ(t->path, c.path) << c.address;
    }
}

TEST(FtpTarget, RefusesWhatCannotBeUsed) {
    const char* bad[] = {"u@h",          "u@h:21x/f", "u@h:/f",   "u@h:99999/f", "u@:21/f",
                         "u%0D%0A@h/f",  "u:p%0A@h/f", "u@h%0A/f", "u@h/f\r\nDELE x", "u@a b/f"};
    for (const char* address : bad) {
        std::string why;
        EXPECT_FALSE(ParseFtpTarget(address, FtpTarget{"h", 21, "", "", "", false}, why)) << address;
    }
    std::string why;
    EXPECT_FALSE(ParseFtpTarget("f.txt", FtpTarget{}, why)) << "no host to go to";
}

TEST(FtpTarget, HostWithoutPort) {
    EXPECT_EQ(HostWithoutPort("example.org:23"), "example.org");
    EXPECT_EQ(HostWithoutPort("example.org"), "example.org");
}

}  // namespace
}  // namespace qw::ftp
