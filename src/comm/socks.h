#pragma once
// SOCKS version 4 CONNECT.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qw::platform {
struct SocketAddress;
}

namespace qw::comm {

// 04 01 <port> <IPv4 address> 00: the request with an empty user id.
std::vector<uint8_t> SocksConnectRequest(const platform::SocketAddress& target);

enum class SocksReply { Incomplete, Granted, Refused };
// The 8-byte reply; Incomplete while fewer than 8 bytes have come.
SocksReply ParseSocksReply(const uint8_t* reply, size_t n);

constexpr int kSocksDefaultPort = 1080;
constexpr uint8_t kSocksGranted = 90;

}  // namespace qw::comm
