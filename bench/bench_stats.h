#pragma once
// Figures of the whole-run benchmarks: each side runs several times in the
// same run, interleaved with its peers, and is reported as the median with
// its spread (lowest and highest), so a noisy machine shows as noise and not
// as a result.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace qw::bench {

struct Figures {
    std::vector<double> runs;

    void Add(double v) { runs.push_back(v); }
    bool Empty() const { return runs.empty(); }
    double Median() const {
        if (runs.empty()) return 0;
        std::vector<double> v = runs;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double Low() const { return runs.empty() ? 0 : *std::min_element(runs.begin(), runs.end()); }
    double High() const { return runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end()); }
    // "median [low-high]" with the given printf format for each number.
    std::string Text(const char* format = "%.3g") const {
        if (runs.empty()) return "-";
        char m[32], l[32], h[32], out[112];
        std::snprintf(m, sizeof m, format, Median());
        std::snprintf(l, sizeof l, format, Low());
        std::snprintf(h, sizeof h, format, High());
        std::snprintf(out, sizeof out, "%s [%s-%s]", m, l, h);
        return out;
    }
};

// How many times each side runs: QW_BENCH_RUNS in the environment, else the
// given default (at least 1).
inline int Runs(int fallback) {
    const char* e = std::getenv("QW_BENCH_RUNS");
    const int n = e ? std::atoi(e) : fallback;
    return n > 0 ? n : fallback;
}

}  // namespace qw::bench
