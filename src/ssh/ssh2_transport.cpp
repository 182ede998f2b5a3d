#include "ssh/ssh2_transport.h"

#include <cstring>

#include "ssh/ssh_session.h"

namespace qw::ssh {

const CipherSpec* FindCipher(std::string_view name) {
    static const CipherSpec specs[] = {
        {"chacha20-poly1305@openssh.com", CipherSpec::ChaCha, CipherKind::Aes128Ctr, 64, 0},
        {"aes256-gcm@openssh.com", CipherSpec::Gcm, CipherKind::Aes256Ctr, 32, 12},
        {"aes128-gcm@openssh.com", CipherSpec::Gcm, CipherKind::Aes128Ctr, 16, 12},
        {"aes256-ctr", CipherSpec::Block, CipherKind::Aes256Ctr, 32, 16},
        {"aes192-ctr", CipherSpec::Block, CipherKind::Aes192Ctr, 24, 16},
        {"aes128-ctr", CipherSpec::Block, CipherKind::Aes128Ctr, 16, 16},
        {"3des-cbc", CipherSpec::Block, CipherKind::TripleDesCbc, 24, 8},
        {"blowfish-cbc", CipherSpec::Block, CipherKind::BlowfishCbc, 16, 8},
    };
    for (const auto& s : specs)
        if (s.name == name) return &s;
    return nullptr;
}

const MacSpec* FindMac(std::string_view name, bool sha1Key16) {
    static const MacSpec specs[] = {
        {"hmac-sha2-256-etm@openssh.com", HashAlg::Sha256, 32, 32, true},
        {"hmac-sha2-512-etm@openssh.com", HashAlg::Sha512, 64, 64, true},
        {"hmac-sha2-256", HashAlg::Sha256, 32, 32, false},
        {"hmac-sha2-512", HashAlg::Sha512, 64, 64, false},
        {"hmac-sha1", HashAlg::Sha1, 20, 20, false},
        {"hmac-md5", HashAlg::Md5, 16, 16, false},
        {"none", HashAlg::Sha1, 0, 0, false},
    };
    static const MacSpec sha1Short = {"hmac-sha1", HashAlg::Sha1, 16, 20, false};
    if (sha1Key16 && name == "hmac-sha1") return &sha1Short;
    for (const auto& s : specs)
        if (s.name == name) return &s;
    return nullptr;
}

void PacketDirection::SetKeys(const CipherSpec* c, const MacSpec* m, const Bytes& iv, const Bytes& key,
                              const Bytes& macKey, bool encrypt) {
    cipher.reset();
    gcm.reset();
    chacha.reset();
    mac.reset();
    cipherName = c->name;
    etm = false;
    macLen = 0;
    macName = "none";
    switch (c->kind) {
    case CipherSpec::ChaCha:
        chacha = std::make_unique<ChaChaPoly>(key.data());
        blockSize = 8;
        macLen = 16;
        macName = "<implicit>";
        return;
    case CipherSpec::Gcm:
        gcm = std::make_unique<AesGcm>(key.data(), c->keyLen, iv.data(), encrypt);
        blockSize = 16;
        macLen = 16;
        macName = "<implicit>";
        return;
    case CipherSpec::Block:
        cipher = MakeCipher(c->cipher, key.data(), iv.data(), encrypt);
        blockSize = cipher->BlockSize();
        break;
    }
    if (m && m->macLen) {
        mac = std::make_unique<Hmac>(m->hash, macKey.data(), m->keyLen);
        macLen = m->macLen;
        etm = m->etm;
    }
    macName = m ? m->name : "none";
}

namespace {

// The MAC over the sequence number and `n` bytes of packet.
void PacketMac(PacketDirection& d, const uint8_t* p, size_t n, uint8_t* out) {
    uint8_t seq[4] = {uint8_t(d.seq >> 24), uint8_t(d.seq >> 16), uint8_t(d.seq >> 8), uint8_t(d.seq)};
    d.mac->Begin();
    d.mac->Update(seq, 4);
    d.mac->Update(p, n);
    d.mac->Final(out);
}

}  // namespace

bool SealPacket(PacketDirection& d, const Bytes& payloadIn, Bytes& wire) {
    const Bytes* payload = &payloadIn;
    Bytes packed;
    if (d.compressing && d.deflater) {
        if (!d.deflater->Compress(payloadIn.data(), payloadIn.size(), packed)) return false;
        payload = &packed;
    }
    bool lengthOutside = d.etm || d.gcm || d.chacha;
    size_t block = std::max<size_t>(d.blockSize, 8);
    size_t base = (lengthOutside ? 1 : 5) + payload->size();
    size_t pad = block - base % block;
    if (pad < 4) pad += block;
    uint32_t packetLen = uint32_t(1 + payload->size() + pad);
    size_t start = wire.size();
    size_t total = 4 + packetLen;
    wire.resize(start + total + d.macLen);
    uint8_t* p = wire.data() + start;
    p[0] = uint8_t(packetLen >> 24);
    p[1] = uint8_t(packetLen >> 16);
    p[2] = uint8_t(packetLen >> 8);
    p[3] = uint8_t(packetLen);
    p[4] = uint8_t(pad);
    if (!payload->empty()) std::memcpy(p + 5, payload->data(), payload->size());
    if (!RandomBytes(p + 5 + payload->size(), pad)) return false;
    uint8_t* tag = p + total;
    if (d.chacha) {
        d.chacha->CryptLength(d.seq, p, p);
        d.chacha->Seal(d.seq, p, total, tag);
    } else if (d.gcm) {
        d.gcm->Seal(p, 4, p + 4, total - 4, tag);
    } else if (d.etm) {
        d.cipher->Process(p + 4, total - 4);
        PacketMac(d, p, total, tag);
    } else {
        if (d.mac) PacketMac(d, p, total, tag);
        if (d.cipher) d.cipher->Process(p, total);
    }
    ++d.seq;
    return true;
}

int PacketReader::Next(PacketDirection& d, Bytes& buf, size_t& pos, Bytes& payload, uint32_t& seq,
                       std::string& error) {
    size_t avail = buf.size() - pos;
    uint8_t* p = buf.data() + pos;
    bool lengthOutside = d.etm || d.gcm || d.chacha;
    size_t block = std::max<size_t>(d.blockSize, 8);
    if (!haveLength) {
        if (lengthOutside || !d.cipher) {
            if (avail < 4) return 0;
            uint8_t l[4];
            if (d.chacha) d.chacha->CryptLength(d.seq, p, l); else std::memcpy(l, p, 4);
            length = uint32_t(l[0]) << 24 | uint32_t(l[1]) << 16 | uint32_t(l[2]) << 8 | l[3];
        } else {
            if (avail < block) return 0;
            d.cipher->Process(p, block);  // the first block, decrypted once
            length = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        }
        size_t aligned = lengthOutside ? length : length + 4;
        if (length < 5 || length > kMaxPacket || (d.cipher || d.gcm || d.chacha ? aligned % block : 0) != 0) {
            error = "Received a packet with a bad length";
            return -1;
        }
        haveLength = true;
    }
    size_t total = 4 + size_t(length);
    if (avail < total + d.macLen) return 0;
    uint8_t* tag = p + total;
    uint8_t expect[64];
    bool good = true;
    if (d.chacha) {
        good = d.chacha->Open(d.seq, p, total, tag);
    } else if (d.gcm) {
        good = d.gcm->Open(p, 4, p + 4, total - 4, tag);
    } else if (d.etm) {
        PacketMac(d, p, total, expect);  // checked before anything is decrypted
        good = SameBytes(expect, tag, d.macLen);
        if (good) d.cipher->Process(p + 4, total - 4);
    } else {
        if (d.cipher) d.cipher->Process(p + block, total - block);
        if (d.mac) {
            PacketMac(d, p, total, expect);
            good = SameBytes(expect, tag, d.macLen);
        }
    }
    if (!good) {
        error = "Incorrect MAC received on packet";
        return -1;
    }
    uint8_t pad = p[4];
    if (size_t(pad) + 1 > length || pad < 4) {
        error = "Received a packet with bad padding";
        return -1;
    }
    size_t payloadLen = length - 1 - pad;
    if (d.compressing && d.inflater) {
        if (!d.inflater->Decompress(p + 5, payloadLen, payload, kMaxPacket)) {
            error = "Received a packet that does not decompress within limits";
            return -1;
        }
    } else {
        payload.assign(p + 5, p + 5 + payloadLen);
    }
    seq = d.seq++;
    pos += total + d.macLen;
    haveLength = false;
    return 1;
}

}  // namespace qw::ssh
