#include "print/text_layout.h"

#include <algorithm>

#include "print/print_wizard.h"

namespace qw::print {
namespace {

constexpr char16_t kFigureSpace = 0x2007;
constexpr char16_t kFigureDash = 0x2012;

bool StartPageIfNeeded(platform::PrintCanvas& canvas, TextLayout& t) {
    if (t.pageStarted) return true;
    if (!canvas.StartPage()) return false;
    t.pageStarted = true;
    ++t.page;
    canvas.SetFont(t.font);
    return true;
}

int LeftOf(const TextLayout& t) {
    return t.geometry.leftMargin + ((t.page % 2 == 1) ? t.gutterDots : 0);
}

bool DrawRun(platform::PrintCanvas& canvas, TextLayout& t, std::u16string& run, int runColumn) {
    if (run.empty()) return true;
    if (!StartPageIfNeeded(canvas, t)) return false;
    int x = LeftOf(t) + (runColumn - 1) * t.geometry.charWidth;
    int y = t.geometry.topMargin + t.line * t.geometry.lineHeight;
    canvas.DrawText(x, y, run);
    run.clear();
    return true;
}

bool Draw(platform::PrintCanvas& canvas, TextLayout& t, std::u16string_view text) {
    std::u16string run;
    int runColumn = t.column;
    auto flush = [&] { return DrawRun(canvas, t, run, runColumn); };
    for (char16_t c : text) {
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
            case u'\r': t.column = 1; break;
            case u'\n':
                if (t.line + 1 >= t.geometry.pageLines) {
                    if (!EndLayoutPage(canvas, t)) return false;
                } else {
                    ++t.line;
                }
                break;
            case u'\f':
                if (!EndLayoutPage(canvas, t)) return false;
                break;
            case u'\b': t.column = std::max(1, t.column - 1); break;
            case u'\t': t.column = ((t.column - 1) / 8 + 1) * 8 + 1; break;
            case 0x1C: t.figures = true; t.figureBlank = false; break;
            default: break;  // other controls take no room
        }
    }
    return flush();
}

}  // namespace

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
    if (!t.pageStarted) return true;
    // PCL overlays (a macro call per page) go here once overlays are loaded.
    t.pageStarted = false;
    return canvas.EndPage();
}

std::u16string DecodeLatin1(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) out.push_back(char16_t(c));
    return out;
}

}  // namespace qw::print
