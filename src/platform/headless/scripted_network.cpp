#include "platform/headless/scripted_network.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qw::platform {
namespace {

class ScriptedSocket final : public StreamSocket {
public:
    ScriptedSocket(ScriptedNetwork& net, std::shared_ptr<ScriptedSocketState> s) : net_(net), s_(std::move(s)) {}
    int Fd() const override { return -1; }

    int Bind(int localPort) override {
        if (net_.portsInUse.count(localPort)) return net_error::kAddressInUse;
        if (localPort > 0 && localPort < 1024 && !net_.privilegedAllowed) return net_error::kAccess;
        s_->boundPort = localPort;
        return 0;
    }
    int StartConnect(const SocketAddress& to) override {
        s_->connectedTo = to;
        return s_->connectResult;
    }
    int ConnectStatus() override { return s_->connectStatus; }

    long Send(const uint8_t* data, size_t n, int* error) override {
        if (s_->closed) return Fail(error, net_error::kNotConnected);
        if (s_->sendError) return Fail(error, s_->sendError);
        size_t take = s_->sendLimit ? std::min(n, s_->sendLimit) : n;
        if (take == 0 && n > 0) return Fail(error, net_error::kWouldBlock);
        s_->sent.insert(s_->sent.end(), data, data + take);
        return long(take);
    }

    long Receive(uint8_t* buf, size_t n, int* error) override {
        if (s_->closed) return Fail(error, net_error::kNotConnected);
        if (s_->receiveError) {
            int e = s_->receiveError;
            s_->receiveError = 0;
            return Fail(error, e);
        }
        // In-band reads stop at the mark, as a real socket's do.
        size_t limit = s_->incoming.size();
        if (s_->mark > 0) limit = std::min(limit, size_t(s_->mark));
        if (s_->receiveChunk) limit = std::min(limit, s_->receiveChunk);
        size_t take = std::min(n, limit);
        if (take == 0) {
            if (s_->incoming.empty() && s_->endOfStream) return 0;
            return Fail(error, net_error::kWouldBlock);
        }
        std::copy_n(s_->incoming.begin(), take, buf);
        s_->incoming.erase(s_->incoming.begin(), s_->incoming.begin() + long(take));
        if (s_->mark == 0) s_->mark = -1;
        else if (s_->mark > 0) s_->mark -= long(take);
        return long(take);
    }

    long ReceiveUrgent(uint8_t* buf, size_t n, int* error) override {
        if (s_->urgentByte < 0 || n == 0) return Fail(error, net_error::kWouldBlock);
        buf[0] = uint8_t(s_->urgentByte);
        s_->urgentByte = -1;
        return 1;
    }

    int AtUrgentMark(bool* atMark) override {
        *atMark = s_->mark == 0;
        return 0;
    }

    int Available(long* count) override {
        if (s_->availableError) return s_->availableError;
        *count = long(s_->incoming.size());
        return 0;
    }

    int SetOption(SocketOption option, int value) override {
        s_->options[int(option)] = value;
        return 0;
    }
    int GetOption(SocketOption option, int* value) override {
        auto it = s_->options.find(int(option));
        *value = it == s_->options.end() ? 0 : it->second;
        return 0;
    }
    int LocalAddress(SocketAddress* out) override {
        *out = ScriptedNetwork::V4(127, 0, 0, 1, uint16_t(s_->boundPort > 0 ? s_->boundPort : 40000));
        return 0;
    }
    void Close() override { s_->closed = true; }

private:
    static long Fail(int* error, int e) {
        *error = e;
        return -1;
    }
    ScriptedNetwork& net_;
    std::shared_ptr<ScriptedSocketState> s_;
};

}  // namespace

SocketAddress ScriptedNetwork::V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
    SocketAddress s;
    s.family = 4;
    s.bytes[0] = a;
    s.bytes[1] = b;
    s.bytes[2] = c;
    s.bytes[3] = d;
    s.port = port;
    return s;
}

std::unique_ptr<StreamSocket> ScriptedNetwork::CreateStreamSocket(int, int* error) {
    if (createError) {
        *error = createError;
        return nullptr;
    }
    std::shared_ptr<ScriptedSocketState> s;
    if (!prepared.empty()) {
        s = prepared.front();
        prepared.pop_front();
    } else {
        s = std::make_shared<ScriptedSocketState>();
    }
    sockets.push_back(s);
    return std::make_unique<ScriptedSocket>(*this, s);
}

std::unique_ptr<NameLookup> ScriptedNetwork::StartLookup(const std::string& host, uint16_t port) {
    lookups.push_back(host);
    SocketAddress literal;
    if (ParseNumeric(host, &literal)) {
        literal.port = port;
        return MakeFinishedLookup(0, std::vector<SocketAddress>{literal});
    }
    auto it = names.find(host);
    if (it == names.end()) return MakeFinishedLookup(net_error::kHostNotFound, std::vector<SocketAddress>{});
    std::vector<SocketAddress> out = it->second;
    for (auto& a : out) a.port = port;
    return MakeFinishedLookup(out.empty() ? net_error::kNoData : 0, out);
}

bool ScriptedNetwork::ParseNumeric(const std::string& text, SocketAddress* out) {
    // Dotted IPv4 only, plus "::1": enough for scripted tests.
    if (text == "::1") {
        SocketAddress a;
        a.family = 6;
        a.bytes[15] = 1;
        *out = a;
        return true;
    }
    unsigned p[4];
    char tail;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &p[0], &p[1], &p[2], &p[3], &tail) != 4) return false;
    for (unsigned v : p)
        if (v > 255) return false;
    *out = V4(uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), uint8_t(p[3]));
    return true;
}

std::string ScriptedNetwork::NameOf(const SocketAddress&) { return "localhost"; }

}  // namespace qw::platform
