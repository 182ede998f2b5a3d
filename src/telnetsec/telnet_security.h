#pragma once
// Telnet AUTHENTICATION with SRP (RFC 2941, RFC 2944) and ENCRYPT with
// CAST-128 in CFB-64 and OFB-64, 128- and 40-bit keys (RFC 2946, RFC 2950,
// RFC 2949), client side. The SRP session key keys the encryption; the
// connection's input and output hooks carry it.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "comm/telnet_options.h"
#include "telnetsec/feedback_stream.h"
#include "telnetsec/srp_client.h"

namespace qw::comm {
struct Connection;
}

namespace qw::telnetsec {

// SRP commands.
enum SrpCommand : uint8_t { kSrpAuth = 0, kSrpReject = 1, kSrpAccept = 2, kSrpChallenge = 3, kSrpResponse = 4,
                            kSrpExp = 8, kSrpParams = 9 };

class TelnetSecurityClient final : public comm::TelnetSecurity {
public:
    explicit TelnetSecurityClient(comm::Connection& c);
    ~TelnetSecurityClient() override;

    void EncryptInit(comm::ProtocolIo& io) override;
    bool AuthSend(comm::ProtocolIo& io, const uint8_t* data, size_t n) override;
    void AuthReply(comm::ProtocolIo& io, const uint8_t* data, size_t n) override;
    void EncryptSubnegotiation(comm::ProtocolIo& io, const uint8_t* data, size_t n) override;
    void EncryptSendSupport(comm::ProtocolIo& io) override;
    bool Accepted() const override { return result_ == kSrpAccept; }
    void Close(comm::ProtocolIo& io) override;

    // Hands a session key to every encryption type (client role).
    void EncryptSessionKey(comm::ProtocolIo& io, const uint8_t* key, size_t n);
    uint8_t SrpResult() const { return result_; }
    uint8_t EncryptMode() const { return encryptMode_; }
    uint8_t DecryptMode() const { return decryptMode_; }

private:
    struct TypeState;
    TypeState* Find(uint8_t code);
    void Send(comm::ProtocolIo& io, uint8_t sub, const std::vector<uint8_t>& data);
    void SendSrp(comm::ProtocolIo& io, uint8_t cmd, const Bytes& data);
    void RequestStart(comm::ProtocolIo& io);
    void StartOutput(comm::ProtocolIo& io, TypeState& t);
    void SendEnd(comm::ProtocolIo& io);
    int Start(comm::ProtocolIo& io, TypeState& t, bool output);
    int Is(comm::ProtocolIo& io, TypeState& t, const uint8_t* d, size_t n);
    int Reply(comm::ProtocolIo& io, TypeState& t, const uint8_t* d, size_t n);
    int KeyId(TypeState& t, bool output, std::vector<uint8_t>& keyId);
    void KeyIdExchange(comm::ProtocolIo& io, bool output, const uint8_t* d, size_t n);
    void Fail(const std::string& why);

    comm::Connection& c_;
    std::array<std::unique_ptr<TypeState>, 4> types_;
    uint32_t hostDecrypts_ = 0, hostEncrypts_ = 0;
    uint8_t encryptMode_ = 0, decryptMode_ = 0;
    std::vector<uint8_t> keyIdOut_, keyIdIn_;
    bool supportPending_ = false;
    // A failed negotiation stops automatic starts for the rest of the connection.
    bool autoEncrypt_ = true, autoDecrypt_ = true;
    uint8_t result_ = 0;
    bool responseSent_ = false;
    std::string sentName_;
    std::unique_ptr<SrpClient> srp_;
};

}  // namespace qw::telnetsec
