// The program on a private session bus: its interface answers gdbus and
// busctl, and its OLE and DDE words drive the bus and another run of the
// program; SCRIPT and MAPISENDFAX run through the program itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <unistd.h>

#include "support/peers.h"

namespace qw::e2e {
namespace {

std::string Capture(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen((command + " 2>&1").c_str(), "r"), pclose);
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

bool Eventually(const std::function<bool()>& done, int seconds = 15) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// A session bus of the test's own, and runs of the program on it.
class OnTheBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (FindProgram("dbus-daemon").empty() || FindProgram("gdbus").empty())
            GTEST_SKIP() << "dbus-daemon and gdbus (packages dbus-bin, libglib2.0-bin) are needed";
        const std::string socket = dir.File("bus");
        std::ofstream(dir.File("bus.conf"))
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path="
            << socket
            << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        ASSERT_TRUE(bus.Start({"dbus-daemon", "--config-file=" + dir.File("bus.conf"), "--nofork", "--nopidfile"},
                              dir.File("bus.log")));
        ASSERT_TRUE(Eventually([&] { return std::ifstream(socket).good() || access(socket.c_str(), F_OK) == 0; }));
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
    }
    // A run of the program without a window; its messages go to `log`.
    bool StartProgram(Peer& run, const std::string& log, std::vector<std::string> args = {}) {
        std::vector<std::string> argv{std::string(QW_BINARY_DIR) + "/app/quillwin", "--headless", "--exit-after=90",
                                      "NONE"};
        argv.insert(argv.end(), args.begin(), args.end());
        if (!run.Start(argv, dir.File(log))) return false;
        return Eventually([&] { return Capture(Gdbus(run, "org.freedesktop.DBus.Peer.Ping", "")).find("()") == 0; });
    }
    static std::string Name(const Peer& run) { return "org.quillwin.QuillWin.p" + std::to_string(run.pid); }
    static std::string Gdbus(const Peer& run, const std::string& method, const std::string& args) {
        return "gdbus call --session -d " + Name(run) + " -o /org/quillwin/QuillWin -m " + method + " " + args;
    }
    // A command line run by the program: "(uint32 RESULT, 'REPLY')".
    static std::string Execute(const Peer& run, const std::string& line) {
        return Capture(Gdbus(run, "org.quillwin.QuillWin.Execute", "\"" + line + "\""));
    }
    std::string Log(const std::string& name) { return ReadText(dir.File(name)); }
    TempDir dir;
    Peer bus;
};

TEST_F(OnTheBus, TheProgramsInterfaceAnswersGdbusAndBusctl) {
    Peer run;
    ASSERT_TRUE(StartProgram(run, "a.log"));
    EXPECT_EQ(Execute(run, "VERSION/S").rfind("(uint32 1, 'Version ", 0), 0u) << Execute(run, "VERSION/S");
    EXPECT_EQ(Execute(run, "NOSUCHWORD"), "(uint32 805306369, '')\n");
    if (FindProgram("busctl").empty()) GTEST_SKIP() << "busctl (package systemd) is needed for the rest";
    const std::string obj = Name(run) + " /org/quillwin/QuillWin org.quillwin.QuillWin";
    EXPECT_EQ(Capture("busctl --user set-property " + obj + " Title s FromBusctl"), "");
    EXPECT_EQ(Capture("busctl --user get-property " + obj + " Title"), "s \"FromBusctl\"\n");
    EXPECT_EQ(Capture("busctl --user call " + obj + " Execute s 'TITLE Second'"), "us 1 \"\"\n");
    EXPECT_EQ(Capture("busctl --user get-property " + obj + " Title"), "s \"Second\"\n");
}

