#pragma once
// A connection over the scripted network, with a manual clock.
#include <memory>
#include <string>
#include <vector>

#include "comm/connection.h"
#include "platform/headless/headless_services.h"
#include "platform/headless/scripted_network.h"

namespace qw::comm::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes B(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(uint8_t(x));
    return b;
}
inline Bytes S(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Ttype(const std::string& name) { return B({255, 250, 24, 0}) + S(name) + B({255, 240}); }

struct CommFixture {
    platform::ScriptedNetwork net;
    platform::ManualClock clock{100000};
    platform::HeadlessPump pump{clock};
    platform::QueueDialogs dialogs;
    Connection c{net, pump, clock, &dialogs};
    std::shared_ptr<platform::ScriptedSocketState> sock = std::make_shared<platform::ScriptedSocketState>();

    CommFixture() {
        net.prepared.push_back(sock);
        net.names["host.example"] = {platform::ScriptedNetwork::V4(10, 0, 0, 7)};
        c.settings.hostName = "host.example";
        c.settings.loginUser = "bob";
    }

    int Open(uint8_t kind, bool negotiate = false) {
        c.settings.kind = kind;
        c.settings.negotiateAtConnect = negotiate;
        return OpenConnection(c, true);
    }

    // Receives and reads everything that is waiting.
    Bytes Drain() {
        Bytes out;
        ReceiveNow(c);
        while (HasInput(c, 0)) {
            uint8_t buf[600];
            size_t n = ReadInputBlock(c, buf, sizeof buf);
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }

    // What was sent since the last call.
    Bytes Sent() {
        Bytes out(sock->sent.begin() + long(seen_), sock->sent.end());
        seen_ = sock->sent.size();
        return out;
    }

    bool TraceHas(const std::string& text) const { return c.traceText.find(text) != std::string::npos; }

private:
    size_t seen_ = 0;
};

}  // namespace qw::comm::testing
