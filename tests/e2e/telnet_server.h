#pragma once
// A real telnet peer: inetutils-telnetd under tcpserver on 127.0.0.1, with a
// script in place of the login.
#include <string>

#include "comm_session.h"
#include "support/peers.h"

namespace qw::e2e {

struct TelnetServer {
    TempDir dir;
    Peer peer;
    int port = 0;
    std::string skip;

    explicit TelnetServer(const std::string& script) {
        for (const char* p : {"tcpserver", "/usr/sbin/telnetd"})
            if (FindProgram(p).empty()) skip = std::string(p) + " is not installed (inetutils-telnetd, ucspi-tcp)";
        if (!skip.empty()) return;
        WriteScript(dir.File("login.sh"), script);
        port = FreePort();
        peer.Start({"tcpserver", "-q", "-H", "-R", "127.0.0.1", std::to_string(port), "/usr/sbin/telnetd", "-h",
                    "-E", dir.File("login.sh")},
                   dir.File("telnetd.log"));
        if (!WaitForPort(port)) skip = "telnetd did not start";
    }
};

inline void UseTelnet(CommSession& s, const std::string& host) {
    s.c.settings.kind = comm::kKindTelnet;
    s.c.settings.hostName = host;
    s.c.settings.lineDropPolicy = comm::kDropStay;
}

}  // namespace qw::e2e