TEST_F(OnTheBus, OleDrivesTheBusAndAnotherRun) {
    Peer first, second;
    ASSERT_TRUE(StartProgram(first, "first.log", {"LOCAL://echo ROWONE; sleep 90"}));
    ASSERT_TRUE(StartProgram(second, "second.log"));
    EXPECT_EQ(Execute(second, "OLE INIT org.freedesktop.DBus"), "(uint32 1, '')\n");
    EXPECT_EQ(Execute(second, "OLE/S ORG.NameHasOwner org.freedesktop.DBus"), "(uint32 1, 'True\\r')\n");
    EXPECT_EQ(Execute(second, "OLE ORG.NameHasOwner org.freedesktop.DBus"), "(uint32 1, '')\n");
    EXPECT_EQ(Execute(second, "OLE INIT org.freedesktop.DBus"), "(uint32 0, '')\n");
    EXPECT_NE(Log("second.log").find("An OLE instance already initialized"), std::string::npos);
    EXPECT_EQ(Execute(second, "OLE TERM"), "(uint32 1, '')\n");
    EXPECT_EQ(Execute(second, "OLE INIT org.example.Missing"), "(uint32 0, '')\n");
    EXPECT_NE(Log("second.log").find("OLE application not present: org.example.Missing"), std::string::npos);

    // The first run holds the program's name: a property that is an object,
    // then that object's method.
    EXPECT_EQ(Execute(second, "OLE INIT org.quillwin.QuillWin"), "(uint32 1, '')\n");
    ASSERT_TRUE(Eventually([&] { return Execute(second, "OLE/S ORG.Screen.Row 1") == "(uint32 1, 'ROWONE\\r')\n"; }))
        << Execute(second, "OLE/S ORG.Screen.Row 1");
    EXPECT_EQ(Execute(second, "OLE ORG.Title = Fresh"), "(uint32 1, '')\n");
    EXPECT_EQ(Capture(Gdbus(first, "org.freedesktop.DBus.Properties.Get", "org.quillwin.QuillWin Title")),
              "(<'Fresh'>,)\n");
    EXPECT_EQ(Execute(second, "OLE GET ORG.Title"), "(uint32 1, 'Fresh\\r')\n");
}

TEST_F(OnTheBus, ConversationsWithAnotherRun) {
    Peer first, second;
    ASSERT_TRUE(StartProgram(first, "first.log"));
    ASSERT_TRUE(StartProgram(second, "second.log"));
    EXPECT_EQ(Execute(second, "DDEINITIATE org.quillwin.QuillWin Topic"), "(uint32 1, '')\n");
    EXPECT_EQ(Execute(second, "DDEPOKE NAME1 some value"), "(uint32 1, '')\n");
    EXPECT_EQ(Execute(second, "DDEREQUEST/S NAME1"), "(uint32 1, 'some value')\n");
    EXPECT_EQ(Execute(second, "DDEEXECUTE TITLE ByConversation"), "(uint32 1, '')\n");
    EXPECT_EQ(Capture(Gdbus(first, "org.freedesktop.DBus.Properties.Get", "org.quillwin.QuillWin Title")),
              "(<'ByConversation'>,)\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Execute(second, "DDEINITIATE org.example.Missing Topic"), "(uint32 805306371, '')\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "nothing was started to wait for";
    EXPECT_NE(Log("second.log").find("DDE Error: 16999"), std::string::npos) << Log("second.log");
    EXPECT_EQ(Execute(second, "DDEEXECUTE TITLE x"), "(uint32 805306371, '')\n");
}

TEST_F(OnTheBus, AScriptsResultRunsInTheProgram) {
    std::ofstream(dir.File("s.js")) << "function Go(word) { return 'TITLE ' + word; }\n";
    Peer run;
    ASSERT_TRUE(StartProgram(run, "a.log"));
    EXPECT_EQ(Execute(run, "SCRIPT " + dir.File("s.js") + " M:Go T:30 FromScript"), "(uint32 1, '')\n");
    EXPECT_EQ(Capture(Gdbus(run, "org.freedesktop.DBus.Properties.Get", "org.quillwin.QuillWin Title")),
              "(<'FromScript'>,)\n");
}

TEST_F(OnTheBus, AFaxGoesToTheDesktopsMailProgram) {
    if (FindProgram("xdg-email").empty()) GTEST_SKIP() << "xdg-email (package xdg-utils) is needed";
    // xdg-email hands the message to the program $MAILER names.
    const std::string mailer = dir.File("mailer.sh");
    std::ofstream(mailer) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << dir.File("mail.txt") << "\n";
    Shell("chmod +x " + mailer);
    setenv("MAILER", mailer.c_str(), 1);
    std::ofstream(dir.File("doc.txt")) << "page";
    Peer run;
    ASSERT_TRUE(StartProgram(run, "a.log"));
    unsetenv("MAILER");
    EXPECT_EQ(Execute(run, "MAPISENDFAX 5551234 " + dir.File("doc.txt")), "(uint32 1, '')\n") << Log("a.log");
    const std::string mail = ReadText(dir.File("mail.txt"));
    EXPECT_EQ(mail.rfind("mailto:FAX", 0), 0u) << mail;
    for (const char* part : {"5551234", "subject=Test%20subject", "attach=", "doc.txt"})
        EXPECT_NE(mail.find(part), std::string::npos) << part << " in " << mail;
    EXPECT_EQ(Execute(run, "MAPISENDFAX 5551234 " + dir.File("none.txt")), "(uint32 0, '')\n");
    EXPECT_NE(Log("a.log").find("FILE NOT FOUND: "), std::string::npos);
}

}  // namespace
}  // namespace qw::e2e
