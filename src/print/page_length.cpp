#include "print/page_length.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <limits>

namespace qw::print {
namespace {

// w(0) = 1000, w(i+1) = w(i) * 0.7 rounded to the nearest even.
constexpr std::array<int, 16> kWeights = {1000, 700, 490, 343, 240, 168, 118, 83,
                                          58,   41,  29,  20,  14,  10,  7,   5};

std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
    return s;
}

}  // namespace

int LineDifference(std::string_view a, std::string_view b) {
    a = TrimEnd(a);
    b = TrimEnd(b);
    if (a.empty() && b.empty()) return 0;
    if (a.empty() || b.empty()) return 1000;
    if (a == b) return 0;
    size_t shorter = std::min(a.size(), b.size());
    int d = 5 * int(std::max(a.size(), b.size()) - shorter);
    for (size_t i = 0; i < shorter; ++i) {
        if ((a[i] == ' ') != (b[i] == ' '))
            d += 5;
        else if (a[i] != b[i])
            d += 3;
    }
    return d;
}

PatternResult PatternPageLength(const std::vector<std::string>& lines, std::size_t start) {
    PatternResult r;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::array<double, kLongestPage + 1> scores;
    scores.fill(kNone);
    for (int L = kShortestPage; L <= kLongestPage; ++L) {
        double sum = 0;
        long count = 0;
        for (size_t i = 0; i < kWeights.size(); ++i) {
            for (size_t k = 1; start + i + k * size_t(L) < lines.size(); ++k) {
                sum += double(LineDifference(lines[start + i], lines[start + i + k * size_t(L)])) *
                       kWeights[i];
                ++count;
            }
        }
        if (count > 0) scores[L] = sum / double(count);
    }
    for (int L = kShortestPage; L <= kLongestPage; ++L)
        if (scores[L] < kNone && (r.bestLength == 0 || scores[L] < scores[r.bestLength])) r.bestLength = L;
    if (r.bestLength == 0) return r;
    r.bestScore = scores[r.bestLength];
    double other = kNone;
    for (int L = kShortestPage; L <= kLongestPage; ++L)
        if (L != r.bestLength && scores[L] < other) other = scores[L];
    if (other == kNone) return r;  // a single candidate proves nothing
    r.runnerUpScore = other;
    double ratio = r.bestScore == 0 ? other : other / r.bestScore;
    r.decisive = ratio > 1.4;
    return r;
}

int PageWordLength(const std::vector<std::string>& lines, std::size_t start) {
    std::array<long, 10> first;
    first.fill(-1);
    for (size_t n = start; n < lines.size() && first[9] < 0; ++n) {
        const std::string& s = lines[n];
        for (size_t i = 0; i + 5 < s.size(); ++i) {
            if (std::toupper((unsigned char)s[i]) == 'P' && std::toupper((unsigned char)s[i + 1]) == 'A' &&
                std::toupper((unsigned char)s[i + 2]) == 'G' && std::toupper((unsigned char)s[i + 3]) == 'E' &&
                s[i + 4] == ' ' && s[i + 5] >= '1' && s[i + 5] <= '9') {
                int digit = s[i + 5] - '0';
                if (first[digit] < 0) first[digit] = long(n);
            }
        }
    }
    if (first[2] < 0) return 0;
    int from = first[1] >= 0 ? 1 : 2;
    int to = from;
    while (to + 1 <= 9 && first[to + 1] >= 0) ++to;
    if (to - from + 1 < 3) return 0;
    long spacing = first[from + 1] - first[from];
    if (spacing < kShortestPage || spacing > kLongestPage) return 0;
    for (int d = from + 1; d < to; ++d)
        if (first[d + 1] - first[d] != spacing) return 0;
    return int(spacing);
}

}  // namespace qw::print
