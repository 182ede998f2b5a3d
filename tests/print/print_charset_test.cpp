#include "print/print_charset.h"

#include <gtest/gtest.h>

#include "charset/charset_id.h"
#include "print/passthrough_print.h"
#include "print_fixture.h"

namespace qw::print {
namespace {

namespace st = settings;

struct PrintCharsetTest : PrintFixture, ::testing::Test {
    charset::CharsetState charsets;
};

TEST_F(PrintCharsetTest, PassthroughDecoderNeedsTheWizardAndTheDesktopPrinter) {
    EXPECT_FALSE(PassthroughDecoder(charsets, record));  // no set chosen
    st::Set(record, st::kPassthruCodePage, uint32_t(437));
    auto decode = PassthroughDecoder(charsets, record);
    ASSERT_TRUE(decode);
    EXPECT_EQ(decode("caf\x82\r\n"), "caf\xc3\xa9\r\n");
    UseWizard(false);
    EXPECT_FALSE(PassthroughDecoder(charsets, record));
    UseWizard(true);
    UsePrinter("LPT1");
    EXPECT_FALSE(PassthroughDecoder(charsets, record));
}

TEST_F(PrintCharsetTest, MultiByteCharacterCutBetweenPieces) {
    st::Set(record, st::kPassthruCodePage, uint32_t(charset::kUtf8));
    PassthroughHooks hooks;
    hooks.decode = PassthroughDecoder(charsets, record);
    ASSERT_TRUE(hooks.decode);
    PassthroughPrint pass;
    StartPassthrough(state, pass, PassthroughMode::kDc4, {});
    FeedPassthrough(state, pass, "na\xc3", true, hooks);
    // A character beyond U+FFFF is printed as itself.
    FeedPassthrough(state, pass, "\xafve \xf0\x9f", true, hooks);
    FeedPassthrough(state, pass, "\x98\x80\r\n\x14", false, hooks);
    ASSERT_TRUE(CloseJob(state, false));
    ASSERT_EQ(desktop.documents.size(), 1u);
    EXPECT_EQ(platform::RecordingDesktop::Lines(desktop.documents[0].pages[0]),
              std::vector<std::u16string>{u"na\u00efve \U0001F600"});
}

TEST_F(PrintCharsetTest, PrinterTextDecoderFollowsTheFontCharset) {
    EXPECT_EQ(PrinterTextDecoder(record)("\x80"), u"\u20ac");
    st::Set(record, st::kPrintFontCharset, uint8_t(255));
    EXPECT_EQ(PrinterTextDecoder(record)("\x82"), u"\u00e9");
    // The desktop printer draws printer text through it.
    UseWizard(false);
    ASSERT_TRUE(PrintText(state, "\x82t\x82\r\n"));
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_EQ(platform::RecordingDesktop::Lines(desktop.documents.at(0).pages.at(0)),
              std::vector<std::u16string>{u"\u00e9t\u00e9"});
}

}  // namespace
}  // namespace qw::print
