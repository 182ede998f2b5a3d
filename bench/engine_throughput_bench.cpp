// The engine against libvterm on the same host byte streams, in one run:
// MB/s of each and their ratio. Also times quill-replay on a 64 MB file,
// reading and replaying.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/interpreter.h"
#include "engine_streams.h"

namespace {

using namespace qw::engine;

constexpr size_t kStreamBytes = 8 << 20;

struct Stream {
    const char* name;
    std::string bytes;
};

const std::vector<Stream>& Streams() {
    static const std::vector<Stream> s = {
        {"plain", qw::bench::PlainText(kStreamBytes)},
        {"sgr", qw::bench::DenseColours(kStreamBytes)},
        {"editor", qw::bench::EditorRepaint(kStreamBytes)},
        {"region", qw::bench::RegionScroll(kStreamBytes)},
    };
    return s;
}

class NullReplies final : public ReplySink {
public:
    bool SendReply(std::string_view) override { return true; }
};

void Engine(benchmark::State& state, int which) {
    const std::string& bytes = Streams()[size_t(which)].bytes;
    Screen screen;
    InitScreenMemory(screen, 0, 24);
    NullReplies replies;
    Interpreter in;
    InitInterpreter(in, screen, nullptr, &replies, nullptr);
    for (auto _ : state) {
        MemoryInput input(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                          8192);  // the receive ring's size
        in.input = &input;
        while (!input.Done()) ReceiveStep(in);
        benchmark::DoNotOptimize(screen.buf.cells.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void Libvterm(benchmark::State& state, int which) {
    const std::string& bytes = Streams()[size_t(which)].bytes;
    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (auto _ : state) {
        for (size_t pos = 0; pos < bytes.size(); pos += 8192)
            vterm_input_write(vt, bytes.data() + pos, std::min<size_t>(8192, bytes.size() - pos));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    vterm_free(vt);
}

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rates[r.benchmark_name()] = it->second.value / 1e6;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

// quill-replay on a 64 MB plain-text file: reading and replaying.
void ReplayWholeProgram(const char* self) {
    std::string dir = self;
    dir = dir.substr(0, dir.find_last_of('/'));
    const std::string tool = dir + "/../tools/quill-replay";
    const std::string file = "/tmp/qw_engine_bench_64mb.vt";
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) return;
        const std::string piece = qw::bench::PlainText(1 << 20);
        for (int i = 0; i < 64; ++i) std::fwrite(piece.data(), 1, piece.size(), f);
        std::fclose(f);
    }
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system((tool + " " + file + " > /dev/null").c_str());
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::remove(file.c_str());
    if (rc != 0) {
        std::printf("quill-replay: could not run %s\n", tool.c_str());
        return;
    }
    std::printf("quill-replay, 64 MB plain text file, whole program: %.0f MB/s\n", 64.0 * 1048576 / 1e6 / secs);
}

}  // namespace

int main(int argc, char** argv) {
    const char* names[] = {"plain", "sgr", "editor", "region"};
    for (int i = 0; i < 4; ++i) {
        benchmark::RegisterBenchmark((std::string("engine/") + names[i]).c_str(), Engine, i)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("libvterm/") + names[i]).c_str(), Libvterm, i)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf("\n%-8s %12s %12s %8s\n", "stream", "engine MB/s", "libvterm MB/s", "ratio");
    for (const char* n : names) {
        const double e = collector.rates["engine/" + std::string(n)];
        const double v = collector.rates["libvterm/" + std::string(n)];
        if (e > 0 && v > 0) std::printf("%-8s %12.0f %12.0f %7.1fx\n", n, e, v, e / v);
    }
    ReplayWholeProgram(argv[0]);
    benchmark::Shutdown();
    return 0;
}
