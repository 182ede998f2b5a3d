#include "comm/host_port.h"

#include <cctype>

namespace qw::comm {
namespace {

// The digits at the start of s as a port; false above 65535.
bool ParsePort(const std::string& s, int* port) {
    long v = 0;
    for (char ch : s) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) break;
        v = v * 10 + (ch - '0');
        if (v > 65535) return false;
    }
    *port = int(v);
    return true;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

}  // namespace

HostPort SplitHostPort(const std::string& setting, int defaultPort) {
    HostPort r;
    std::string s = Trim(setting);
    r.port = defaultPort;
    if (!s.empty() && s[0] == '[') {
        size_t close = s.find(']');
        if (close == std::string::npos) return r;
        r.host = s.substr(1, close - 1);
        std::string rest = s.substr(close + 1);
        if (!rest.empty() && rest[0] == ':' && !ParsePort(rest.substr(1), &r.port)) return r;
    } else {
        size_t colon = s.find(':');
        if (colon != std::string::npos && s.find(':', colon + 1) != std::string::npos) {
            r.host = s;  // an IPv6 address without brackets carries no port
        } else if (colon != std::string::npos) {
            r.host = s.substr(0, colon);
            if (!ParsePort(s.substr(colon + 1), &r.port)) return r;
        } else {
            r.host = s;
        }
    }
    r.valid = !r.host.empty();
    return r;
}

}  // namespace qw::comm
