// The host stream of every terminal type through the scanner and the
// dispatcher: the first byte picks the type, the second the size of the
// pieces the stream arrives in; the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/interpreter.h"
#include "engine_fixture.h"

namespace {

using namespace qw::engine;

// A screen and interpreter with a short review buffer and no window image.
struct Terminal {
    Screen s;
    Interpreter in;
    testing::ListedReplies replies;
    testing::RecordedHostFunctions host;
    Terminal() = default;
    explicit Terminal(std::string_view type) {
        s.config.jumpScroll = 0;
        s.config.reviewLines = 8;
        InitScreenMemory(s, 0, 24);
        InitInterpreter(in, s, nullptr, &replies, &host);
        SelectTerminalType(in, type, true);
    }
    // Becomes a copy of `start` with links of its own: a fresh terminal of
    // that type for the price of a copy, where selecting the type builds
    // its scanner tables and the screen memory again.
    void StartFrom(const Terminal& start) {
        s = start.s;
        in = start.in;
        in.screen = &s;
        in.replies = &replies;
        in.host = &host;
        replies.list.clear();
        host = testing::RecordedHostFunctions();
    }
};

// One terminal of each type as selected, made on first use.
const Terminal& Started(std::size_t type) {
    static std::vector<std::unique_ptr<Terminal>> started(TerminalTypes().size());
    if (!started[type]) started[type] = std::make_unique<Terminal>(TerminalTypes()[type].name);
    return *started[type];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static Terminal t;
    t.StartFrom(Started(data[0] % TerminalTypes().size()));
    MemoryInput input(std::span<const uint8_t>(data + 2, size - 2), 1 + data[1] % 64);
    t.in.input = &input;
    while (!input.Done() || !t.in.giveBack.empty()) {
        ReceiveStep(t.in);
        if (t.in.waitMatched && !input.Done()) t.in.waitMatched = false;
    }
    t.in.input = nullptr;
    return 0;
}
