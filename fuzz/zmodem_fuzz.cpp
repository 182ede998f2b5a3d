// What a ZMODEM peer sends, read as the engine reads it: headers (hex and
// binary, either check) and the data subpackets after ZFILE, ZSINIT,
// ZCOMMAND and ZDATA, until the bytes run out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scripted_port.h"
#include "transfer/zmodem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qw::transfer::zm;
    qw::transfer::testing::ScriptedPort port;
    port.Feed(std::string_view(reinterpret_cast<const char*>(data), size));
    Reader reader(port);
    for (int frames = 0; frames < 1000; ++frames) {
        Header h;
        const int type = reader.ReadHeader(h, 1);
        if (type == kTimeout || type == kAborted) break;
        if (type != ZFILE && type != ZSINIT && type != ZCOMMAND && type != ZDATA) continue;
        for (;;) {
            std::string d;
            const int end = reader.ReadData(d, 8192, reader.lastCrc32, 1);
            if (type != ZDATA || end < 0 || end == ZCRCE || end == ZCRCW) break;
        }
    }
    return 0;
}
