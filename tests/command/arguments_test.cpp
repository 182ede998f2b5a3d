#include <gtest/gtest.h>

#include "command/arguments.h"

using namespace qw::command;

TEST(Arguments, WordsAndRest) {
    ArgReader r("  one \"two words\" three  \"four");
    EXPECT_EQ(r.NextWord(), "one");
    EXPECT_EQ(r.NextWord(), "two words");
    EXPECT_EQ(r.NextWord(), "three");
    EXPECT_EQ(r.NextWord(), "four");
    EXPECT_EQ(r.NextWord(), "");
    ArgReader q("  \"quoted rest\"  ");
    EXPECT_EQ(q.RestOfLine(), "quoted rest");
}

TEST(Arguments, Readers) {
    struct SwitchCase {
        const char* text;
        bool current;
        std::optional<bool> result;
    } switches[] = {
        {"OFF", true, false}, {"of", true, false}, {"", false, true},   {"ON", false, true},
        {"T", true, false},   {"TOG", false, true}, {"sw", true, false}, {"maybe", true, std::nullopt},
    };
    for (const auto& c : switches) EXPECT_EQ(ArgReader(c.text).Switch(c.current), c.result) << c.text;

    EXPECT_EQ(ArgReader("x").KeyArgument(), uint16_t('x'));
    EXPECT_EQ(ArgReader(std::string("\0<", 2)).KeyArgument(), uint16_t(256 + '<'));
    EXPECT_EQ(ArgReader("xy").KeyArgument(), std::nullopt);

    EXPECT_EQ(ArgReader("9600").Number(), 9600);
    EXPECT_EQ(ArgReader("-12").Number(), -12);
    EXPECT_EQ(ArgReader("$1F").Number(), 31);
    EXPECT_EQ(ArgReader("12a").Number(), std::nullopt);
    EXPECT_EQ(ArgReader("99999999999").Number(), std::nullopt);
    EXPECT_EQ(ArgReader("").Number(), std::nullopt);

    ArgReader loose("x=-3, y=40");
    EXPECT_EQ(loose.LooseNumber(), -3);
    EXPECT_EQ(loose.LooseNumber(), 40);
    EXPECT_EQ(loose.LooseNumber(), std::nullopt);
}

TEST(Arguments, Regions) {
    auto r = ArgReader("1 80 .0 .2").ReadRegion(5, 10);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x1, 1);
    EXPECT_EQ(r->x2, 80);
    EXPECT_EQ(r->y1, 5);
    EXPECT_EQ(r->y2, 7);
    EXPECT_TRUE(ArgReader("").ReadRegion(1, 1)->whole);
    EXPECT_EQ(ArgReader("1 2 3").ReadRegion(1, 1), std::nullopt);
    EXPECT_EQ(ArgReader("1 2 3 z").ReadRegion(1, 1), std::nullopt);
}
