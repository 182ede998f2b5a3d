#include "comm/socks.h"

#include "platform/socket.h"

namespace qw::comm {

std::vector<uint8_t> SocksConnectRequest(const platform::SocketAddress& t) {
    return {4, 1, uint8_t(t.port >> 8), uint8_t(t.port), t.bytes[0], t.bytes[1], t.bytes[2], t.bytes[3], 0};
}

SocksReply ParseSocksReply(const uint8_t* reply, size_t n) {
    if (n < 8) return SocksReply::Incomplete;
    return reply[1] == kSocksGranted ? SocksReply::Granted : SocksReply::Refused;
}

}  // namespace qw::comm
