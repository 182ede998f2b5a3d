// The host code set of a first run comes from the locale.
#include <gtest/gtest.h>

#include "settings/charset_settings.h"
#include "settings/first_run.h"

namespace qw::settings {
namespace {

TEST(FirstRunCodeSet, FromTheLocale) {
    const charset::CharsetId kDefault = charset::ScreenCharset(Defaults());
    const struct {
        const char* codeSet;  // as nl_langinfo(CODESET) names it
        charset::CharsetId screen;
    } cases[] = {
        {"UTF-8", charset::kUtf8},
        {"ISO-8859-1", charset::kIso},
        {"ISO-8859-2", charset::IsoPart(2)},
        {"ISO-8859-5", charset::IsoPart(5)},
        {"ISO-8859-15", charset::kIso885915},
        {"KOI8-R", 20866},
        {"CP1251", 1251},
        // The locale does not say: the built-in default stays.
        {"ANSI_X3.4-1968", kDefault},  // C and POSIX
        {"EUC-TW", kDefault},          // a set this program does not have
        {"", kDefault},
    };
    for (const auto& c : cases) {
        Record r = Defaults();
        ApplyLocaleCodeSet(r, c.codeSet);
        EXPECT_EQ(charset::ScreenCharset(r), c.screen) << c.codeSet;
        // Only the host code set changes.
        Record expected = Defaults();
        charset::SetScreenCharset(expected, c.screen);
        EXPECT_EQ(r, expected) << c.codeSet;
    }
}

}  // namespace
}  // namespace qw::settings
