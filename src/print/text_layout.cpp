#include "print/text_layout.h"

#include <algorithm>
#include <cmath>

#include "charset/composition.h"
#include "print/markup_values.h"
#include "print/print_wizard.h"
#include "text/composition.h"
#include "text/utf8.h"

namespace qw::print {
namespace {

constexpr char16_t kFigureSpace = 0x2007;
constexpr char16_t kFigureDash = 0x2012;

bool Markup(const TextLayout& t) { return t.markup.has_value(); }

bool DrawRun(platform::PrintCanvas& canvas, TextLayout& t, std::u16string& run, int runColumn) {
    if (run.empty()) return true;
    if (!StartPageIfNeeded(canvas, t)) return false;
    if (!Markup(t)) {
        int x = AreaLeft(t) + (runColumn - 1) * t.geometry.charWidth;
        int y = t.geometry.topMargin + t.line * t.geometry.lineHeight;
        canvas.DrawText(x, y, run);
        run.clear();
        return true;
    }
    const int shift = t.markup->shift;
    int width = canvas.TextWidth(run);
    if (t.markup->rightToLeft) {
        // Right to left: the text runs leftwards from the right edge.
        int right = AreaRight(t) - t.x;
        canvas.DrawText(right - width, t.geometry.topMargin + t.y + shift, run);
    } else {
        canvas.DrawText(AreaLeft(t) + t.x, t.geometry.topMargin + t.y + shift, run);
    }
    t.x += width;
    t.lineTall = std::max(t.lineTall, t.font.heightDots);
    t.linePrinted = true;
    run.clear();
    return true;
}

// A combining mark after a character of the run becomes one precomposed
// character where Unicode has one.
void AppendComposed(std::u16string& run, char32_t c) {
    if (!run.empty() && c < 0x10000) {
        if (auto composed = text::ComposePair(run.back(), c)) {
            run.back() = *composed;
            return;
        }
    }
    run += text::Utf16(c);
}

bool IsCombining(char32_t c) { return c < 0x10000 && charset::IsCombiningMark(char16_t(c)); }

bool Draw(platform::PrintCanvas& canvas, TextLayout& t, std::u16string_view text) {
    std::u16string run;
    int runColumn = t.column;
    auto flush = [&] { return DrawRun(canvas, t, run, runColumn); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (Markup(t)) {
            MarkupState& m = *t.markup;
            const bool legacy = m.mode == TextMode::kLegacy;
            if (legacy && c == char16_t(m.legacyTrigger) && !m.afterTrigger) {
                m.afterTrigger = true;  // the trigger is not printed
                continue;
            }
            const bool afterTrigger = m.afterTrigger;
            m.afterTrigger = false;
            const bool tags = legacy ? afterTrigger : m.mode != TextMode::kPlainText;
            const bool entities = legacy ? afterTrigger : m.mode == TextMode::kMarkup;
            if (c == u'<' && tags) {
                std::size_t length = 0;
                std::optional<Tag> tag = ParseTag(text.substr(i), &length);
                // Inside XMP and LISTING only their own end tag is a tag.
                const bool own = tag && tag->closing &&
                                 ((m.mode == TextMode::kXmp && tag->name == "XMP") ||
                                  (m.mode == TextMode::kListing && tag->name == "LISTING") ||
                                  (m.mode == TextMode::kLegacy && tag->name == "LEGACY"));
                if (tag && (own || m.mode == TextMode::kMarkup || legacy)) {
                    if (!flush()) return false;
                    t.lineTagsOnly = true;
                    if (!ApplyTag(canvas, t, *tag)) return false;
                    i += length - 1;
                    runColumn = t.column;
                    continue;
                }
            }
            if (c == u'&' && entities) {
                if (std::size_t length = EntityLength(text.substr(i))) {
                    std::string name = text::Utf16ToUtf8(text.substr(i + 1, length - 2));
                    if (std::optional<char32_t> ch = EntityCharacter(name)) {
                        if (run.empty()) runColumn = t.column;
                        if (!IsCombining(*ch) || run.empty()) ++t.column;
                        AppendComposed(run, *ch);
                        i += length - 1;
                        continue;
                    }
                    if (m.debug) m.debug("Unknown character entity: &" + name);
                }
            }
            if (c >= 0x20 && IsCombining(c) && !run.empty()) {
                AppendComposed(run, c);
                continue;
            }
        }
        if (c >= 0x20 && c != 0x7F) {
            if (run.empty()) runColumn = t.column;
            if (t.figures && c == u' ') {
                c = kFigureSpace;
                t.figureBlank = true;
            } else if (t.figures && c == u'-' && t.figureBlank) {
                c = kFigureDash;
                t.figures = t.figureBlank = false;
            } else {
                t.figures = t.figureBlank = false;
            }
            run.push_back(c);
            ++t.column;
            continue;
        }
        if (!flush()) return false;
        switch (c) {
            case u'\r':
                t.column = 1;
                t.x = 0;
                break;
            case u'\n':
                if (Markup(t) && t.lineTagsOnly && !t.linePrinted) {
                    t.lineTagsOnly = false;
                    t.column = 1;
                    t.x = 0;
                } else if (Markup(t)) {
                    if (!NewLine(canvas, t)) return false;
                } else if (t.line + 1 >= t.geometry.pageLines) {
                    if (!EndLayoutPage(canvas, t)) return false;
                } else {
                    ++t.line;
                }
                break;
            case u'\f':
                if (!EndLayoutPage(canvas, t)) return false;
                break;
            case u'\b':
                t.column = std::max(1, t.column - 1);
                t.x = std::max(0, t.x - t.geometry.charWidth);
                break;
            case u'\t':
                t.column = ((t.column - 1) / 8 + 1) * 8 + 1;
                t.x = std::max(t.x, (t.column - 1) * t.geometry.charWidth);
                break;
            case 0x1C:
                t.figures = true;
                t.figureBlank = false;
                t.x = (t.column - 1) * t.geometry.charWidth;
                break;
            default: break;  // other controls take no room
        }
        runColumn = t.column;
    }
    return flush();
}

}  // namespace

bool StartPageIfNeeded(platform::PrintCanvas& canvas, TextLayout& t) {
    if (t.pageStarted) return true;
    if (!canvas.StartPage()) return false;
    t.pageStarted = true;
    ++t.page;
    if (t.afterPageStart) t.afterPageStart(canvas, t);
    canvas.SetFont(t.font);
    return true;
}

platform::PrintFont FitFont(platform::PrintCanvas& canvas, platform::PrintFont font, std::u16string_view sample,
                            int width) {
    constexpr int kSmallest = 10;
    const int height = font.heightDots, charWidth = font.widthDots;
    canvas.SetFont(font);
    while (font.heightDots > kSmallest && canvas.TextWidth(sample) > width) {
        --font.heightDots;
        if (charWidth > 0) font.widthDots = std::max(1, int(std::lround(double(charWidth) * font.heightDots / height)));
        canvas.SetFont(font);
    }
    return font;
}

int AreaLeft(const TextLayout& t) {
    return t.geometry.leftMargin + ((t.page % 2 == 1) ? t.gutterDots : 0) + t.columnIndex * t.geometry.columnOffset;
}

int AreaHeight(const TextLayout& t) {
    int bottom = t.geometry.bottomEdge > 0 ? t.geometry.bottomEdge
                                           : t.geometry.topMargin + t.geometry.pageLines * t.geometry.lineHeight;
    return std::max(t.geometry.lineHeight, bottom - t.geometry.topMargin);
}

namespace {

// The next column of a page with columns when one more fits, else the next page.
bool NextColumnOrPage(platform::PrintCanvas& canvas, TextLayout& t) {
    const Geometry& g = t.geometry;
    const int pageRight = g.rightEdge > 0 ? g.rightEdge : t.metrics.printableWidth;
    if (g.columnOffset > 0 && AreaLeft(t) + g.columnOffset < pageRight) {
        ++t.columnIndex;
        t.y = 0;
        t.line = 0;
        t.x = 0;
        t.column = 1;
        return true;
    }
    return EndLayoutPage(canvas, t);
}

}  // namespace

bool MakeRoom(platform::PrintCanvas& canvas, TextLayout& t, int height) {
    if (t.y == 0 || t.y + height <= AreaHeight(t)) return true;
    return NextColumnOrPage(canvas, t);
}

bool NewLine(platform::PrintCanvas& canvas, TextLayout& t) {
    const int advance = std::max(t.geometry.lineHeight, t.lineTall);
    t.lineTall = 0;
    t.lineTagsOnly = t.linePrinted = false;
    t.y += advance;
    ++t.line;
    t.column = 1;
    t.x = 0;
    if (t.line >= t.geometry.pageLines && t.geometry.bottomEdge == 0) return NextColumnOrPage(canvas, t);
    return MakeRoom(canvas, t, t.geometry.lineHeight);
}

bool LayoutText(platform::PrintCanvas& canvas, TextLayout& t, std::u16string_view text) {
    t.pending.append(text);
    std::size_t end = t.pending.find_last_of(u"\r\n\f");
    if (end == std::u16string::npos) {
        if (t.pending.size() < kMaxLineBytes) return true;
        return FlushLayout(canvas, t);
    }
    std::u16string now = t.pending.substr(0, end + 1);
    t.pending.erase(0, end + 1);
    return Draw(canvas, t, now);
}

bool FlushLayout(platform::PrintCanvas& canvas, TextLayout& t) {
    std::u16string now;
    now.swap(t.pending);
    return Draw(canvas, t, now);
}

bool EndLayoutPage(platform::PrintCanvas& canvas, TextLayout& t) {
    t.line = 0;
    t.y = 0;
    t.x = 0;
    t.columnIndex = 0;
    t.lineTall = 0;
    t.lineTagsOnly = t.linePrinted = false;
    if (!t.pageStarted) return true;
    t.pageStarted = false;
    return canvas.EndPage();
}

int AreaRight(const TextLayout& t) {
    int right = t.geometry.rightEdge > 0 ? t.geometry.rightEdge : t.metrics.printableWidth;
    if (t.geometry.columnOffset > 0)
        right = std::min(right, AreaLeft(t) + t.geometry.columnOffset - t.geometry.columnGutter);
    if (t.page % 2 == 0) right -= t.gutterDots;
    return std::max(AreaLeft(t) + 1, right);
}

void StartMarkup(TextLayout& t, MarkupState m) {
    m.basePoints = double(t.font.heightDots) * 72 / std::max(1, t.metrics.dpiY);
    m.baseWidthDots = t.font.widthDots;
    m.font.points = m.basePoints;
    m.baseFamily = t.font.family;
    m.baseBold = t.font.bold;
    t.markup = std::move(m);
}

std::u16string DecodeLatin1(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) out.push_back(char16_t(c));
    return out;
}

}  // namespace qw::print
