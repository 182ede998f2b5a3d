#include "ssh/crypto.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qw::ssh;

namespace {

Bytes Hex(std::string_view h) {
    Bytes out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(uint8_t(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
    return out;
}

}  // namespace

TEST(Crypto, HashVectors) {
    struct Case {
        HashAlg alg;
        std::string_view input, digest;
    } cases[] = {
        {HashAlg::Md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {HashAlg::Md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {HashAlg::Sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {HashAlg::Sha1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {HashAlg::Sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {HashAlg::Sha512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
         "454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const auto& c : cases) EXPECT_EQ(HexLower(Hash(c.alg, c.input)), c.digest) << c.input;
    // Incremental hashing gives the same digest, and Final starts afresh.
    Hasher h(HashAlg::Sha1);
    h.Update("a").Update("bc");
    EXPECT_EQ(HexLower(h.Final()), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(HexLower(h.Update("abc").Final()), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Crypto, HmacVectorsAndKeyReuse) {
    // RFC 2202 case 1 and 2, RFC 4231 case 1.
    struct Case {
        HashAlg alg;
        Bytes key;
        std::string_view data, mac;
    } cases[] = {
        {HashAlg::Md5, Bytes(16, 0x0b), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {HashAlg::Sha1, Bytes(20, 0x0b), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {HashAlg::Sha1, ToBytes("Jefe"), "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {HashAlg::Sha256, Bytes(20, 0x0b), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    };
    for (const auto& c : cases) {
        Hmac mac(c.alg, c.key.data(), c.key.size());
        for (int round = 0; round < 2; ++round) {  // the key survives Begin
            mac.Begin();
            mac.Update(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size());
            Bytes out(mac.Size());
            mac.Final(out.data());
            EXPECT_EQ(HexLower(out), c.mac) << c.data << " round " << round;
        }
    }
}

TEST(Crypto, BlockCipherVectors) {
    struct Case {
        CipherKind kind;
        std::string_view key, plain, cipher;
    } cases[] = {
        // FIPS 197 appendix C.1 and C.3 (one block, zero IV = ECB).
        {CipherKind::Aes128Cbc, "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {CipherKind::Aes256Cbc, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        // The classic DES example; triple DES with three equal keys is DES.
        {CipherKind::DesCbc, "133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        {CipherKind::TripleDesCbc, "133457799bbcdff1133457799bbcdff1133457799bbcdff1", "0123456789abcdef",
         "85e813540f0ab405"},
        {CipherKind::TripleDesSsh1, "133457799bbcdff1133457799bbcdff1133457799bbcdff1", "0123456789abcdef",
         "85e813540f0ab405"},
        // Schneier's vectors; a 16-byte key of the 8 repeated schedules the same.
        {CipherKind::BlowfishCbc, "ffffffffffffffffffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {CipherKind::BlowfishCbc, "0000000000000000" "0000000000000000", "0000000000000000", "4ef997456198dd78"},
        // SSH-1 Blowfish reads the same block as little-endian words.
        {CipherKind::BlowfishCbcSsh1, std::string_view("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"),
         "ffffffffffffffff", "d56f8651" "8acb5eb8"},
        // RFC 2144 appendix B.1.
        {CipherKind::Cast128Cbc, "0123456712345678234567893456789a", "0123456789abcdef", "238b4fe5847e44b2"},
    };
    for (const auto& c : cases) {
        Bytes key = Hex(c.key), data = Hex(c.plain);
        ASSERT_EQ(key.size(), CipherKeyLength(c.kind)) << c.key;
        Bytes iv(CipherIvLength(c.kind), 0);
        MakeCipher(c.kind, key.data(), iv.data(), true)->Process(data.data(), data.size());
        EXPECT_EQ(HexLower(data), c.cipher) << c.key;
        MakeCipher(c.kind, key.data(), iv.data(), false)->Process(data.data(), data.size());
        EXPECT_EQ(HexLower(data), c.plain) << c.key;
    }
    Bytes key = Hex("0123456712345678234567893456789a"), block = Hex("0123456789abcdef");
    Cast128 cast(key.data(), key.size());
    cast.EncryptBlock(block.data());
    EXPECT_EQ(HexLower(block), "238b4fe5847e44b2");
    cast.DecryptBlock(block.data());
    EXPECT_EQ(HexLower(block), "0123456789abcdef");
}

TEST(Crypto, CbcChainsAcrossCalls) {
    // Processing in two pieces must equal processing at once.
    for (CipherKind kind : {CipherKind::TripleDesCbc, CipherKind::BlowfishCbc, CipherKind::TripleDesSsh1,
                            CipherKind::BlowfishCbcSsh1, CipherKind::Aes128Ctr, CipherKind::Aes256Cbc}) {
        Bytes key(CipherKeyLength(kind)), iv(CipherIvLength(kind));
        for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i * 7 + 1);
        for (size_t i = 0; i < iv.size(); ++i) iv[i] = uint8_t(i * 3);
        Bytes whole(64), parts(64);
        for (size_t i = 0; i < 64; ++i) whole[i] = parts[i] = uint8_t(i);
        MakeCipher(kind, key.data(), iv.data(), true)->Process(whole.data(), 64);
        auto c = MakeCipher(kind, key.data(), iv.data(), true);
        c->Process(parts.data(), 16);
        c->Process(parts.data() + 16, 48);
        EXPECT_EQ(whole, parts) << int(kind);
    }
}

TEST(Crypto, AeadRoundTripsAndRejectsTampering) {
    uint8_t key[64], iv[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (int i = 0; i < 64; ++i) key[i] = uint8_t(i);
    uint8_t packet[36], tag[16];
    for (int i = 0; i < 36; ++i) packet[i] = uint8_t(100 + i);
    {
        AesGcm seal(key, 32, iv, true), open(key, 32, iv, false);
        for (int round = 0; round < 2; ++round) {  // the nonce advances on both sides
            Bytes p(packet, packet + 36);
            seal.Seal(p.data(), 4, p.data() + 4, 32, tag);
            EXPECT_NE(0, std::memcmp(p.data() + 4, packet + 4, 32));
            Bytes bad = p;
            bad[10] ^= 1;
            AesGcm probe(key, 32, iv, false);
            if (round == 0) EXPECT_FALSE(probe.Open(bad.data(), 4, bad.data() + 4, 32, tag));
            ASSERT_TRUE(open.Open(p.data(), 4, p.data() + 4, 32, tag));
            EXPECT_EQ(0, std::memcmp(p.data(), packet, 36));
        }
    }
    {
        ChaChaPoly seal(key), open(key);
        Bytes p(packet, packet + 36);
        uint8_t len[4];
        seal.CryptLength(7, p.data(), len);
        std::memcpy(p.data(), len, 4);
        seal.Seal(7, p.data(), 36, tag);
        EXPECT_FALSE(open.Open(8, p.data(), 36, tag));  // wrong sequence number
        Bytes bad = p;
        bad[0] ^= 0x80;
        EXPECT_FALSE(open.Open(7, bad.data(), 36, tag));  // the length is authenticated too
        ASSERT_TRUE(open.Open(7, p.data(), 36, tag));
        uint8_t plainLen[4];
        open.CryptLength(7, p.data(), plainLen);
        EXPECT_EQ(0, std::memcmp(plainLen, packet, 4));
        EXPECT_EQ(0, std::memcmp(p.data() + 4, packet + 4, 32));
    }
}

TEST(Crypto, DiffieHellmanAgreesAndChecksPeerValue) {
    const DhGroup& g = DhGroup1();
    EXPECT_EQ(NumberBits(g.p), 1024u);
    EXPECT_EQ(NumberBits(DhGroup14().p), 2048u);
    EXPECT_EQ(NumberBits(DhGroup16().p), 4096u);
    Bytes xa, ea, xb, eb, ka, kb;
    ASSERT_TRUE(DhGenerate(g, 256, xa, ea));
    ASSERT_TRUE(DhGenerate(g, 256, xb, eb));
    ASSERT_TRUE(DhShared(g, xa, eb, ka));
    ASSERT_TRUE(DhShared(g, xb, ea, kb));
    EXPECT_EQ(ka, kb);
    Bytes pMinus1 = ModSub(g.p, Bytes{1}, g.p);
    Bytes above = g.p;
    above.insert(above.begin(), 1);
    for (const Bytes& bad : {Bytes{}, Bytes{0}, Bytes{1}, pMinus1, g.p, above}) EXPECT_FALSE(DhShared(g, xa, bad, ka));
    EXPECT_TRUE(DhShared(g, xa, Bytes{2}, ka));
}

TEST(Crypto, X25519Rfc7748) {
    Bytes alice = Hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    Bytes bobPub = Hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    Bytes k;
    ASSERT_TRUE(X25519Shared(alice, bobPub, k));
    EXPECT_EQ(HexLower(k), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    EXPECT_FALSE(X25519Shared(alice, Bytes(32, 0), k));  // all-zero shared secret
    EXPECT_FALSE(X25519Shared(alice, Bytes(31, 9), k));
    Bytes priv, pub, k2;
    ASSERT_TRUE(X25519Generate(priv, pub));
    ASSERT_TRUE(X25519Shared(priv, bobPub, k2));
}

TEST(Crypto, NumberArithmetic) {
    EXPECT_EQ(ModExp(Bytes{4}, Bytes{13}, Bytes({1, 0xf1})), Bytes({1, 0xbd}));  // 4^13 mod 497 = 445
    EXPECT_EQ(ModMul(Bytes{7}, Bytes{9}, Bytes{10}), Bytes{3});
    EXPECT_EQ(ModInverse(Bytes{3}, Bytes{11}), Bytes{4});
    EXPECT_TRUE(ModInverse(Bytes{2}, Bytes{4}).empty());
    EXPECT_TRUE(ModExp(Bytes{2}, Bytes{2}, Bytes{}).empty());
    EXPECT_EQ(ModAdd(Bytes{7}, Bytes{9}, Bytes{10}), Bytes{6});
    EXPECT_EQ(ModSub(Bytes{3}, Bytes{9}, Bytes{10}), Bytes{4});
}

TEST(Crypto, Base64IsStrict) {
    EXPECT_EQ(Base64Encode(ToBytes("foobar")), "Zm9vYmFy");
    EXPECT_EQ(Base64Encode(ToBytes("fo")), "Zm8=");
    EXPECT_EQ(Base64Encode(ToBytes("")), "");
    struct Case {
        std::string_view text;
        bool ok;
        std::string_view value;
    } cases[] = {
        {"Zm9vYmFy", true, "foobar"}, {"Zm8=", true, "fo"}, {"Zg==", true, "f"}, {"", true, ""},
        {"Zm9", false, ""},          {"Zm=8", false, ""},  {"Z===", false, ""}, {"Zm8=Zm8=", false, ""},
        {"Zm 8", false, ""},         {"Zm8*", false, ""},  {" Zm8", false, ""},  {"Zm8\n", false, ""},
    };
    for (const auto& c : cases) {
        auto d = Base64Decode(c.text);
        ASSERT_EQ(d.has_value(), c.ok) << c.text;
        if (d) EXPECT_EQ(AsText(*d), c.value);
    }
}

TEST(Crypto, Crc32AndRandom) {
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xcbf43926u);
    const uint8_t seed[] = "fixed seed";
    uint8_t a[100], b[100], c[100];
    SeedRandomForTests(seed, sizeof seed);
    ASSERT_TRUE(RandomBytes(a, sizeof a));
    SeedRandomForTests(seed, sizeof seed);
    ASSERT_TRUE(RandomBytes(b, 40));
    ASSERT_TRUE(RandomBytes(b + 40, 60));
    EXPECT_EQ(0, std::memcmp(a, b, 100));  // reproducible, however it is drawn
    ASSERT_TRUE(RandomBytes(c, sizeof c));
    EXPECT_NE(0, std::memcmp(a, c, 100));  // and never repeats itself
}
