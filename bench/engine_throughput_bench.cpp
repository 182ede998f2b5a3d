// The engine against libvterm on the same host byte streams, both reading
// UTF-8, in one run: MB/s of each as the median of several runs with the
// lowest and highest, the ratio of the two, and for the UTF-8 streams how
// much slower than plain ASCII they replay. Then quill-replay as a whole
// program on 64 MiB of ASCII and of UTF-8 text (QW_BENCH_OTHER=PATH runs
// another build's quill-replay beside it). QW_BENCH_RUNS sets the runs.
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "charset/charset_state.h"
#include "engine/host_charset.h"
#include "engine/interpreter.h"
#include "engine_streams.h"

namespace {

using namespace qw::engine;
using qw::bench::Figures;
using Clock = std::chrono::steady_clock;

constexpr size_t kStreamBytes = 8 << 20;
constexpr size_t kRingBytes = 8192;  // the pieces the receive ring hands over

struct Stream {
    const char* name;
    std::string bytes;
    bool utf8;  // has characters beyond ASCII
    Figures engine, vterm, ratio;
    Figures slower;  // the ASCII stream's rate over this one's, run by run
};

class NullReplies final : public ReplySink {
public:
    bool SendReply(std::string_view) override { return true; }
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// MB/s of the engine set to UTF-8, as a host that speaks UTF-8 has it; the
// stream is replayed as often as it takes to time at least 50 ms.
double EngineRate(const std::string& bytes) {
    qw::charset::CharsetState charsets;
    Screen screen;
    InitScreenMemory(screen, 0, 24);
    NullReplies replies;
    Interpreter in;
    InitInterpreter(in, screen, nullptr, &replies, nullptr);
    UseHostCharset(in, charsets, kSetMultiByte, qw::charset::kUtf8);
    SelectHostUtf8(in);
    size_t done = 0;
    const auto start = Clock::now();
    double secs = 0;
    do {
        MemoryInput input(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                          kRingBytes);
        in.input = &input;
        while (!input.Done() || !in.giveBack.empty()) ReceiveStep(in);
        done += bytes.size();
    } while ((secs = Seconds(start)) < 0.05);
    return double(done) / 1e6 / secs;
}

double VtermRate(const std::string& bytes) {
    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    const auto start = Clock::now();
    for (size_t pos = 0; pos < bytes.size(); pos += kRingBytes)
        vterm_input_write(vt, bytes.data() + pos, std::min(kRingBytes, bytes.size() - pos));
    const double secs = Seconds(start);
    vterm_free(vt);
    return double(bytes.size()) / 1e6 / secs;
}

// quill-replay on a 64 MiB file of the stream, reading and replaying:
// seconds from start to exit.
double ReplaySeconds(const std::string& tool, const std::string& file, const char* options) {
    const auto start = Clock::now();
    const int rc = std::system((tool + " " + options + " " + file + " > /dev/null").c_str());
    return rc == 0 ? Seconds(start) : -1;
}

bool WriteRepeated(const std::string& file, const std::string& piece, size_t total) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    for (size_t n = 0; n < total; n += piece.size()) std::fwrite(piece.data(), 1, piece.size(), f);
    return std::fclose(f) == 0;
}

void ReplayWholeProgram(const char* self, int runs) {
    std::string dir = self;
    dir = dir.substr(0, dir.find_last_of('/'));
    const std::string tool = dir + "/../tools/quill-replay";
    char tmpl[] = "/tmp/qw-engine-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    const std::string ascii = std::string(tmpl) + "/ascii.vt", utf8 = std::string(tmpl) + "/utf8.vt";
    if (!WriteRepeated(ascii, qw::bench::PlainText(1 << 20), 64 << 20) ||
        !WriteRepeated(utf8, qw::bench::Utf8Cyrillic(1 << 20), 64 << 20)) {
        std::printf("quill-replay: cannot write the files in %s\n", tmpl);
        return;
    }
    // Another build's quill-replay in the same run (QW_BENCH_OTHER=PATH).
    const char* other = std::getenv("QW_BENCH_OTHER");
    Figures a, u, oa, ou;
    for (int r = 0; r < runs; ++r) {
        const double sa = ReplaySeconds(tool, ascii, "");
        const double su = ReplaySeconds(tool, utf8, "--charset UTF8");
        if (sa < 0 || su < 0) {
            std::printf("quill-replay: could not run %s\n", tool.c_str());
            break;
        }
        a.Add(sa);
        u.Add(su);
        if (other && *other) {
            oa.Add(ReplaySeconds(other, ascii, ""));
            ou.Add(ReplaySeconds(other, utf8, "--charset UTF8"));
        }
    }
    std::system((std::string("rm -rf ") + tmpl).c_str());
    if (a.Empty()) return;
    std::printf("\nquill-replay, whole program, 64 MiB (seconds, median [low-high] of %d runs)\n", runs);
    std::printf("  ASCII %s   UTF-8 Cyrillic %s   UTF-8 / ASCII %.2fx\n", a.Text().c_str(), u.Text().c_str(),
                u.Median() / a.Median());
    if (!oa.Empty())
        std::printf("  other build: ASCII %s   UTF-8 Cyrillic %s   UTF-8 / ASCII %.2fx\n", oa.Text().c_str(),
                    ou.Text().c_str(), ou.Median() / oa.Median());
}

}  // namespace

