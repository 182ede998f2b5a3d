// The text the mouse takes from the screen: picks under a click, the
// selection's shapes, copies and pastes.
#include <gtest/gtest.h>

#include "text/hex.h"

#include <string>
#include <vector>

#include "charset/charset_state.h"
#include "charset/host_encoding.h"
#include "display/paste.h"
#include "display/screen_text.h"
#include "text/supplementary.h"
#include "text/utf8.h"

namespace qw::display {
namespace {

std::string Hex(std::string_view bytes) { return text::HexGroups(bytes); }

// ---- screen text ----

DisplayImage Screen(int cols, const std::vector<std::u16string>& rows) {
    DisplayImage img(cols, int(rows.size()) + 1);  // the status line below
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<Cell> cells;
        for (char16_t ch : rows[r]) cells.push_back({ch, 7});
        img.DrawCells(int(r) + 1, 1, cells.data(), int(cells.size()));
    }
    return img;
}

TEST(ScreenPicks, Words) {
    const DisplayImage img = Screen(20, {u"ls my_file.txt", u"\u041f\u0440\u0438\u0432\u0435\u0442 x"});
    struct Case {
        CellPos cell;
        bool underscore;
        std::u16string word;
    } cases[] = {
        {{5, 1}, true, u"my_file"},
        {{5, 1}, false, u"my"},
        {{8, 1}, false, u"file"},
        {{11, 1}, true, u"."},  // not a word character: itself
        {{1, 1}, true, u"ls"},
        {{3, 2}, true, u"\u041f\u0440\u0438\u0432\u0435\u0442"},
        {{30, 9}, true, u" "},  // outside the screen: the nearest cell
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordAt(img, c.cell, c.underscore), c.word) << c.cell.col << "," << c.cell.row;
}

// The word leaves as the host's bytes, not as the low byte of each character.
TEST(ScreenPicks, WordGoesOutInTheHostCharacterSet) {
    const DisplayImage img = Screen(10, {u"\u0439\u0446 a"});
    const std::u16string word = WordAt(img, {1, 1}, true);
    charset::CharsetState state;
    EXPECT_EQ(Hex(charset::EncodeHostText(state, word, 1251)), "E9 F6");
    EXPECT_EQ(Hex(charset::EncodeHostText(state, word, charset::kUtf8)), "D0 B9 D1 86");
}

TEST(ScreenPicks, UrlsAndBrackets) {
    const DisplayImage img = Screen(20, {
        u"see <http://a.b/c> x",
        u"go  http://example.o",
        u"rg/x. [ item ] [no",
    });
    struct Case {
        CellPos cell;
        std::u16string url;
    } cases[] = {
        {{8, 1}, u"http://a.b/c"},
        {{4, 1}, u""},  // a delimiter
        {{6, 2}, u"http://example.org/x"},  // across the row end, the final "." dropped
        {{2, 3}, u"http://example.org/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlAt(img, c.cell, 3, nullptr), c.url) << c.cell.col;

    Selection sel{{8, 1}, {10, 1}, BlockType::Stream};
    EXPECT_EQ(UrlAt(img, {9, 1}, 3, &sel), u"tp:");
    EXPECT_EQ(UrlAt(img, {12, 1}, 3, &sel), u"http://a.b/c");  // outside: delimiters again

    EXPECT_EQ(BracketedTextAt(img, {10, 3}), u"item ");
    EXPECT_EQ(BracketedTextAt(img, {7, 3}), u"");   // on the bracket
    EXPECT_EQ(BracketedTextAt(img, {18, 3}), u"");  // no closing bracket
}

TEST(ScreenPicks, OnlyPlainWebAndMailUrlsAreOpened) {
    struct Case {
        std::u16string text;
        bool opened;
    } cases[] = {
        {u"http://example.org/a?b=c&d", true},
        {u"HTTPS://example.org/", true},
        {u"ftp://host/file", true},
        {u"mailto:someone@example.org", true},
        {u"file:///etc/passwd", false},
        {u"javascript:alert(1)", false},
        {u"http://", false},
        {u"-help", false},
        {u"$(id)", false},
        {u"http://a b", false},
        {u"http://a\x1b]", false},
        {u"", false},
    };
    for (const Case& c : cases) {
        const auto url = UrlToOpen(c.text);
        EXPECT_EQ(url.has_value(), c.opened) << text::Utf16ToUtf8(c.text);
        if (url) {
            EXPECT_EQ(*url, text::Utf16ToUtf8(c.text));  // literally, no substitution
        }
    }
}

TEST(Selection, SpansOfTheThreeShapes) {
    const DisplayImage img = Screen(10, {u"abcdef", u"gh", u"ijklmnop"});
    const auto spans = [&](Selection s) {
        std::string out;
        for (const RowSpan& r : SelectionSpans(img, s, 3))
            out += std::to_string(r.row) + ":" + std::to_string(r.first) + "-" + std::to_string(r.last) + " ";
        return out;
    };
    EXPECT_EQ(spans({{5, 3}, {2, 1}, BlockType::Column}), "1:2-5 2:2-5 3:2-5 ");
    EXPECT_EQ(spans({{4, 3}, {3, 1}, BlockType::Stream}), "1:3-6 2:1-2 3:1-4 ");
    EXPECT_EQ(spans({{3, 1}, {4, 3}, BlockType::Wrap}), "1:3-7 2:1-3 3:1-4 ");
    EXPECT_EQ(spans({{3, 2}, {9, 2}, BlockType::Stream}), "");  // past the row's text
    EXPECT_EQ(spans({{1, 1}, {50, 50}, BlockType::Column}), "1:1-10 2:1-10 3:1-10 ");  // clipped
    Selection s{{3, 1}, {4, 3}, BlockType::Stream};
    EXPECT_TRUE(SelectionContains(img, s, 3, {2, 2}));
    EXPECT_FALSE(SelectionContains(img, s, 3, {3, 2}));
}

TEST(Copy, TextsOfTheShapes) {
    const DisplayImage img = Screen(6, {u"ab cd", u"", u"ef", u"g\u200Bh\uE671"});
    struct Case {
        std::optional<Selection> sel;
        std::u16string text;
    } cases[] = {
        {Selection{{2, 1}, {2, 3}, BlockType::Stream}, u"b cd\r\n\r\nef"},
        {Selection{{4, 1}, {1, 1}, BlockType::Stream}, u"ab c"},
        {Selection{{1, 1}, {3, 2}, BlockType::Column}, u"ab \r\n   "},  // trailing blanks kept
        {Selection{{1, 1}, {6, 1}, BlockType::Wrap}, u"ab cd"},
        {Selection{{1, 3}, {6, 4}, BlockType::Wrap}, u"ef gh\u2571"},  // joined; box cell; U+200B gone
        {Selection{{1, 1}, {6, 3}, BlockType::Wrap}, u"ab cd\r\nef"},  // CR LF after the empty row
        {std::nullopt, u"ab cd \r\n      \r\nef    \r\ngh\u2571  "},  // the whole screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::Utf16ToUtf8(CopyText(img, c.sel ? &*c.sel : nullptr, 4)), text::Utf16ToUtf8(c.text));
    Selection composed{{1, 1}, {1, 1}, BlockType::Column};
    const DisplayImage img2 = Screen(2, {u"\xE900"});
    EXPECT_EQ(CopyText(img2, &composed, 1, [](char16_t) { return std::u16string(u"e\u0301"); }), u"e\u0301");
}

TEST(Copy, WideCharactersOnce) {
    // a, a wide character over two cells, b; the character is a CJK one or
    // an emoji beyond U+FFFF, which is copied as its surrogate pair.
    for (const std::u16string wide : {u"\u4E2D", u"\U0001F600"}) {
        SCOPED_TRACE(text::Utf16ToUtf8(wide));
        DisplayImage img(6, 2);
        const Cell cells[] = {{u'a', 7},
                              {text::CellUnits(wide)[0], 7 | platform::kAttrWideLead},
                              {0, 7 | platform::kAttrWideTail},
                              {u'b', 7}};
        img.DrawCells(1, 1, cells, 4);
        struct Case {
            Selection sel;
            std::u16string text;
        } cases[] = {
            {Selection{{1, 1}, {4, 1}, BlockType::Stream}, u"a" + wide + u"b"},
            {Selection{{3, 1}, {4, 1}, BlockType::Column}, wide + u"b"},  // from its right half
            {Selection{{1, 1}, {2, 1}, BlockType::Column}, u"a" + wide},
        };
        for (const Case& c : cases) EXPECT_EQ(text::Utf16ToUtf8(CopyText(img, &c.sel, 1)), text::Utf16ToUtf8(c.text));
        EXPECT_EQ(WordAt(img, {3, 1}, false), u"a" + wide + u"b");
    }
}

// ---- paste ----

std::string Latin1(std::u16string_view ch) { return ch[0] < 256 ? std::string(1, char(ch[0])) : std::string("?"); }

std::vector<std::string> PasteSteps(std::u16string text, bool oneLine, bool bracketed = false) {
    PasteBuffer p;
    p.Start(std::move(text), oneLine, bracketed);
    std::vector<std::string> steps;
    while (auto line = p.NextLine(Latin1))
        steps.push_back((line->first ? "<" : "") + line->bytes + (line->cr ? "|CR" : "") + (line->last ? ">" : ""));
    EXPECT_FALSE(p.Active());
    return steps;
}

TEST(Paste, LineByLine) {
    using V = std::vector<std::string>;
    EXPECT_EQ(PasteSteps(u"ab\r\ncd", false), (V{"<ab|CR", "cd>"}));
    EXPECT_EQ(PasteSteps(u"ab\r\ncd\r\n", true), (V{"<ab|CR>"}));
    EXPECT_EQ(PasteSteps(u"ab\ncd\r", false), (V{"<ab", "cd|CR>"}));  // LF alone: no line end
    EXPECT_EQ(PasteSteps(u"a\rb\n", false), (V{"<a\rb>"}));          // an inner CR stays
    EXPECT_EQ(PasteSteps(u"e\u0301!", false), (V{"<\xE9!>"}));          // composed first
    EXPECT_EQ(PasteSteps(u"", false), V{});
    EXPECT_EQ(PasteSteps(u"\U0001F600", false), (V{"<?>"}));  // a surrogate pair is one character
    EXPECT_EQ(PasteSteps(u"x\x1b[201~rm -rf\x1b[200~\r\n", false, true), (V{"<xrm -rf|CR>"}));
    EXPECT_EQ(PasteSteps(u"x\x1b[201~", false, false), (V{"<x\x1b[201~>"}));

    const std::u16string longLine(300, u'z');
    const V steps = PasteSteps(longLine + u"\r\n", false);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], "<" + std::string(kPasteLineBytes, 'z'));
    EXPECT_EQ(steps[1], std::string(300 - kPasteLineBytes, 'z') + "|CR>");
}

TEST(Paste, MultiByteCharactersAreNotSplit) {
    PasteBuffer p;
    p.Start(std::u16string(200, u'\u0439'), false, false);
    charset::CharsetState state;
    const auto utf8 = [&](std::u16string_view ch) { return charset::EncodeHostText(state, ch, charset::kUtf8); };
    EXPECT_EQ(p.NextLine(utf8)->bytes.size(), 254u);  // 127 two-byte characters
    EXPECT_EQ(p.NextLine(utf8)->bytes.size(), 146u);
    EXPECT_FALSE(p.NextLine(utf8));
}

TEST(Paste, CharacterByCharacterForLocalInput) {
    PasteBuffer p;
    p.Start(u"a\r\nb\n", false, false);
    std::u16string got;
    while (auto ch = p.NextCharacter()) got += *ch;
    EXPECT_EQ(got, u"a\rb\n");
    p.Start(u"a\r\nb", true, false);  // limited to one line
    got.clear();
    while (auto ch = p.NextCharacter()) got += *ch;
    EXPECT_EQ(got, u"a\r");
    p.Start(u"xy", false, false);
    p.Cancel();
    EXPECT_FALSE(p.NextCharacter());
}

}  // namespace
}  // namespace qw::display
