#pragma once
// Telnet (RFC 854) option machine state and the telnet security hook.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qw::comm {

class ProtocolIo;

namespace telnet {
constexpr uint8_t kSe = 240, kNop = 241, kDm = 242, kBreak = 243, kIp = 244, kAo = 245, kAyt = 246,
                  kEc = 247, kEl = 248, kGa = 249, kSb = 250, kWill = 251, kWont = 252, kDo = 253,
                  kDont = 254, kIac = 255;
constexpr uint8_t kOptBinary = 0, kOptEcho = 1, kOptSga = 3, kOptStatus = 5, kOptTimingMark = 6,
                  kOptLogout = 18, kOptTtype = 24, kOptNaws = 31, kOptTspeed = 32, kOptRemFlow = 33,
                  kOptLinemode = 34, kOptXdisploc = 35, kOptEnviron = 36, kOptAuth = 37,
                  kOptEncrypt = 38, kOptNewEnviron = 39;
// The longest subnegotiation kept; longer ones are dropped whole.
constexpr size_t kMaxSubnegotiation = 4096;
}  // namespace telnet

// The per-connection state of the telnet machine; TelnetReset clears it at
// each open (the authentication and encryption states are then set by the
// opening offers).
struct TelnetState {
    enum Phase : uint8_t { kData, kIac, kOption, kSbOption, kSbData, kSbIac };
    Phase phase = kData;
    uint8_t verb = 0;
    uint8_t sbOption = 0;
    bool sbOverflow = false;
    std::vector<uint8_t> sb;  // subnegotiation data, unescaped
    bool lastWasCr = false;   // the last data byte delivered was CR

    bool sgaRequested = false;
    bool echoRequested = false;
    uint8_t naws = 0;           // 0 not offered, 1 WILL NAWS offered, 2 agreed
    bool ttypeAgreed = false;
    int32_t ttypeIndex = 0;
    bool environOffered = false;
    bool newEnvironOffered = false;
    bool binaryRequested = false;
    bool hostBinary = false;    // the host sends binary: CR NUL is not folded
    uint8_t binaryOurs = 0;     // 0 off, 1 offered (WILL sent), 2 agreed: we send binary
    uint8_t auth = 0;           // 0 off, 1 offered, 2 agreed
    uint8_t encryptOurs = 0;    // 0 off, 1 offered (WILL sent), 2 agreed
    uint8_t encryptHost = 0;    // 0 off, 1 requested (DO sent), 2 agreed
};

// Telnet SRP authentication and stream encryption plug in here. Data
// arguments are the subnegotiation bytes after the option, with IAC IAC
// already folded to one 255. Encryption installs the connection's input and
// output hooks itself.
class TelnetSecurity {
public:
    virtual ~TelnetSecurity() = default;
    // Each telnet open (trace name "SRP", client role).
    virtual void EncryptInit(ProtocolIo& io) { (void)io; }
    // AUTHENTICATION SEND: true when authentication was taken up.
    virtual bool AuthSend(ProtocolIo& io, const uint8_t* data, size_t n) = 0;
    // AUTHENTICATION REPLY, the whole subnegotiation.
    virtual void AuthReply(ProtocolIo& io, const uint8_t* data, size_t n) = 0;
    virtual void EncryptSubnegotiation(ProtocolIo& io, const uint8_t* data, size_t n) = 0;
    virtual void EncryptSendSupport(ProtocolIo& io) = 0;
    // The SRP result is ACCEPT.
    virtual bool Accepted() const = 0;
    // The connection closes: secrets are wiped, the hooks removed.
    virtual void Close(ProtocolIo& io) { (void)io; }
};

void TelnetReset(TelnetState& t);

// The trace names of options and commands.
std::string TelnetOptionName(uint8_t option);
std::string TelnetCommandName(uint8_t command);

// The list of terminal-type names and the one to send next (advances index).
std::string TerminalTypeList(const std::string& termName, const std::string& terminalType,
                             bool oldStyleScoansi, char separator);
std::string NextTerminalType(const std::string& list, char separator, int32_t& index);

// Wire forms (IAC doubled where the protocol asks for it).
std::vector<uint8_t> TerminalTypeReply(const std::string& name);
std::vector<uint8_t> NawsMessage(int columns, int rows);

}  // namespace qw::comm
