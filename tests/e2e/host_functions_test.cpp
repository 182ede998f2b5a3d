// The host invokes the program's functions through its output: a local
// program on a pseudo-terminal sends host commands, a ZMODEM sender (sz)
// starts a receive, a Kermit sender starts one too (it runs), and a false
// Kermit start is shown.
#include <gtest/gtest.h>

#include <fstream>

#include "host_session.h"
#include "transfer/transfer_options.h"

namespace qw::e2e {
namespace {

TEST(HostFunctionsE2E, HostCommandChangesTheTitle) {
    HostSession s("printf '\\036TITLE Set By The Host\\035'; echo; echo finished; sleep 5");
    ASSERT_TRUE(s.RunUntil([&] { return s.ScreenHas("finished"); })) << s.app->Screen().RowText(1);
    EXPECT_EQ(settings::Get(s.app->Settings().record, settings::kWindowTitle), "Set By The Host");
}

TEST(HostFunctionsE2E, ZmodemSenderStartsAReceive) {
    if (FindProgram("sz").empty()) GTEST_SKIP() << "sz missing (package lrzsz)";
    HostSession s("mkdir -p host && cd host && head -c 300000 /dev/urandom > f.bin && sz f.bin; "
                  "echo \"sz ended $?\"; sleep 5");
    // Downloads go elsewhere than the session's folder, which holds the settings.
    TempDir elsewhere;
    const std::string downloads = elsewhere.path;
    settings::Set(s.app->Settings().record, settings::kDownloadDir, downloads + "/");
    transfer::SetZmodemAutoReceive(s.app->Settings().record, true);
    ASSERT_TRUE(s.RunUntil([&] { return s.ScreenHas("sz ended"); })) << s.app->Screen().RowText(1);
    EXPECT_TRUE(s.ScreenHas("sz ended 0"));
    EXPECT_EQ(Shell("cmp -s '" + s.dir.File("host/f.bin") + "' '" + downloads + "/f.bin'"), 0);
    const command::Invocation user{command::ArgReader("")};
    EXPECT_EQ(s.app->Interpreter().Substitute(user, "${QUL_LAST_RECD}"), downloads + "/f.bin");
}

TEST(HostFunctionsE2E, KermitSenderStartsAReceive) {
    if (FindProgram("kermit").empty()) GTEST_SKIP() << "kermit missing (package ckermit)";
    HostSession s("mkdir out && cd out && echo payload > k.txt && "
                  "kermit -Y -C 'set delay 0, set transfer mode manual, set file type binary, set file names literal, send k.txt, exit'; echo \"kermit ended $?\"; sleep 5");
    settings::Record& r = s.app->Settings().record;
    settings::Set(r, settings::kKermitAutoReceive, uint8_t(1));
    // Received files go to a download folder of their own, outside the
    // session's folders.
    TempDir downloads;
    const std::string inbox = downloads.path;
    settings::Set(r, settings::kDownloadDir, inbox + "/");
    settings::Set(r, settings::kDownloadDirMode, uint8_t(1));
    ASSERT_TRUE(s.RunUntil([&] { return s.ScreenHas("kermit ended"); })) << s.app->Link().traceText;
    EXPECT_TRUE(s.ScreenHas("kermit ended 0")) << s.app->Screen().RowText(1);
    const std::string got = s.app->Transfers().lastReceived;
    EXPECT_EQ(got, inbox + "/k.txt");
    std::ifstream in(got, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "payload\n");
}

TEST(HostFunctionsE2E, FalseKermitStartIsShown) {
    HostSession s("printf '\\001abc false start\\n'; sleep 5");
    settings::Set(s.app->Settings().record, settings::kKermitAutoReceive, uint8_t(1));
    EXPECT_TRUE(s.RunUntil([&] { return s.ScreenHas("abc false start"); })) << s.app->Screen().RowText(1);
    EXPECT_FALSE(s.TraceHas("Kermit receive not available"));
}

}  // namespace
}  // namespace qw::e2e
