#pragma once
// Guessing the page length of a print job that has no form feeds: by the
// pattern of repeated lines (headers, footers, rules) and, failing that, by
// the spacing of the word "PAGE" followed by a page number.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qw::print {

inline constexpr int kShortestPage = 51;
inline constexpr int kLongestPage = 90;

// How much two lines differ: trailing CR, LF and blanks are ignored; two
// empty lines 0, one empty and one not 1000, equal lines 0; otherwise 5 per
// character of length difference plus, over the shorter length, 5 where
// exactly one of the two is a blank and 3 where they differ otherwise.
int LineDifference(std::string_view a, std::string_view b);

struct PatternResult {
    int bestLength = 0;      // 0: no candidate length had lines to compare
    double bestScore = 0;
    double runnerUpScore = 0;
    bool decisive = false;   // the best length stands out enough to be used
};

// Scores every length from 51 to 90 by comparing line start+i with line
// start+i+k*L, weighted by how close i is to the top of the page.
PatternResult PatternPageLength(const std::vector<std::string>& lines, std::size_t start);

// The page length from the first lines that carry "PAGE 1", "PAGE 2", ...
// (any case), or 0 when at least three consecutive pages evenly spaced 51 to
// 90 lines apart are not there.
int PageWordLength(const std::vector<std::string>& lines, std::size_t start);

}  // namespace qw::print
