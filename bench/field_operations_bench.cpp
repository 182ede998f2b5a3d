// Host bytes that move over or change the fields of a form, on the largest
// screen (255 columns by 254 rows): the C332 tab, embedded attribute and
// erase of the unprotected cells, and the Wyse screen fill, each repeated.
// The figure is the time per host byte.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/interpreter.h"

namespace {

using namespace qw::engine;

class NullReplies final : public ReplySink {
public:
    bool SendReply(std::string_view) override { return true; }
};

struct Operation {
    const char* name;
    const char* type;
    std::string bytes;  // one operation, repeated to make the stream
};

const Operation kOperations[] = {
    {"c332_tab", "C332", "\t"},
    {"c332_embedded_attribute", "C332", "\x1b!~"},
    {"c332_erase_unprotected", "C332", "\x1bJ"},
    {"wyse_fill_screen", "WYSE60", "\x1b.~"},
};

void Field(benchmark::State& state, const Operation& op) {
    std::string stream;
    while (stream.size() < 16000) stream += op.bytes;
    Screen screen;
    InitScreenMemory(screen, 0, 24);
    NullReplies replies;
    Interpreter in;
    InitInterpreter(in, screen, nullptr, &replies, nullptr);
    SelectTerminalType(in, op.type, true);
    if (!SetScreenSize(screen, "255x254")) {
        state.SkipWithError("no memory for 255x254");
        return;
    }
    for (auto _ : state) {
        GotoRowCol(screen, 1, 1);
        MemoryInput input(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()),
                          8192);  // the receive ring's size
        in.input = &input;
        while (!input.Done()) ReceiveStep(in);
        benchmark::DoNotOptimize(screen.buf.cells.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
    state.counters["us_per_byte"] = benchmark::Counter(double(state.iterations()) * double(stream.size()) / 1e6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    for (const Operation& op : kOperations)
        benchmark::RegisterBenchmark((std::string("field/") + op.name).c_str(), Field, op)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
