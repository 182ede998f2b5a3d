// CONNECT from a key definition, through the whole program without a window,
// against telnetd under tcpserver and a private sshd: the address's user and
// password reach the login (the key run answers telnet's prompts itself with
// USERNAME/S and PASSWORD/S; SSH takes the password at its first question).
#include <gtest/gtest.h>

#include <fstream>

#include "comm_session.h"
#include "program_run.h"
#include "ssh_support.h"
#include "support/peers.h"

namespace qw::e2e {
namespace {

std::string Screen(const std::string& file) {
    std::ifstream f(file);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(ConnectWordE2E, TelnetAddressLogsIn) {
    for (const char* p : {"tcpserver", "/usr/sbin/telnetd"})
        if (FindProgram(p).empty()) GTEST_SKIP() << p << " is not installed (inetutils-telnetd, ucspi-tcp)";
    TempDir dir;
    WriteScript(dir.File("login.sh"),
                "printf 'host login: '\nread user\nstty -echo\nprintf 'Password: '\nread pass\nstty echo\n"
                "printf '\\r\\nuser=%s pass=%s DONE\\r\\n' \"$user\" \"$pass\"\nsleep 5\n");
    const int port = FreePort();
    Peer peer;
    peer.Start({"tcpserver", "-q", "-H", "-R", "127.0.0.1", std::to_string(port), "/usr/sbin/telnetd", "-h", "-E",
                dir.File("login.sh")},
               dir.File("telnetd.log"));
    ASSERT_TRUE(WaitForPort(port)) << "telnetd did not start";
    const std::string screen = dir.File("screen.txt");
    ProgramRun r = RunProgram(dir, "--exit-on=DONE --exit-after=30 --dump-screen=" + screen +
                                       " NONE '/Dq<F6>CONNECT TELNET://bob:secret@127.0.0.1:" + std::to_string(port) +
                                       "/|<F6>USERNAME/S|<F6>PASSWORD/S|' q");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(Screen(screen).find("user=bob pass=secret DONE"), std::string::npos) << Screen(screen) << r.output;
}

TEST(ConnectWordE2E, SshAddressLogsInWithItsPassword) {
    if (!IsRoot()) GTEST_SKIP() << "the SSH test user needs root";
    if (FindProgram("/usr/sbin/sshd").empty() && FindProgram("sshd").empty()) GTEST_SKIP() << "openssh-server missing";
    ASSERT_TRUE(EnsureSshUser());
    Sshd d;
    ASSERT_TRUE(d.Start("ed25519", "ForceCommand echo LOGGED-IN-AS-$(id -un)\n"));
    TempDir config;
    const std::string screen = config.File("screen.txt");
    ProgramRun r = RunProgram(config, "--accept-new-host-key --exit-on=LOGGED-IN-AS- --exit-after=30 --dump-screen=" +
                                          screen + " NONE '/Dq<F6>CONNECT SSH://" + kSshUser + ":" + kSshPassword +
                                          "@127.0.0.1:" + std::to_string(d.port) + "|' q",
                              "SSH_ASKPASS=");
    EXPECT_EQ(r.status, 0) << r.output << d.Log();
    EXPECT_NE(Screen(screen).find("LOGGED-IN-AS-" + std::string(kSshUser)), std::string::npos) << Screen(screen) << r.output;
}

}  // namespace
}  // namespace qw::e2e
