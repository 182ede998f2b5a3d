// What an SSH server sends after its identification. The first byte picks
// the form: SSH-2 packets framed from the pieces of the input (so that the
// key exchange and the messages after it are reached), SSH-2 bytes as they
// come (the packet reader itself), or SSH-1 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/headless/headless_services.h"
#include "ssh/ssh_client.h"

namespace {

using qw::ssh::Bytes;

// Unencrypted binary packets: length, padding length, payload, padding.
// The pieces are separated by the bytes "\xff\xfe".
Bytes FramedPackets(const uint8_t* data, size_t size) {
    Bytes wire;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= in.size()) {
        size_t end = in.find("\xff\xfe", start);
        if (end == std::string_view::npos) end = in.size();
        const std::string_view payload = in.substr(start, end - start);
        size_t pad = 8 - (5 + payload.size()) % 8;
        if (pad < 4) pad += 8;
        const uint32_t length = uint32_t(1 + payload.size() + pad);
        for (int k = 3; k >= 0; --k) wire.push_back(uint8_t(length >> (8 * k)));
        wire.push_back(uint8_t(pad));
        wire.insert(wire.end(), payload.begin(), payload.end());
        wire.insert(wire.end(), pad, 0);
        start = end + 2;
    }
    return wire;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int form = data[0] % 3;
    qw::platform::ManualClock clock{1000};
    qw::ssh::SshOptions opt;
    opt.host = "fuzz";
    opt.port = 22;
    opt.userName = "bob";
    opt.acceptNewHostKey = true;
    opt.termName = "vt220";
    opt.preferredVersion = form == 2 ? 1 : 2;
    qw::ssh::SshClient client(opt, nullptr, nullptr, clock, [](std::string_view) {});
    client.Start();
    const std::string hello = form == 2 ? "SSH-1.5-Fuzz\n" : "SSH-2.0-Fuzz\r\n";
    client.ReceiveWire(reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    const Bytes wire = form == 0 ? FramedPackets(data + 1, size - 1) : Bytes(data + 1, data + size);
    // In two receives, so that packets are split between them too.
    const size_t half = wire.size() / 2;
    client.ReceiveWire(wire.data(), half);
    client.ReceiveWire(wire.data() + half, wire.size() - half);
    uint8_t screen[512];
    while (client.HostAvailable() && client.ReadHost(screen, sizeof screen)) {}
    client.ConsumeWire(client.PendingWire().size());
    return 0;
}
