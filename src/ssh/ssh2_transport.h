#pragma once
// SSH-2 binary packets (RFC 4253 section 6) with the negotiated cipher,
// MAC and compression of one direction.
#include <memory>
#include <string>

#include "ssh/compression.h"
#include "ssh/crypto.h"

namespace qw::ssh {

struct CipherSpec {
    std::string name;
    enum Kind { Block, ChaCha, Gcm } kind = Block;
    CipherKind cipher = CipherKind::Aes128Ctr;
    size_t keyLen = 0, ivLen = 0;
};
struct MacSpec {
    std::string name;
    HashAlg hash = HashAlg::Sha1;
    size_t keyLen = 0, macLen = 0;
    bool etm = false;
};

const CipherSpec* FindCipher(std::string_view name);
const MacSpec* FindMac(std::string_view name, bool sha1Key16);

// One direction of the transport.
struct PacketDirection {
    std::string cipherName = "none", macName = "none", compName = "none";
    std::unique_ptr<StreamingCipher> cipher;
    std::unique_ptr<AesGcm> gcm;
    std::unique_ptr<ChaChaPoly> chacha;
    std::unique_ptr<Hmac> mac;
    size_t blockSize = 8;
    size_t macLen = 0;
    bool etm = false;
    uint32_t seq = 0;
    // Compression: the stream lives for the whole connection once started.
    std::unique_ptr<Deflater> deflater;
    std::unique_ptr<Inflater> inflater;
    bool compressing = false;

    // Installs keys for a negotiated cipher and MAC; the sequence number
    // and the compression stream carry on.
    void SetKeys(const CipherSpec* c, const MacSpec* m, const Bytes& iv, const Bytes& key, const Bytes& macKey,
                 bool encrypt);
};

// Builds one packet from a payload.
bool SealPacket(PacketDirection& d, const Bytes& payload, Bytes& wire);

// Takes packets off the front of `buf` (from `pos`). Returns 1 with the
// payload in `payload` and its sequence number in `seq`, 0 when more bytes
// are needed, -1 on a fatal error with `error` set.
struct PacketReader {
    bool haveLength = false;
    uint32_t length = 0;
    int Next(PacketDirection& d, Bytes& buf, size_t& pos, Bytes& payload, uint32_t& seq, std::string& error);
};

}  // namespace qw::ssh
