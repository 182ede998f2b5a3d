#include "print/print_wizard.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qw::print {
namespace {

WizardBuffer Collected(std::string_view text) {
    WizardBuffer b;
    CollectText(b, text);
    return b;
}

bool Has(const WizardAnalysis& a, const std::string& line) {
    return std::find(a.debug.begin(), a.debug.end(), line) != a.debug.end();
}

TEST(PrintWizard, CollectionSplitsAtLineFeedsAndFormFeeds) {
    WizardBuffer b = Collected("one\r\ntw");
    CollectText(b, "o\fthree");
    EXPECT_EQ(b.entries, (std::vector<std::string>{"one\r\n", "two", "\f", "three"}));
    EXPECT_TRUE(b.lastOpen);
    EXPECT_EQ(b.Complete(), 3u);

    WizardBuffer full;
    std::string lines;
    for (int i = 0; i < 705; ++i) lines += "x\n";
    EXPECT_EQ(CollectText(full, lines), 700u * 2);  // stops at the 700th line
    EXPECT_EQ(full.Complete(), kWizardLines);
}

TEST(PrintWizard, FormFeedPageSize) {
    struct Case {
        std::string text;
        int formFeeds;
        int page;
        const char* line;
    } cases[] = {
        {"a\nb\nc\n", 0, 0, "Data contains no pagefeeds; processed 3 lines"},
        {"a\nb\n\fc\nd\ne\n\ff\n", 2, 3, "Maximum page size = 3 lines"},
        {"a\nb\nc\n\f\r\n  \n", 1, 0, "Maximum page size unknown (no pagefeeds in data)"},  // nothing after the only feed
        {"a\nb\nc\n\fd\n", 1, 3, "Maximum page size = 3 lines"},
    };
    for (const auto& c : cases) {
        WizardAnalysis a = AnalyseCollection(Collected(c.text), {});
        EXPECT_EQ(a.formFeeds, c.formFeeds) << c.text;
        EXPECT_EQ(a.formFeedPage, c.page) << c.text;
        EXPECT_EQ(a.pageLength, c.page) << c.text;
        EXPECT_TRUE(Has(a, c.line)) << c.text;
    }
}

TEST(PrintWizard, LongestLineCounting) {
    struct Case {
        std::string text;
        bool utf8;
        int columns;
    } cases[] = {
        {"abc\r\nabcdef\r\n", false, 6},
        {"overprinted\r____\n", false, 11},  // CR starts again, the longer part counts
        {"a\tb\n", false, 9},                // TAB to column 9
        {"ab\bc\n", false, 2},
        {"caf\xc3\xa9 \xe2\x82\xac\n", true, 6},
        {"caf\xc3\xa9\n", false, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(LongestLine(Collected(c.text), c.utf8), c.columns) << c.text;
}

TEST(PrintWizard, MiniPages) {
    WizardOptions opt;
    opt.miniPages = true;
    opt.continuousPaper = true;
    std::string twelve;
    for (int i = 0; i < 12; ++i) twelve += "label line\n";
    EXPECT_TRUE(Has(AnalyseCollection(Collected(twelve), opt), "Mini-page height set to 2.00 inches"));
    std::string many;
    for (int i = 0; i < 60; ++i) many += "x\n";
    EXPECT_TRUE(Has(AnalyseCollection(Collected(many), opt), "Mini-page rejected: too many lines"));
    opt.topOffsetDots = 30;
    EXPECT_TRUE(Has(AnalyseCollection(Collected(twelve), opt), "Mini-page rejected: top offset not zero"));
    opt.continuousPaper = false;  // cut sheets: no mini-page, no message
    EXPECT_EQ(AnalyseCollection(Collected(twelve), opt).miniPageInches, 0.0);
}

}  // namespace
}  // namespace qw::print
