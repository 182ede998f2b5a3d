#include "platform/socket.h"

namespace qw::platform {
namespace {

class FinishedLookup final : public NameLookup {
public:
    FinishedLookup(int error, std::vector<SocketAddress> a) : error_(error), addresses_(std::move(a)) {}
    bool Done() const override { return true; }
    int Error() const override { return error_; }
    const std::vector<SocketAddress>& Addresses() const override { return addresses_; }
    int Fd() const override { return -1; }

private:
    int error_;
    std::vector<SocketAddress> addresses_;
};

}  // namespace

std::unique_ptr<NameLookup> MakeFinishedLookup(int error, std::vector<SocketAddress> addresses) {
    return std::make_unique<FinishedLookup>(error, std::move(addresses));
}

}  // namespace qw::platform