int main(int, char** argv) {
    using namespace qw::bench;
    std::vector<Stream> streams;
    auto add = [&](const char* name, std::string bytes, bool utf8) {
        streams.push_back(Stream{name, std::move(bytes), utf8, {}, {}, {}, {}});
    };
    add("ascii", PlainText(kStreamBytes), false);
    add("utf8-latin", Utf8Latin(kStreamBytes), true);
    add("utf8-cyrillic", Utf8Cyrillic(kStreamBytes), true);
    add("utf8-cjk", Utf8Cjk(kStreamBytes), true);
    add("utf8-emoji", Utf8Emoji(kStreamBytes), true);
    add("sgr", DenseColours(kStreamBytes), false);
    add("sgr-256", Palette256(kStreamBytes), false);
    add("sgr-truecolour", TrueColour(kStreamBytes), false);
    add("repaint", EditorRepaint(kStreamBytes), false);
    add("region-scroll", RegionScroll(kStreamBytes), false);

    const int runs = Runs(5);
    // Interleaved, so that the machine's load falls on both sides alike.
    for (int r = 0; r < runs; ++r) {
        for (Stream& s : streams) {
            // Each stream's slowdown against ASCII timed side by side.
            const double ascii = &s == &streams[0] ? 0 : EngineRate(streams[0].bytes);
            const double e = EngineRate(s.bytes), v = VtermRate(s.bytes);
            s.engine.Add(e);
            s.vterm.Add(v);
            s.ratio.Add(e / v);
            if (ascii > 0) s.slower.Add(ascii / e);
        }
    }
    std::printf("engine and libvterm, UTF-8 on, %zu MiB streams in %zu-byte pieces, %d runs: median [low-high]\n",
                kStreamBytes >> 20, kRingBytes, runs);
    std::printf("%-15s %-22s %-22s %-20s %s\n", "stream", "engine MB/s", "libvterm MB/s", "engine/libvterm",
                "ASCII/this");
    for (const Stream& s : streams)
        std::printf("%-15s %-22s %-22s %-20s %s\n", s.name, s.engine.Text("%.0f").c_str(), s.vterm.Text("%.0f").c_str(),
                    s.ratio.Text("%.1f").c_str(), s.utf8 ? s.slower.Text("%.2f").c_str() : "");
    double worstSlower = 0, worstRatio = 1e9;
    for (const Stream& s : streams) {
        if (!s.utf8) continue;
        worstSlower = std::max(worstSlower, s.slower.Median());
        worstRatio = std::min(worstRatio, s.ratio.Median());
    }
    std::printf("goals: UTF-8 within 2x of ASCII: %s (worst %.2fx); UTF-8 at least 10x libvterm: %s (worst %.1fx)\n",
                worstSlower <= 2 ? "met" : "NOT met", worstSlower, worstRatio >= 10 ? "met" : "NOT met", worstRatio);
    ReplayWholeProgram(argv[0], Runs(3));
    return 0;
}
