#include "charset/charset_id.h"

#include <gtest/gtest.h>

#include "charset/charset_state.h"

namespace qw::charset {
namespace {

TEST(CharsetFromName, Table) {
    const struct {
        const char* name;
        CharsetId id;
    } cases[] = {
        {"ISO", 0},
        {"ISO-8859-1", 0},
        {"NONE", 0x10000},
        {"UTF8", 0x40000},
        {"USMARC", 0x60000},
        {"OTHER_CRT", 0x80000},
        {"CCCII-2", 0xA0000},
        {"ISO-8859-2", 0x120000},
        {"ISO-8859-9", 0x190000},
        {"CUSTOM", 0x1A0000},
        {"ISO-8859-15", 0x1B0000},
        {"CP-1251", 1251},
        {"CP-437", 437},
        {"CP-932", 932},
        {"ISO-8859-10", kUnknownCharset},
        {"CP-99999", kUnknownCharset},
        {"CP-12345", kUnknownCharset},
        {"CP-", kUnknownCharset},
        {"CP-12a", kUnknownCharset},
        {"CP-0000001252", kUnknownCharset},
        {"utf8", kUnknownCharset},  // names are upper case, compared exactly
        {"", kUnknownCharset},
        {"KLINGON", kUnknownCharset},
    };
    for (const auto& c : cases) EXPECT_EQ(CharsetFromName(c.name), c.id) << c.name;
}

TEST(CharsetName, NamesRoundTrip) {
    CharsetState state;
    for (const char* name : {"ISO", "UTF8", "T160E", "CCCII-2", "ISO-8859-5", "ISO-8859-15", "CP-1251"})
        EXPECT_EQ(CharsetName(state, CharsetFromName(name), false), name);
    EXPECT_EQ(CharsetName(state, 1252, true), "CP-1252  (ANSI - Latin I)");
    EXPECT_EQ(CharsetName(state, 850, true), "CP-850  (OEM - Multilingual Latin I)");
    EXPECT_EQ(CharsetName(state, 0x1C0000, false), "");
    state.config.screenTableName = "VISCII";
    state.config.printerTableName = "KSC";
    EXPECT_EQ(CharsetName(state, kOtherCrt, false), "VISCII");
    EXPECT_EQ(CharsetName(state, kOtherPrt, true), "KSC");
}

TEST(CharsetId, TableFiles) {
    EXPECT_EQ(BuiltInTableFile(IsoPart(2)), "i-8859-2.uni");
    EXPECT_EQ(BuiltInTableFile(kIso885915), "i-885915.uni");
    EXPECT_EQ(BuiltInTableFile(kCccii2), "cccii.uni");
    EXPECT_EQ(BuiltInTableFile(kUtf8), "");
}

}  // namespace
}  // namespace qw::charset
