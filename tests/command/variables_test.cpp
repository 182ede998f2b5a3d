#include <gtest/gtest.h>

#include "command/variables.h"

using namespace qw::command;

TEST(Variables, SetFormsAndSlots) {
    VariableStore v;
    v.Set("SET TEMP=x");
    v.Set("set  b = two words ");
    EXPECT_EQ(v.Find("TEMP"), "x");
    EXPECT_EQ(v.Find("B"), "two words");
    v.Set("SET TEMP=");  // deletes
    EXPECT_EQ(v.Find("TEMP"), std::nullopt);
    v.Set("SET =x");  // an empty name stores nothing
    v.Set("SET C=3");
    ASSERT_EQ(v.Slots().size(), 2u);
    EXPECT_EQ(v.Slots()[0].first, "C");  // the deleted slot was reused
    EXPECT_EQ(v.Set("SET nothing"), std::nullopt);
    EXPECT_EQ(v.Set("SET SHOW"), "Current variables are: \r   C=3\r   B=two words\r");
    EXPECT_EQ(v.Set("SET SHOWN=1"), std::nullopt);  // a variable named SHOWN, not SHOW
    EXPECT_EQ(v.Find("SHOWN"), "1");
}

TEST(Variables, Substitution) {
    ProgramFacts f;
    f.hostName = [] { return std::string("h.example:2323"); };
    f.password = [] { return std::string("|"); };
    f.environment = [](const std::string& n) -> std::optional<std::string> {
        if (n == "HOME") return std::string("/home/u");
        return std::nullopt;
    };
    VariableStore v;
    v.Set("SET A=${HOME}");
    struct Case {
        const char* in;
        const char* narrow;
        const char* wide;
    } cases[] = {
        {"${ qul_program }", "QUILLWIN", "QUILLWIN"},
        {"${QUL_HOSTNAME}", "h.example", "h.example"},
        {"${QUL_PASSWORD}", "", ""},
        {"${abc", "${abc", "${abc"},
        {"${HOME}/x", "/home/u/x", "/home/u/x"},
        {"${A}", "", "${HOME}"},  // inserted literally, not substituted again
        {"${QUL_TCPNAME}", "N/A", "N/A"},
        {"${QUL_HIGHLIGHT}", "", ""},
        {"${QUL_COMPUTERNAME}", "QUL_COMPUTERNAME", "QUL_COMPUTERNAME"},
        {"$${NOPE}$", "$$", "$$"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Substitute(c.in, f), c.narrow) << c.in;
        EXPECT_EQ(SubstituteWide(c.in, f, v), c.wide) << c.in;
    }
}
