#include "print/print_wizard.h"

#include <algorithm>
#include <cstdio>

#include "print/markup_values.h"
#include "print/page_length.h"
#include "print/text_layout.h"
#include "text/case.h"
#include "text/utf8.h"

namespace qw::print {
namespace {

bool IsFormFeed(const std::string& e) { return e.size() == 1 && e[0] == '\f'; }

bool Blank(const std::string& e) {
    return std::all_of(e.begin(), e.end(), [](char c) { return c == '\r' || c == '\n' || c == '\f' || c == ' '; });
}

}  // namespace

std::size_t CollectText(WizardBuffer& b, std::string_view text) {
    b.stage = WizardStage::kCollecting;
    std::size_t i = 0;
    while (i < text.size() && b.Complete() < kWizardLines) {
        char c = text[i++];
        if (c == '\f') {
            // A form feed is an entry of its own; it also ends the line before it.
            b.lastOpen = false;
            b.entries.push_back("\f");
            continue;
        }
        if (!b.lastOpen) {
            b.entries.emplace_back();
            b.lastOpen = true;
        }
        std::string& e = b.entries.back();
        e.push_back(c);
        if (c == '\n' || e.size() >= kMaxLineBytes) b.lastOpen = false;
    }
    return i;
}

int LongestLine(const WizardBuffer& b, bool utf8, bool markup) {
    int longest = 0;
    for (std::size_t n = b.firstLine; n < b.entries.size(); ++n) {
        const std::string& e = b.entries[n];
        const std::u16string wide = markup ? DecodeLatin1(e) : std::u16string();
        int col = 0;
        for (std::size_t i = n == b.firstLine ? b.firstOffset : 0; i < e.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(e[i]);
            // Tags take no room, an entity one column.
            std::size_t length = 0;
            if (markup && c == '<') {
                if (std::optional<Tag> tag = ParseTag(std::u16string_view(wide).substr(i), &length)) {
                    utf8 = utf8 || SelectsUtf8(*tag);  // the text after it is UTF-8
                    i += length - 1;
                    continue;
                }
            }
            if (markup && c == '&' && (length = EntityLength(std::u16string_view(wide).substr(i))) > 0) {
                i += length - 1;
                longest = std::max(longest, ++col);
                continue;
            }
            if (c == '\r') col = 0;
            else if (c == '\t') col = (col / 8 + 1) * 8;
            else if (c == '\b') col = std::max(0, col - 1);
            else if (c < 0x20 || c == 0x7F) continue;
            else if (utf8 && text::IsUtf8Trail(c)) continue;
            else ++col;
            longest = std::max(longest, col);
        }
    }
    return longest;
}

std::size_t WastedFirstPage(const std::vector<std::string>& entries) {
    for (std::size_t n = 0; n < entries.size(); ++n) {
        if (IsFormFeed(entries[n])) return n + 1;
        if (!Blank(entries[n])) return 0;
    }
    return 0;
}

bool StartsWithDocumentTag(const WizardBuffer& b) {
    if (b.entries.empty()) return false;
    const std::string head = text::AsciiUpper(b.entries.front().substr(0, 9));
    return head.rfind("<!DOCTYPE", 0) == 0 || head.rfind("<HTML", 0) == 0 || head.rfind("<PWML", 0) == 0;
}

WizardAnalysis AnalyseCollection(const WizardBuffer& b, const WizardOptions& opt) {
    WizardAnalysis a;
    auto say = [&](std::string s) { a.debug.push_back(std::move(s)); };

    for (const auto& e : b.entries) {
        if (e.find('\x1b') != std::string::npos) {
            a.kind = StreamKind::kPrinterLanguage;
            say("Print stream contains escape sequences, switching to " + opt.languageLevelName + " mode");
            return a;
        }
    }
    if (!b.entries.empty() && b.entries.front().rfind("%!", 0) == 0) {
        a.kind = StreamKind::kPostScript;
        say("Print stream contains PostScript, switching to " + opt.languageLevelName + " mode");
        return a;
    }
    // Leading markup (a document tag) has moved firstLine/firstOffset past it
    // by now (the markup reader runs before the analysis).

    // Form feeds and the page size they give.
    int lines = 0;
    int lastFeed = -1;
    for (std::size_t n = b.firstLine; n < b.entries.size(); ++n) {
        if (IsFormFeed(b.entries[n])) {
            ++a.formFeeds;
            a.formFeedPage = std::max(a.formFeedPage, lines);
            lines = 0;
            lastFeed = int(n);
        } else {
            ++lines;
        }
    }
    int collected = int(b.entries.size() - std::min(b.firstLine, b.entries.size()));
    if (a.formFeeds == 0) {
        say("Data contains no pagefeeds; processed " + std::to_string(collected) + " lines");
    } else if (a.formFeeds == 1) {
        bool printableAfter = false;
        for (std::size_t n = std::size_t(lastFeed) + 1; n < b.entries.size(); ++n)
            if (!Blank(b.entries[n])) printableAfter = true;
        if (!printableAfter) a.formFeedPage = 0;
    }

    // A short job on continuous paper gets a page just as long as it is.
    if (opt.miniPages && a.formFeeds == 0 && opt.continuousPaper && !opt.setup.paperSizeSet &&
        (opt.setup.orientation == Orientation::kUnset || opt.setup.orientation == Orientation::kPortrait)) {
        if (collected >= 52) {
            say("Mini-page rejected: too many lines");
        } else if (opt.topOffsetDots != 0) {
            say("Mini-page rejected: top offset not zero");
        } else {
            double perLine = opt.setup.lineSpacingPoints ? *opt.setup.lineSpacingPoints / 72.0 : 1.0 / 6.0;
            double top = opt.setup.topMarginPoints ? *opt.setup.topMarginPoints / 72.0 : 0.0;
            a.miniPageInches = collected * perLine + top;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.2f", a.miniPageInches);
            say(std::string("Mini-page height set to ") + buf + " inches");
        }
    }

    a.longestLine = opt.setup.widthColumns ? *opt.setup.widthColumns : LongestLine(b, opt.utf8, opt.markup);
    say("Longest line is " + std::to_string(a.longestLine) + " columns");
    if (a.formFeedPage > 0)
        say("Maximum page size = " + std::to_string(a.formFeedPage) + " lines");
    else
        say("Maximum page size unknown (no pagefeeds in data)");

    if (opt.setup.orientation == Orientation::kAuto && a.longestLine >= opt.setup.rotateWidth) {
        a.landscape = true;
        say("Switching to landscape due to line length");
    }

    a.pageLength = a.formFeedPage;
    if (a.pageLength == 0 && opt.guessLinage) {
        PatternResult pattern = PatternPageLength(b.entries, b.firstLine);
        if (pattern.decisive) {
            a.pageLength = pattern.bestLength;
            say("Page length assumed to be " + std::to_string(a.pageLength) + " based on pattern analysis");
        } else if (int byWord = PageWordLength(b.entries, b.firstLine); byWord > 0) {
            a.pageLength = byWord;
            say("Page length assumed to be " + std::to_string(a.pageLength) +
                " based on spacing of the word \"PAGE\"");
        }
    }
    return a;
}

}  // namespace qw::print
