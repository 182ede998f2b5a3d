// The host stream of every terminal type through the scanner and the
// dispatcher: the first byte picks the type, the second the size of the
// pieces the stream arrives in; the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/interpreter.h"
#include "engine_fixture.h"

namespace {

using namespace qw::engine;

// A fresh screen and interpreter for every input, with a short review
// buffer and no window image: the memory and the repaints of a start are
// what each run would cost most.
struct Terminal {
    Screen s;
    Interpreter in;
    testing::ListedReplies replies;
    testing::RecordedHostFunctions host;
    explicit Terminal(std::string_view type) {
        s.config.jumpScroll = 0;
        s.config.reviewLines = 8;
        InitScreenMemory(s, 0, 24);
        InitInterpreter(in, s, nullptr, &replies, &host);
        SelectTerminalType(in, type, true);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto types = TerminalTypes();
    Terminal t(types[data[0] % types.size()].name);
    MemoryInput input(std::span<const uint8_t>(data + 2, size - 2), 1 + data[1] % 64);
    t.in.input = &input;
    while (!input.Done() || !t.in.giveBack.empty()) {
        ReceiveStep(t.in);
        if (t.in.waitMatched && !input.Done()) t.in.waitMatched = false;
    }
    t.in.input = nullptr;
    return 0;
}
