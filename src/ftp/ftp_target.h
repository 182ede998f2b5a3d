#pragma once
// Where a windowless FTP command goes: the host, port and login it uses and
// the remote path, read from the command's remote address
// "[user[:password]@host[:port]/]path".
#include <optional>
#include <string>
#include <string_view>

namespace qw::ftp {

inline constexpr int kFtpPort = 21;

struct FtpTarget {
    std::string host;
    int port = kFtpPort;
    std::string user;
    std::string password;
    std::string path;          // relative to the login directory
    bool hostNamed = false;    // the address named its own host
};

// "%" and two hexadecimal digits (either case) stand for that byte; any
// other "%" stays as it is.
std::string UrlDecode(std::string_view text);

// A host name setting may end in ":port" (the terminal's port, not FTP's).
std::string HostWithoutPort(std::string_view host);

// Reads a address. Without "@" the whole of it is the path on the
// default host with the default login. With "@": the user (and after its
// first ":" the password) before it, the host (and after its first ":" a
// decimal port) up to the first "/", the path after it. Nothing is taken
// from `defaults` then: the terminal's login belongs to its own host.
// nullopt, with the reason in `why`, when the address cannot be used:
// "@" without a "/" after it, a port that is no number, an empty host, or a
// control character (a CR or LF would end the FTP command that carries it)
// in the user, password, host or path.
std::optional<FtpTarget> ParseFtpTarget(std::string_view address, const FtpTarget& defaults, std::string& why);

// Whether the text holds a byte below 32 or DEL.
bool HasControlCharacter(std::string_view text);

}  // namespace qw::ftp
