#include "text/composition.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace qw::text {
namespace {

// The pairs come from ICU; read the installed database here and compare
// both ways: every decomposition of exactly one base and one mark.
TEST(CanonicalPairs, AgreeWithTheInstalledUnicodeData) {
    std::ifstream in(QW_UNICODE_DATA);
    ASSERT_TRUE(in) << QW_UNICODE_DATA;
    std::map<unsigned, std::string> category;
    std::vector<std::tuple<unsigned, unsigned, unsigned>> twoPart;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::stringstream s(line);
        for (std::string x; std::getline(s, x, ';');) f.push_back(x);
        unsigned code = std::stoul(f[0], nullptr, 16);
        category[code] = f[2];
        if (f[5].empty() || f[5][0] == '<') continue;
        std::stringstream d(f[5]);
        unsigned a, b;
        std::string rest;
        if (d >> std::hex >> a >> b && !(d >> rest)) twoPart.emplace_back(code, a, b);
    }
    std::set<std::tuple<unsigned, unsigned, unsigned>> expected;
    for (auto [code, base, mark] : twoPart)
        if (code <= 0xFFFF && base <= 0xFFFF && mark <= 0xFFFF && category[mark][0] == 'M')
            expected.emplace(code, base, mark);
    std::set<std::tuple<unsigned, unsigned, unsigned>> built;
    for (const auto& c : CanonicalPairsByComposed()) built.emplace(c.composed, c.base, c.mark);
    EXPECT_EQ(built, expected);
    EXPECT_GT(built.size(), 990u);
    EXPECT_EQ(CanonicalPairsByBase().size(), built.size());
}

TEST(CanonicalPairs, ComposeAndDecompose) {
    const struct {
        char32_t base, mark;
        char16_t composed;
    } pairs[] = {
        {U'A', 0x0300, 0x00C0}, {0x00EA, 0x0301, 0x1EBF}, {U'c', 0x0327, 0x00E7},
        {0x00E7, 0x0301, 0x1E09},  // the base is itself composed: one step only
        {0x0915, 0x093C, 0x0958},  // excluded from normalization, still a pair
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(ComposePair(p.base, p.mark), p.composed);
        const CanonicalPair* d = DecomposePair(p.composed);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->base, p.base);
        EXPECT_EQ(d->mark, p.mark);
    }
    EXPECT_EQ(ComposePair(U's', 0x0300), std::nullopt);
    EXPECT_EQ(ComposePair(U'A', U'B'), std::nullopt);
    EXPECT_EQ(ComposePair(0x1F600, 0x0300), std::nullopt);
    EXPECT_EQ(DecomposePair(U'A'), nullptr);
}

}  // namespace
}  // namespace qw::text
