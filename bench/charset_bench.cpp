// Decoding host text: the 256-entry table that the screen writer's runs use,
// the per-character decoder (UTF-8, a double-byte code page), and, for
// comparison, one converter call per byte, which the table replaces.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "charset/byte_tables.h"
#include "charset/charset_state.h"
#include "charset/host_decoding.h"
#include "platform/codepage.h"

namespace {

using namespace qw::charset;

std::string Latin1Text() {
    std::string s;
    for (int i = 0; i < 4096; ++i) s.push_back(char(i % 3 ? 0x20 + i % 95 : 0xC0 + i % 64));
    return s;
}

void CodePageTableRun(benchmark::State& state) {
    CharsetState cs;
    const ByteTable& table = *CodePageTable(cs, 1252);
    const std::string text = Latin1Text();
    std::u16string out(text.size(), 0);
    for (auto _ : state) {
        for (size_t i = 0; i < text.size(); ++i) out[i] = table[uint8_t(text[i])];
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(CodePageTableRun);

void ConverterCallPerByte(benchmark::State& state) {
    const std::string text = Latin1Text();
    for (auto _ : state) {
        for (char c : text) benchmark::DoNotOptimize(qw::platform::MultiByteToWide(1252, std::string_view(&c, 1), true));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ConverterCallPerByte);

void DecodeStream(benchmark::State& state, CharsetId id, std::string text) {
    CharsetState cs;
    std::vector<DecodedItem> items;
    items.reserve(text.size());
    for (auto _ : state) {
        HostDecoder decoder{id, {}};
        items.clear();
        for (char c : text) FeedHostByte(cs, decoder, uint8_t(c), items);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

BENCHMARK_CAPTURE(DecodeStream, Utf8, kUtf8, Repeat("caf\xC3\xA9 \xE2\x82\xAC na\xC3\xAFve ", 256));
BENCHMARK_CAPTURE(DecodeStream, ShiftJis, CharsetId(932), Repeat("\x82\xA0\x82\xA2 abc ", 256));

}  // namespace
