#include "print/page_length.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qw::print {
namespace {

TEST(LineDifference, Cases) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"", "", 0},
        {"  \r\n", "\n", 0},            // trailing blanks and line ends do not count
        {"", "x", 1000},
        {"abc\r\n", "abc", 0},
        {"abc", "abd", 3},
        {"abc", "a c", 5},
        {"abc", "abcde", 10},
        {"ab c", "abx", 5 + 5},         // one longer; ' ' against 'x' is one blank
        {"abcd", "xbyd", 3 + 3},
    };
    for (const auto& c : cases) EXPECT_EQ(LineDifference(c.a, c.b), c.expected) << c.a << " | " << c.b;
}

// Body lines that never repeat, so only the page furniture gives a pattern.
std::string Body(int n) {
    std::string s = "record " + std::to_string(n * 7919 % 100003) + " amount";
    s.append(std::size_t(n % 23), '.');
    return s + std::to_string(n * 31 % 997) + "\r\n";
}

std::vector<std::string> Pages(int pages, int length, bool pageWord) {
    std::vector<std::string> lines;
    for (int p = 1; p <= pages; ++p) {
        for (int l = 0; l < length; ++l) {
            if (l == 0) lines.push_back(pageWord ? "Quarterly report  page " + std::to_string(p) + "\r\n"
                                                 : "ACME WIDGETS        QUARTERLY REPORT\r\n");
            else if (l == 1) lines.push_back("--------------------------------------\r\n");
            else lines.push_back(Body(p * 1000 + l));
        }
    }
    return lines;
}

TEST(PatternPageLength, RepeatedHeadersGiveTheLength) {
    auto lines = Pages(3, 66, false);
    PatternResult r = PatternPageLength(lines, 0);
    EXPECT_EQ(r.bestLength, 66);
    EXPECT_TRUE(r.decisive);
}

TEST(PatternPageLength, UniformTextIsNotDecisive) {
    std::vector<std::string> lines(200, "the same line every time\r\n");
    PatternResult r = PatternPageLength(lines, 0);
    EXPECT_FALSE(r.decisive);
    std::vector<std::string> few(40, "x\r\n");
    EXPECT_EQ(PatternPageLength(few, 0).bestLength, 0);  // too short to compare anything
}

std::vector<std::string> WithPageWords(std::vector<int> at, int total) {
    std::vector<std::string> lines;
    for (int i = 0; i < total; ++i) lines.push_back(Body(i));
    for (std::size_t p = 0; p < at.size(); ++p) lines[std::size_t(at[p])] = "Summary PAGE " + std::to_string(p + 1) + "\r\n";
    return lines;
}

TEST(PageWordLength, Spacing) {
    struct Case {
        std::vector<int> at;  // line index of PAGE 1, PAGE 2, ...
        int expected;
    } cases[] = {
        {{0, 60, 120}, 60},
        {{0, 61, 123}, 0},      // 61 then 62
        {{0, 60}, 0},           // two pages are not enough
        {{0, 40, 80}, 0},       // spacing below 51
        {{0, 70, 140, 210}, 70},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageWordLength(WithPageWords(c.at, 300), 0), c.expected) << c.at.size();
    // Any case, and page 1 missing starts from page 2.
    auto lines = WithPageWords({10, 70, 130, 190}, 300);
    lines[10] = "nothing\r\n";
    lines[70] = "page 2\r\n";
    EXPECT_EQ(PageWordLength(lines, 0), 60);
}

}  // namespace
}  // namespace qw::print
