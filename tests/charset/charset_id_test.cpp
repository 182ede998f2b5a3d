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
        {"", kUnknownCharset},
        {"KLINGON", kUnknownCharset},
    };
    for (const auto& c : cases) EXPECT_EQ(CharsetFromName(c.name), c.id) << c.name;
}

// The names a Linux user types, without regard to case: the program's own
// names, and the converters' aliases of the same sets.
TEST(CharsetFromName, Aliases) {
    const struct {
        const char* name;
        CharsetId id;
    } cases[] = {
        {"utf8", kUtf8},
        {"UTF-8", kUtf8},
        {"utf-8", kUtf8},
        {"iso", kIso},
        {"latin1", kIso},
        {"iso-8859-1", kIso},
        {"ISO-8859-2", IsoPart(2)},
        {"latin2", IsoPart(2)},
        {"ISO8859-5", IsoPart(5)},
        {"iso-8859-9", IsoPart(9)},
        {"latin9", kIso885915},
        {"ISO_8859-15", kIso885915},
        {"CP437", 437},
        {"IBM437", 437},
        {"cp850", 850},
        {"windows-1251", 1251},
        {"CP1252", 1252},
        {"KOI8-R", 20866},
        {"Shift_JIS", 932},
        {"us-ascii", 20127},
        {"dec", kDec},
        {"cp-1251", 1251},
        // Known to the converters, but no set of this program.
        {"ISO-8859-10", kUnknownCharset},
        {"latin6", kUnknownCharset},
        {"UTF-16", kUnknownCharset},
        {"UTF 8 x", kUnknownCharset},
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
