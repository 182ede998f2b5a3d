#include "platform/posix/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace qw::platform {
namespace {

// An opener that writes each argument it got on a line of its own.
class FakeOpener : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qw-opener-XXXXXX";
        dir_ = mkdtemp(tmpl);
        script_ = dir_ + "/opener";
        out_ = dir_ + "/args";
        std::ofstream(script_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << out_
                               << ".tmp\nmv " << out_ << ".tmp " << out_ << "\n";
        chmod(script_.c_str(), 0755);
    }
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

    // The opener runs detached: wait for its file.
    std::string Args() {
        for (int i = 0; i < 500 && access(out_.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ostringstream s;
        s << std::ifstream(out_).rdbuf();
        return s.str();
    }

    std::string dir_, script_, out_;
};

TEST_F(FakeOpener, TheUrlIsOneArgumentNoShellSeesIt) {
    DesktopUrlOpener opener(script_);
    std::string error;
    const std::string url = "http://x/$(touch " + dir_ + "/owned);`id`&a=b|c";
    ASSERT_TRUE(opener.Open(url, error)) << error;
    EXPECT_EQ(Args(), url + "\n");
    EXPECT_NE(access((dir_ + "/owned").c_str(), F_OK), 0);
}

TEST_F(FakeOpener, RefusalsAndAMissingOpener) {
    std::string error;
    EXPECT_FALSE(DesktopUrlOpener(script_).Open("-version", error));
    EXPECT_FALSE(DesktopUrlOpener(script_).Open("", error));
    EXPECT_FALSE(DesktopUrlOpener(dir_ + "/no-such-opener").Open("http://x/", error));
    EXPECT_NE(error.find("no-such-opener"), std::string::npos) << error;
}

}  // namespace
}  // namespace qw::platform
