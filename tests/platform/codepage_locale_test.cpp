// The code set of the user's locale, as the environment sets it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/codepage.h"

namespace qw::platform {
namespace {

// Sets LC_ALL for one case and puts the old value back.
struct ScopedLcAll {
    std::optional<std::string> old;
    explicit ScopedLcAll(const char* value) {
        if (const char* v = std::getenv("LC_ALL")) old = v;
        setenv("LC_ALL", value, 1);
    }
    ~ScopedLcAll() {
        if (old) setenv("LC_ALL", old->c_str(), 1);
        else unsetenv("LC_ALL");
    }
};

TEST(LocaleCodeSet, FollowsTheEnvironment) {
    {
        ScopedLcAll c("C");
        EXPECT_EQ(LocaleCodeSet(), "ANSI_X3.4-1968");
    }
    {
        ScopedLcAll utf8("C.UTF-8");
        EXPECT_EQ(LocaleCodeSet(), "UTF-8");
    }
    {
        // A locale that is not installed: what the C library falls back to.
        ScopedLcAll missing("xx_YY.NOPE");
        EXPECT_EQ(LocaleCodeSet(), "");
    }
}

}  // namespace
}  // namespace qw::platform
