#include <gtest/gtest.h>

#include "core/auto_login.h"

using namespace qw::core;

namespace {

std::string Feed(AutoLogin& a, const std::string& text) {
    std::string out;
    for (char c : text)
        if (auto answer = a.OnByte(c)) out += *answer;
    return out;
}

}  // namespace

TEST(AutoLogin, AnswersLoginThenPasswordOnce) {
    AutoLogin a;
    a.Arm("login:|logon:|user:|username:", "password:", "bob", "secret");
    EXPECT_EQ(Feed(a, "Welcome\r\nhost Login:"), "bob\r");
    EXPECT_EQ(a.state, AutoLogin::kWaitPassword);
    EXPECT_EQ(Feed(a, " Password:"), "secret\r");
    EXPECT_EQ(a.state, AutoLogin::kIdle);
    EXPECT_EQ(Feed(a, "login: password:"), "");
}

TEST(AutoLogin, VariantsOfTheAnswers) {
    AutoLogin noPassword;
    noPassword.Arm("login:", "password:", "ann", "");
    EXPECT_EQ(Feed(noPassword, "login:"), "ann\r");
    EXPECT_EQ(noPassword.state, AutoLogin::kIdle);

    AutoLogin bar;
    bar.Arm("login:", "password:", "ann", "|");
    EXPECT_EQ(Feed(bar, "login:Password:"), "ann\r\r");  // "|" stands for an empty password

    AutoLogin straight;
    straight.Arm("login:", "password:", "ann", "pw");
    EXPECT_EQ(Feed(straight, "Password:"), "pw\r");  // a password prompt first is answered too
}

// After the host's greeting "Last login: ..." ends in a login prompt for a
// moment; once the password was asked for, nothing more is answered.
TEST(AutoLogin, NothingAnsweredAfterThePasswordPrompt) {
    AutoLogin typed;  // no stored password: the user types it
    typed.Arm("login:", "password:", "ann", "");
    EXPECT_EQ(Feed(typed, "Password:"), "");
    EXPECT_EQ(typed.state, AutoLogin::kIdle);
    EXPECT_EQ(Feed(typed, "\r\nLast login: Sat Dec 26 on pts/1\r\n$ "), "");

    AutoLogin rlogin;  // the link gave the name: the password alone is answered
    rlogin.Arm("login:", "password:", "ann", "pw", true);
    EXPECT_EQ(rlogin.state, AutoLogin::kWaitPassword);
    EXPECT_EQ(Feed(rlogin, "Last login:"), "");
    EXPECT_EQ(Feed(rlogin, "Password:"), "pw\r");
}
