#pragma once
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/socket.h"

namespace qw::platform {

// What one scripted socket does and what it saw. The test keeps a shared
// pointer to it while the program owns the socket.
struct ScriptedSocketState {
    // Connecting: the result StartConnect gives, then (when that is
    // kWouldBlock) what ConnectStatus reports.
    int connectResult = 0;
    int connectStatus = 0;
    SocketAddress connectedTo;
    int boundPort = -1;

    // Receiving: queued in-band bytes; an urgent byte sits at a mark, the
    // count of in-band bytes before it. endOfStream after the queue empties;
    // receiveError is reported (once) instead of data when set.
    std::deque<uint8_t> incoming;
    int urgentByte = -1;  // the pending urgent byte, -1 when none
    long mark = -1;       // in-band bytes before the mark, -1 when none
    bool endOfStream = false;
    int receiveError = 0;
    int availableError = 0;
    // At most this many bytes per Receive (0: no limit).
    size_t receiveChunk = 0;

    // Sending: every byte sent, in order. sendLimit caps one Send (0: no
    // limit); sendError fails every Send while set.
    std::vector<uint8_t> sent;
    size_t sendLimit = 0;
    int sendError = 0;

    std::map<int, int> options;  // SocketOption as int -> value
    bool closed = false;

    void Feed(const std::vector<uint8_t>& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
    void Feed(const std::string& text) { incoming.insert(incoming.end(), text.begin(), text.end()); }
    // An urgent byte that follows every byte queued so far.
    void FeedUrgent(uint8_t byte) {
        urgentByte = byte;
        mark = long(incoming.size());
    }
    std::string SentText() const { return std::string(sent.begin(), sent.end()); }
};

// A network of scripted sockets and a table of names: nothing leaves the
// process and every answer is immediate.
class ScriptedNetwork final : public Network {
public:
    std::unique_ptr<StreamSocket> CreateStreamSocket(int family, int* error) override;
    std::unique_ptr<NameLookup> StartLookup(const std::string& host, uint16_t port) override;
    bool ParseNumeric(const std::string& text, SocketAddress* out) override;
    std::string NameOf(const SocketAddress& address) override;

    // Names the lookups know; a name missing here fails with kHostNotFound.
    std::map<std::string, std::vector<SocketAddress>> names;
    // Ports that Bind refuses with kAddressInUse (and below 1024 when
    // privilegedAllowed is false, kAccess).
    std::set<int> portsInUse;
    bool privilegedAllowed = true;
    int createError = 0;
    // The state of each socket the program creates, oldest first; tests
    // may queue the next sockets' scripts in `prepared` before they exist.
    std::vector<std::shared_ptr<ScriptedSocketState>> sockets;
    std::deque<std::shared_ptr<ScriptedSocketState>> prepared;
    std::vector<std::string> lookups;  // every name looked up

    static SocketAddress V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port = 0);
};

}  // namespace qw::platform
