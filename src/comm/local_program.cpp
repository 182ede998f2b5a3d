#include "comm/local_program.h"

#include "comm/connection.h"
#include "platform/pty_process.h"

namespace qw::comm {
namespace {

class LocalProgramProtocol final : public ProtocolLayer {
public:
    explicit LocalProgramProtocol(Connection& c) : c_(c) {}

    int Start(ProtocolIo&, const ProtocolStart&) override { return 0; }

    Received Receive(ProtocolIo& io, uint8_t* dest, size_t cap) override { return ReceiveAsIs(io, dest, cap); }

    bool SendUser(ProtocolIo& io, const uint8_t* data, size_t n, UserSend) override { return io.SendWire(data, n); }

    void WindowSize(ProtocolIo&, int columns, int rows) override {
        if (c_.pty) c_.pty->Resize(rows, columns);
    }

private:
    Connection& c_;
};

}  // namespace

std::unique_ptr<ProtocolLayer> MakeLocalProgramProtocol(Connection& c) {
    return std::make_unique<LocalProgramProtocol>(c);
}

}  // namespace qw::comm
