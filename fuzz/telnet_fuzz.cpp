// What a telnet server sends, through the option machine: only data may
// reach the ring, and every answer goes out through the scripted socket.
#include <cstddef>
#include <cstdint>

#include "comm_fixture.h"
#include "comm/connection_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qw::comm::testing::CommFixture f;
    if (f.Open(qw::comm::kKindTelnet, size > 0 && (data[0] & 1)) != qw::comm::kOpened) return 0;
    // Two receives, so that commands are split between them too.
    const size_t half = size / 2;
    f.sock->Feed(qw::comm::testing::Bytes(data, data + half));
    f.Drain();
    f.sock->Feed(qw::comm::testing::Bytes(data + half, data + size));
    f.Drain();
    return 0;
}
