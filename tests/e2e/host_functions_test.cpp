// The host invokes the program's functions through its output: a local
// program on a pseudo-terminal sends host commands, a ZMODEM sender (sz)
// and a Kermit sender start transfers, and a false Kermit start is shown.
#include <gtest/gtest.h>

#include "host_session.h"

namespace qw::e2e {
namespace {

TEST(HostFunctionsE2E, HostCommandChangesTheTitle) {
    HostSession s("printf '\\036TITLE Set By The Host\\035'; echo; echo finished; sleep 5");
    ASSERT_TRUE(s.RunUntil([&] { return s.ScreenHas("finished"); })) << s.app->Screen().RowText(1);
    EXPECT_EQ(settings::Get(s.app->Settings().record, settings::kWindowTitle), "Set By The Host");
}

TEST(HostFunctionsE2E, ZmodemSenderAsksForAReceive) {
    if (FindProgram("sz").empty()) GTEST_SKIP() << "sz missing (package lrzsz)";
    HostSession s("echo payload > f.txt; sz f.txt; echo \"sz ended $?\"; sleep 5");
    s.app->HostFunctions().zmodemAutoReceive = true;
    ASSERT_TRUE(s.RunUntil([&] { return s.TraceHas("ZMODEM receive not available"); })) << s.app->Link().traceText;
    // Without a receiver the sender is told to stop, and does.
    EXPECT_TRUE(s.RunUntil([&] { return s.ScreenHas("sz ended"); })) << s.app->Screen().RowText(1);
}

TEST(HostFunctionsE2E, KermitSenderAsksForAReceive) {
    if (FindProgram("kermit").empty()) GTEST_SKIP() << "kermit missing (package ckermit)";
    HostSession s("echo payload > k.txt; kermit -Y -C 'set delay 0, send k.txt, exit'");
    settings::Set(s.app->Settings().record, settings::kKermitAutoReceive, uint8_t(1));
    EXPECT_TRUE(s.RunUntil([&] { return s.TraceHas("Kermit receive not available"); })) << s.app->Link().traceText;
}

TEST(HostFunctionsE2E, FalseKermitStartIsShown) {
    HostSession s("printf '\\001abc false start\\n'; sleep 5");
    settings::Set(s.app->Settings().record, settings::kKermitAutoReceive, uint8_t(1));
    EXPECT_TRUE(s.RunUntil([&] { return s.ScreenHas("abc false start"); })) << s.app->Screen().RowText(1);
    EXPECT_FALSE(s.TraceHas("Kermit receive not available"));
}

}  // namespace
}  // namespace qw::e2e
