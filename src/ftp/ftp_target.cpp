#include "ftp/ftp_target.h"

#include "text/hex.h"

namespace qw::ftp {

std::string UrlDecode(std::string_view text) { return text::PercentDecoded(text); }

std::string HostWithoutPort(std::string_view host) {
    const size_t colon = host.find(':');
    return std::string(host.substr(0, colon));
}

bool HasControlCharacter(std::string_view text) {
    for (unsigned char c : text)
        if (c < 32 || c == 127) return true;
    return false;
}

std::optional<FtpTarget> ParseFtpTarget(std::string_view address, const FtpTarget& defaults, std::string& why) {
    FtpTarget t = defaults;
    t.hostNamed = false;
    const size_t at = address.find('@');
    if (at == std::string_view::npos) {
        t.path = std::string(address);
    } else {
        const std::string_view login = address.substr(0, at);
        const std::string_view rest = address.substr(at + 1);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos) {
            why = "no path after the host";
            return std::nullopt;
        }
        std::string_view host = rest.substr(0, slash);
        t.port = kFtpPort;
        if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
            const std::string_view port = host.substr(colon + 1);
            int n = 0;
            for (char c : port) {
                if (c < '0' || c > '9' || n > 65535) {
                    n = -1;
                    break;
                }
                n = n * 10 + (c - '0');
            }
            if (port.empty() || n <= 0 || n > 65535) {
                why = "the port is not a number";
                return std::nullopt;
            }
            t.port = n;
            host = host.substr(0, colon);
        }
        const size_t colon = login.find(':');
        t.user = UrlDecode(login.substr(0, colon));
        t.password = colon == std::string_view::npos ? std::string() : UrlDecode(login.substr(colon + 1));
        t.host = UrlDecode(host);
        t.path = std::string(rest.substr(slash + 1));
        t.hostNamed = true;
    }
    if (t.host.empty()) {
        why = "no host";
        return std::nullopt;
    }
    if (HasControlCharacter(t.user) || HasControlCharacter(t.password) || HasControlCharacter(t.host) ||
        HasControlCharacter(t.path)) {
        why = "a control character in the login, host or path";
        return std::nullopt;
    }
    if (t.host.find_first_of("/@ []") != std::string::npos) {
        why = "not a host name: " + t.host;
        return std::nullopt;
    }
    return t;
}

}  // namespace qw::ftp
