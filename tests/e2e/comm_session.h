#pragma once
// A connection driven the way the main loop drives it: the poll pump's
// events, the poll step, and reads of the receive ring into a transcript.
#include <chrono>
#include <fstream>
#include <string>

#include "comm/connection.h"
#include "platform/clock.h"
#include "platform/posix/poll_pump.h"
#include "platform/socket.h"

namespace qw::e2e {

struct CommSession {
    platform::PollPump pump;
    comm::Connection c{platform::SystemNetwork(), pump, platform::SystemClock()};
    std::string transcript;

    // One turn of the loop: wait for events, deliver them, poll, read.
    void Turn(int waitMs = 20) {
        pump.WaitForEvents(waitMs);
        pump.PumpPending();
        comm::PollConnection(c);
        while (comm::HasInput(c, 0)) {
            uint8_t buf[512];
            size_t n = comm::ReadInputBlock(c, buf, sizeof buf);
            transcript.append(reinterpret_cast<char*>(buf), n);
        }
    }

    // Runs turns until the transcript holds text after `from`.
    bool WaitFor(const std::string& text, int timeoutMs = 10000, size_t from = 0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (transcript.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            Turn();
        }
        return true;
    }

    // Runs turns until `done` holds.
    template <class Done>
    bool WaitUntil(Done done, int timeoutMs = 10000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Turn();
        }
        return true;
    }

    // Runs turns until the link has closed.
    bool WaitClosed(int timeoutMs = 10000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (comm::IsConnected(c)) {
            if (std::chrono::steady_clock::now() > end) return false;
            Turn();
        }
        return true;
    }
};

inline void WriteScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::string cmd = "chmod 755 '" + path + "'";
    (void)std::system(cmd.c_str());
}

}  // namespace qw::e2e
