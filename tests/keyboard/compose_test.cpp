#include "keyboard/compose.h"

#include <gtest/gtest.h>

namespace qw::keyboard {
namespace {

TEST(Compose, TableThenCombiningMarks) {
    struct Case {
        char32_t first, second;
        std::optional<char32_t> result;
    };
    const Case cases[] = {
        {'`', 'a', U'à'}, {'"', 'Y', U'Ÿ'}, {'c', ',', U'ç'}, {'T', 'M', U'™'}, {'e', '=', U'€'},
        {'3', '4', U'¾'}, {'s', 's', U'ß'},
        {'<', 'c', U'č'},  // caron, not in the table
        {'-', 'a', U'ā'},  // macron
        {'*', 'z', U'ż'},  // dot above
        {'^', 'w', U'ŵ'},
        {'t', 'H', std::nullopt},  // letter case matters
        {'<', '1', std::nullopt},  // no precomposed form
        {'%', 'a', std::nullopt},  // no mark
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposeCharacter(c.first, c.second), c.result) << char(c.first) << char(c.second);
}

}  // namespace
}  // namespace qw::keyboard
