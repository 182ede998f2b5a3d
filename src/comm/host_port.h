#pragma once
#include <string>

namespace qw::comm {

// A host setting split into host and port: "host", "host:port",
// "[v6 address]:port", or a bare IPv6 address (no port). The port is the
// digits after ":" up to the first non-digit ("example:" gives port 0).
struct HostPort {
    std::string host;
    int port = 0;
    bool valid = false;  // false: no host, or a port above 65535
};
HostPort SplitHostPort(const std::string& setting, int defaultPort);

}  // namespace qw::comm
