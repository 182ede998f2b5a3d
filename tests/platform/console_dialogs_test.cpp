#include "platform/posix/console_dialogs.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace qw::platform {
namespace {

TEST(ConsoleSecrets, RouteFollowsTheAskpassConvention) {
    struct Case {
        const char* askpass;
        const char* require;
        bool terminal;
        SecretRoute route;
    } cases[] = {
        {"/bin/ask", nullptr, false, SecretRoute::Askpass},   // no terminal: the program
        {"/bin/ask", nullptr, true, SecretRoute::Terminal},   // a terminal comes first
        {"/bin/ask", "force", true, SecretRoute::Askpass},
        {"/bin/ask", "prefer", true, SecretRoute::Askpass},
        {"/bin/ask", "never", true, SecretRoute::Terminal},
        {"/bin/ask", "never", false, SecretRoute::None},
        {"", "force", true, SecretRoute::Terminal},           // an empty SSH_ASKPASS is none
        {nullptr, "force", false, SecretRoute::None},
        {nullptr, nullptr, true, SecretRoute::Terminal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.askpass ? c.askpass : "(unset)") + " " + (c.require ? c.require : "(unset)") +
                     (c.terminal ? " terminal" : ""));
        EXPECT_EQ(ChooseSecretRoute(c.askpass, c.require, c.terminal), c.route);
    }
}

struct Script {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qw-askpass-" + std::to_string(getpid()));
    Script() { std::filesystem::create_directories(dir); }
    ~Script() { std::filesystem::remove_all(dir); }
    std::string Make(const std::string& name, const std::string& body) {
        std::string path = (dir / name).string();
        std::ofstream(path) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
};

TEST(ConsoleSecrets, AskpassProgramGivesTheFirstLineOfItsOutput) {
    Script s;
    std::string seen = (s.dir / "prompt").string();
    struct Case {
        const char* what;
        std::string body;
        std::optional<std::string> answer;
    } cases[] = {
        {"a line", "printf '%s' \"$1\" > " + seen + "; echo 'pass word'\n", "pass word"},
        {"CR LF and more lines", "printf 'pw\\r\\nsecond\\n'\n", "pw"},
        {"no line end", "printf 'pw'\n", "pw"},
        {"an empty answer", "echo\n", ""},
        {"cancelled", "echo ignored; exit 1\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunAskpass(s.Make("ask", c.body), "Password for bob:"), c.answer);
    }
    std::ifstream in(seen);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Password for bob:");
    EXPECT_EQ(RunAskpass((s.dir / "missing").string(), "x"), std::nullopt);
    // A bare name is looked up on PATH.
    EXPECT_EQ(RunAskpass("true", "x"), "");
}

TEST(ConsoleSecrets, TerminalAnswerIsNotEchoed) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::optional<std::string> answer;
    std::thread asking([&] { answer = ReadSecretFromTerminal(slave, slave, "Password: "); });
    // The user types once the prompt is there: by then the echo is off.
    std::string shown;
    auto readShown = [&](int ms) {
        char buf[256];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, ms) > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            shown.append(buf, size_t(n));
            if (shown.find("Password: ") != std::string::npos) break;
        }
    };
    readShown(10000);
    ASSERT_NE(shown.find("Password: "), std::string::npos) << shown;
    ASSERT_EQ(write(master, "s3cret\n", 7), 7);
    asking.join();
    EXPECT_EQ(answer, "s3cret");
    termios t;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_TRUE(t.c_lflag & ECHO) << "the echo is back on";
    readShown(200);
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
    close(slave);
    close(master);
}

}  // namespace
}  // namespace qw::platform
