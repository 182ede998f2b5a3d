// Screen buffer throughput: printable runs with line feeds (the common
// flood of host output), under each jump-scroll setting, and cursor-heavy
// editing.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/screen_buffer.h"
#include "platform/headless/headless_display.h"

namespace {

using namespace qw::engine;

void FloodOfLines(benchmark::State& state) {
    qw::platform::HeadlessDisplay display;
    Screen s;
    s.sink = &display;
    s.config.jumpScroll = int(state.range(0));
    s.bytesWaiting = int(state.range(1));
    InitScreenMemory(s, 0);
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789 ~!@#$%^&*()_+ abcdefghijk";
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
    for (auto _ : state) {
        WriteRun(s, {bytes, 72}, kWindowsLatin1CodePage);
        CarriageReturn(s);
        LineFeed(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 74);
}
// jump scroll, bytes waiting
BENCHMARK(FloodOfLines)->Args({0, 0})->Args({50, 1000})->Args({100, 0})->Args({100, 1000});

void CursorAndEdits(benchmark::State& state) {
    qw::platform::HeadlessDisplay display;
    Screen s;
    s.sink = &display;
    InitScreenMemory(s, 0);
    int i = 0;
    for (auto _ : state) {
        GotoRowCol(s, 1 + i % 24, 1 + i % 80);
        WriteUnits(s, u"x");
        InsertChars(s, 3);
        DeleteChars(s, 2);
        EraseToLineEnd(s);
        if (i % 8 == 0) InsertLines(s, 1);
        ++i;
    }
}
BENCHMARK(CursorAndEdits);

}  // namespace
