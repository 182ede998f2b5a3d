// What a Kermit peer sends, read a byte at a time into packets: the first
// byte picks the block check, parity stripping and the prefixes the data
// is decoded with; Send-Init packets are read for their parameters.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "transfer/kermit_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qw::transfer::kermit;
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    PacketReader reader;
    reader.stripParity = mode & 4;
    Encoding enc;
    if (mode & 8) enc.qbin = '&';
    if (mode & 16) enc.rept = '~';
    const int check = 1 + mode % 3;
    for (size_t i = 1; i < size; ++i) {
        if (reader.Feed(data[i], [&](char type) { return type == 'S' || type == 'I' ? 1 : check; }) !=
            PacketReader::kPacket)
            continue;
        const Packet& p = reader.Got();
        if (p.type == 'S' || p.type == 'I' || p.type == 'Y') ParseInit(p.data, InitFields{});
        else Decode(enc, p.data);
    }
    return 0;
}
