// The tags of the print markup inside the High-level text layout: fonts,
// positions, rules, pictures and barcodes.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "print/markup_values.h"
#include "print/text_layout.h"
#include "text/case.h"
#include "text/utf8.h"

namespace qw::print {
namespace {

constexpr double kSizes[7] = {6, 8, 10, 12, 16, 20, 24};
constexpr double kHeadings[6] = {24, 18, 14, 12, 10, 7};

// Lengths from the host are held to what a page can hold.
int Round(double v) { return int(std::lround(std::clamp(v, -1e7, 1e7))); }
constexpr double kMinPoints = 1, kMaxPoints = 1000;

struct Units {
    const TextLayout& t;
    const MarkupState& m;
    int dpiX() const { return std::max(1, t.metrics.dpiX); }
    int dpiY() const { return std::max(1, t.metrics.dpiY); }
    // Markup units to printer dots and back.
    int ToDotsX(double v) const { return Round(v * dpiX() / m.dotsPerInch); }
    int ToDotsY(double v) const { return Round(v * dpiY() / m.dotsPerInch); }
    double FromDotsX(int d) const { return double(d) * m.dotsPerInch / dpiX(); }
    double FromDotsY(int d) const { return double(d) * m.dotsPerInch / dpiY(); }
    // A length in markup units; "li" counts lines of the current spacing.
    std::optional<double> Length(const std::string& v, double current) const {
        return ParseLength(v, current, m.dotsPerInch, FromDotsY(t.geometry.lineHeight));
    }
};

bool On(const std::string& v) { return text::AsciiUpper(v) != "OFF"; }

void Debug(const MarkupState& m, const std::string& line) {
    if (m.debug) m.debug(line);
}

void ApplyFont(platform::PrintCanvas& canvas, TextLayout& t) {
    t.font = MarkupPrintFont(t);
    if (!t.pageStarted) return;
    canvas.SetFont(t.font);
    // A face the printer has not is replaced by the device; say by which.
    const std::string used = canvas.FaceUsed();
    if (!t.markup->font.face.empty() && !used.empty() && text::AsciiUpper(used) != text::AsciiUpper(t.font.family))
        Debug(*t.markup, "Requested font: " + t.font.family + "\r\n   Got font: " + used);
}

std::vector<std::string> SplitFaces(const std::string& list) {
    std::vector<std::string> faces;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        std::string face = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        while (!face.empty() && face.front() == ' ') face.erase(0, 1);
        while (!face.empty() && face.back() == ' ') face.pop_back();
        if (!face.empty()) faces.push_back(face);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return faces;
}

// The vertical place of something `height` dots high on the current line:
// TOP at the line's top, MIDDLE with its top at the baseline, BOTTOM with its
// bottom at the line's bottom.
int AlignedTop(platform::PrintCanvas& canvas, const TextLayout& t, const std::string& align, int height) {
    const std::string a = text::AsciiUpper(align);
    if (a == "TOP") return t.y;
    if (a == "MIDDLE") return t.y + canvas.Ascent();
    return t.y + t.geometry.lineHeight - height;
}

// A picture or overlay name: absolute, a URL, or in the base folder; the
// default extension when it has none.
std::string ResolveName(const MarkupState& m, std::string name) {
    const std::string upper = text::AsciiUpper(name);
    const bool url = upper.rfind("HTTP://", 0) == 0 || upper.rfind("HTTPS://", 0) == 0 || upper.rfind("FTP://", 0) == 0;
    const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\' ||
                                            (name.size() > 1 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))));
    if (!url && !absolute) name = m.baseDir + name;
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.find_last_of('.');
    if (!m.defaultExt.empty() && (dot == std::string::npos || (slash != std::string::npos && dot < slash))) {
        name += m.defaultExt[0] == '.' ? m.defaultExt : "." + m.defaultExt;
    }
    return name;
}

bool DrawRule(platform::PrintCanvas& canvas, TextLayout& t, const Tag& tag) {
    MarkupState& m = *t.markup;
    Units u{t, m};
    const int areaWidth = AreaRight(t) - AreaLeft(t);
    int size = std::max(1, u.ToDotsY(2));
    int width = areaWidth;
    uint32_t colour = 0x000000;
    int outline = 0;
    std::optional<int> x, y;
    for (const auto& [name, value] : tag.attributes) {
        if (name == "SIZE") {
            if (auto v = u.Length(value, u.FromDotsY(size))) size = std::max(1, u.ToDotsY(*v));
        } else if (name == "WIDTH") {
            if (auto v = u.Length(value, u.FromDotsX(areaWidth))) width = std::clamp(u.ToDotsX(*v), 1, 1 << 20);
        } else if (name == "COLOR") {
            colour = ParseColour(value);
        } else if (name == "OUTLINE") {
            if (auto v = u.Length(value, 0)) outline = std::max(1, u.ToDotsX(*v));
        } else if (name == "X") {
            if (auto v = u.Length(value, 0)) x = u.ToDotsX(*v) - t.metrics.offsetLeft;
        } else if (name == "Y") {
            if (auto v = u.Length(value, 0)) y = u.ToDotsY(*v) - t.metrics.offsetTop - t.geometry.topMargin;
        }
    }
    if (!StartPageIfNeeded(canvas, t)) return false;
    int top = y ? *y : t.y + t.geometry.lineHeight * 3 / 2;
    if (!y && top + size > AreaHeight(t)) {
        if (!EndLayoutPage(canvas, t) || !StartPageIfNeeded(canvas, t)) return false;
        top = 0;
    }
    const int left = x ? *x : AreaLeft(t) + std::max(0, (areaWidth - width) / 2);
    const int printTop = t.geometry.topMargin + top;
    if (outline > 0) canvas.FrameRect(left, printTop, width, size, outline, colour);
    else canvas.FillRect(left, printTop, width, size, colour);
    t.y = top + size + t.geometry.lineHeight / 2;
    t.x = 0;
    t.column = 1;
    t.lineTall = 0;
    return true;
}

bool DrawImage(platform::PrintCanvas& canvas, TextLayout& t, const Tag& tag) {
    MarkupState& m = *t.markup;
    Units u{t, m};
    std::string src, align = "BOTTOM";
    std::optional<int> width, height, x, y;
    int border = 0, hspace = 0, vspace = 0;
    for (const auto& [name, value] : tag.attributes) {
        if (name == "SRC") src = value;
        else if (name == "WIDTH") width = ParseNumber(value);
        else if (name == "HEIGHT") height = ParseNumber(value);
        else if (name == "ALIGN") align = value;
        else if (name == "X") { if (auto v = u.Length(value, 0)) x = u.ToDotsX(*v) - t.metrics.offsetLeft; }
        else if (name == "Y") { if (auto v = u.Length(value, 0)) y = u.ToDotsY(*v) - t.metrics.offsetTop - t.geometry.topMargin; }
        else if (name == "BORDER") { if (auto v = u.Length(value, 0)) border = std::max(0, u.ToDotsX(*v)); }
        else if (name == "HSPACE") { if (auto v = u.Length(value, 0)) hspace = std::max(0, u.ToDotsX(*v)); }
        else if (name == "VSPACE") { if (auto v = u.Length(value, 0)) vspace = std::max(0, u.ToDotsY(*v)); }
    }
    if (src.empty() || !m.loadPicture) return true;
    const std::string file = ResolveName(m, src);
    MarkupPicture loaded = m.loadPicture(file);
    if (!loaded.picture.Valid()) {
        Debug(m, "Image not printed: " + file + (loaded.error.empty() ? "" : ": " + loaded.error));
        return true;
    }
    const auto& p = loaded.picture;
    // Sizes in image units; one given alone keeps the picture's proportions.
    const int imgDpi = std::max(1, m.imageDotsPerInch);
    double w = width && *width > 0 ? *width : 0, h = height && *height > 0 ? *height : 0;
    if (w == 0 && h == 0) {
        w = p.width;
        h = p.height;
    } else if (w == 0) {
        w = h * p.width / p.height;
    } else if (h == 0) {
        h = w * p.height / p.width;
    }
    const int wDots = std::clamp(Round(w * u.dpiX() / imgDpi), 1, 1 << 16);
    const int hDots = std::clamp(Round(h * u.dpiY() / imgDpi), 1, 1 << 16);
    const int outerH = hDots + 2 * (vspace + border);
    if (!y && !MakeRoom(canvas, t, outerH)) return false;
    if (!StartPageIfNeeded(canvas, t)) return false;
    const int left = (x ? *x : AreaLeft(t) + t.x) + hspace;
    const int top = t.geometry.topMargin + (y ? *y : AlignedTop(canvas, t, align, outerH)) + vspace;
    canvas.DrawPicture(left + border, top + border, wDots, hDots, p);
    t.linePrinted = true;
    if (border > 0) canvas.FrameRect(left, top, wDots + 2 * border, hDots + 2 * border, border, m.font.colour);
    if (!x) t.x += wDots + 2 * (border + hspace);
    // The line is as tall as what reaches below its top.
    if (!y) t.lineTall = std::max(t.lineTall, top - vspace - t.geometry.topMargin - t.y + outerH);
    return true;
}

// A barcode's own frame, `width` by `height` dots with its top left at the
// origin, turned counter-clockwise about that corner by whole degrees and
// moved so that the box it then takes has its top left at (left, top).
class TurnedFrame {
public:
    TurnedFrame(platform::PrintCanvas& canvas, int degrees, int width, int height)
        : canvas_(canvas), degrees_(((degrees % 360) + 360) % 360) {
        const double r = degrees_ * 3.14159265358979323846 / 180;
        cos_ = std::cos(r), sin_ = std::sin(r);
        if (degrees_ % 90 == 0) cos_ = std::round(cos_), sin_ = std::round(sin_);
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (auto [u, v] : {std::pair{width, 0}, {0, height}, {width, height}}) {
            const auto [x, y] = Turn(u, v);
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        shiftX_ = -minX, shiftY_ = -minY;
        boxWidth_ = Round(maxX - minX), boxHeight_ = Round(maxY - minY);
    }
    int BoxWidth() const { return boxWidth_; }
    int BoxHeight() const { return boxHeight_; }
    void Place(int left, int top) { left_ = left, top_ = top; }

    void Fill(int x, int y, int w, int h) {
        if (degrees_ % 90 == 0) {  // still a rectangle on the page
            const platform::PrintPoint a = At(x, y), b = At(x + w, y + h);
            canvas_.FillRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y), 0x000000);
            return;
        }
        platform::PrintPath path;
        path.contours = {{At(x, y), At(x + w, y), At(x + w, y + h), At(x, y + h)}};
        path.pen = 0;
        path.fill = 0x000000;
        canvas_.DrawPath(path);
    }
    // Text whose cell has its top left at (x, y), turned with the bars.
    void Text(int x, int y, std::u16string_view text, platform::PrintFont font) {
        font.rotation = degrees_;
        canvas_.SetFont(font);
        const platform::PrintPoint p = At(x, y);
        canvas_.DrawText(p.x, p.y, text);
    }

private:
    std::pair<double, double> Turn(double u, double v) const { return {u * cos_ + v * sin_, v * cos_ - u * sin_}; }
    platform::PrintPoint At(int u, int v) const {
        const auto [x, y] = Turn(u, v);
        return {left_ + Round(x + shiftX_), top_ + Round(y + shiftY_)};
    }

    platform::PrintCanvas& canvas_;
    int degrees_;
    double cos_ = 1, sin_ = 0, shiftX_ = 0, shiftY_ = 0;
    int boxWidth_ = 0, boxHeight_ = 0, left_ = 0, top_ = 0;
};

void DrawBars(TurnedFrame& frame, const std::vector<int>& widths, const std::vector<bool>& tall,
              const std::vector<bool>& shortBars, int x, int top, int module, int height, int guardExtra) {
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const int w = widths[i] * module;
        if (i % 2 == 0) {
            int barTop = top, barHeight = height;
            if (i < shortBars.size() && shortBars[i]) {
                barHeight = std::max(1, height * 2 / 5);
                barTop = top + height - barHeight;
            }
            if (i < tall.size() && tall[i]) barHeight += guardExtra;
            frame.Fill(x, barTop, w, barHeight);
        }
        x += w;
    }
}

// The data with the translation applied: a string of pairs, the first
// character of each printed as the second.
std::string Translated(const std::string& data, const std::string& pairs) {
    std::string out = data;
    for (char& c : out)
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
            if (c == pairs[i]) {
                c = pairs[i + 1];
                break;
            }
    return out;
}

bool DrawBarcode(platform::PrintCanvas& canvas, TextLayout& t, const Tag& tag) {
    MarkupState& m = *t.markup;
    Units u{t, m};
    BarcodeState& b = m.barcode;
    b.data.clear();
    std::optional<int> x, y;
    for (const auto& [name, value] : tag.attributes) {
        if (name == "STYLE") {
            if (auto s = SymbologyNamed(value)) b.style = *s;
            else Debug(m, "Unknown barcode style: " + value);
        } else if (name == "SRC") b.data = value;
        else if (name == "SUPPLEMENT") b.supplement = value;
        else if (name == "LEADIN") b.leadIn = value;
        else if (name == "LEADOUT") b.leadOut = value;
        else if (name == "TRANSLATION") b.translation = value;
        else if (name == "POINTSIZE" || name == "SIZE") {
            if (auto v = ParseLength(value, b.points.value_or(m.font.points), 72); v && *v >= kMinPoints && *v <= kMaxPoints)
                b.points = *v;
        } else if (name == "BARWIDTH") {
            if (auto v = u.Length(value, b.barWidthInches * m.dotsPerInch); v && *v > 0 && *v / m.dotsPerInch <= 1)
                b.barWidthInches = *v / m.dotsPerInch;
        } else if (name == "BEARERBARS") b.bearerBars = On(value);
        else if (name == "TALLGUARDBARS") b.tallGuards = On(value);
        else if (name == "CAPTION") b.caption = On(value);
        else if (name == "SHOWGUARDCHARS") b.showGuards = On(value);
        else if (name == "ADDCHECKCHAR") b.addCheck = On(value);
        else if (name == "FACE") b.face = value;
        else if (name == "ALIGN") b.align = value;
        else if (name == "ROTATION") b.rotation = ParseNumber(value).value_or(b.rotation) % 360;
        else if (name == "X") { if (auto v = u.Length(value, 0)) x = u.ToDotsX(*v) - t.metrics.offsetLeft; }
        else if (name == "Y") { if (auto v = u.Length(value, 0)) y = u.ToDotsY(*v) - t.metrics.offsetTop - t.geometry.topMargin; }
    }
    if (b.data.empty()) return true;
    // The lead-in and lead-out are encoded with the data, around it.
    const std::string data = b.leadIn + Translated(b.data, b.translation) + b.leadOut;
    std::optional<Barcode> code = EncodeBarcode({b.style, data, b.supplement, b.addCheck, b.showGuards});
    const int height = std::max(1, Round(b.points.value_or(m.font.points) * u.dpiY() / 72));
    // The narrow bar in thousandths of an inch, then in dots.
    const int thousandths = std::max(1, Round(b.barWidthInches * 1000));
    const int module = std::max(1, Round(thousandths * u.dpiX() / 1000.0));
    const int width = code ? code->Modules() * module : 0;
    TurnedFrame frame(canvas, code ? b.rotation : 0, width, height);
    if (!y && !MakeRoom(canvas, t, frame.BoxHeight())) return false;
    if (!StartPageIfNeeded(canvas, t)) return false;
    const int left = x ? *x : AreaLeft(t) + t.x;
    const int top = t.geometry.topMargin + (y ? *y : AlignedTop(canvas, t, b.align, frame.BoxHeight()));
    t.linePrinted = true;
    if (!code) {
        Debug(m, "Illegal barcode: " + data);
        const std::u16string text = u"Illegal barcode";
        canvas.DrawText(left, top, text);
        if (!x) t.x += canvas.TextWidth(text);
        return true;
    }
    frame.Place(left, top);
    const int captionHeight = b.caption ? std::min(t.font.heightDots, height / 3) : 0;
    const int barHeight = std::max(1, height - captionHeight);
    const int guardExtra = b.tallGuards ? captionHeight / 2 : 0;
    DrawBars(frame, code->elements, code->guard, code->shortBar, 0, 0, module, barHeight, guardExtra);
    const int mainWidth = std::accumulate(code->elements.begin(), code->elements.end(), 0) * module;
    if (!code->supplement.empty())
        DrawBars(frame, code->supplement, {}, {}, mainWidth + code->supplementGap * module, captionHeight, module,
                 std::max(1, barHeight - captionHeight + guardExtra), 0);
    if (b.bearerBars) {  // bars above and below that guard against a partial scan
        const int pen = std::max(1, module * 2);
        frame.Fill(0, -pen, mainWidth, pen);
        frame.Fill(0, barHeight, mainWidth, pen);
    }
    if (captionHeight > 0) {
        platform::PrintFont captionFont = t.font;
        if (!b.face.empty()) captionFont.family = b.face;
        captionFont.heightDots = captionHeight;
        captionFont.widthDots = 0;
        captionFont.rotation = 0;
        const std::u16string caption = text::Utf16(std::u32string(code->caption.begin(), code->caption.end()));
        // The caption keeps under the bars.
        captionFont = FitFont(canvas, captionFont, caption, mainWidth);
        const int captionWidth = canvas.TextWidth(caption);
        frame.Text(std::max(0, (mainWidth - captionWidth) / 2), barHeight + guardExtra / 4, caption, captionFont);
        canvas.SetFont(t.font);
    }
    if (!x) t.x += frame.BoxWidth();
    if (!y) t.lineTall = std::max(t.lineTall, top - t.geometry.topMargin - t.y + frame.BoxHeight());
    return true;
}

void Goto(platform::PrintCanvas& canvas, TextLayout& t, const Tag& tag) {
    MarkupState& m = *t.markup;
    Units u{t, m};
    std::string yText, align = "TOP";
    for (const auto& [name, value] : tag.attributes) {
        const std::string v = text::AsciiUpper(value);
        if (name == "X") {
            const double current = u.FromDotsX(AreaLeft(t) + t.x + t.metrics.offsetLeft);
            if (auto x = u.Length(value, current)) {
                t.x = std::max(0, u.ToDotsX(*x) - t.metrics.offsetLeft - AreaLeft(t));
                t.column = t.x / std::max(1, t.geometry.charWidth) + 1;
            }
        } else if (name == "Y") {
            yText = value;  // evaluated once the tag is read, with its ALIGN
        } else if (name == "ALIGN") {
            align = v;
        } else if (name == "SAVE") {
            if (v == "X") m.savedX = t.x;
            if (v == "Y") m.savedY = t.y;
        } else if (name == "RESTORE") {
            if (v == "X" && m.savedX) {
                t.x = *m.savedX;
                t.column = t.x / std::max(1, t.geometry.charWidth) + 1;
            }
            if (v == "Y" && m.savedY) t.y = *m.savedY;
        }
    }
    if (yText.empty()) return;
    const double current = u.FromDotsY(t.geometry.topMargin + t.y + t.metrics.offsetTop);
    if (auto y = u.Length(yText, current)) {
        int at = u.ToDotsY(*y) - t.metrics.offsetTop - t.geometry.topMargin;
        if (align == "MIDDLE") at -= canvas.Ascent();
        else if (align == "BOTTOM") at -= t.geometry.lineHeight;
        t.y = std::max(0, at);
    }
}

// FONT's attributes.
void FontAttributes(TextLayout& t, const Tag& tag) {
    MarkupState& m = *t.markup;
    Units u{t, m};
    MarkupFont& f = m.font;
    for (const auto& [name, value] : tag.attributes) {
        if (name == "FACE") {
            std::vector<std::string> faces = SplitFaces(value);
            if (faces.empty()) continue;
            f.face = faces[0];
            f.fallbacks.assign(faces.begin() + 1, faces.end());
        } else if (name == "SIZE") {
            std::optional<int> n = ParseNumber(value);
            if (!n) continue;
            int size = (value.find_first_of("+-") != std::string::npos) ? f.sizeClass + *n : *n;
            f.sizeClass = std::clamp(size, 1, 7);
            f.points = kSizes[f.sizeClass - 1];
        } else if (name == "POINTSIZE") {
            if (auto v = ParseLength(value, f.points, 72); v && *v >= kMinPoints && *v <= kMaxPoints) f.points = *v;
        } else if (name == "PITCH") {
            const double current = f.pitchPoints ? *f.pitchPoints * m.dotsPerInch / 72 : 0;
            if (auto v = u.Length(value, current); v && *v > 0) {
                f.pitchPoints = *v * 72 / m.dotsPerInch;
                t.geometry.charWidth = std::max(1, Round(*f.pitchPoints * u.dpiX() / 72));
            }
        } else if (name == "COLOR") {
            f.colour = ParseColour(value);
        } else if (name == "BACKGROUND") {
            f.background = ParseColour(value);
        } else if (name == "LINESPACING") {
            if (auto v = u.Length(value, u.FromDotsY(t.geometry.lineHeight)); v && *v > 0)
                t.geometry.lineHeight = std::max(1, u.ToDotsY(*v));
        } else if (name == "ROTATION") {
            f.rotation = ParseNumber(value).value_or(f.rotation);
        }
    }
}

}  // namespace

platform::PrintFont MarkupPrintFont(const TextLayout& t) {
    const MarkupState& m = *t.markup;
    const MarkupFont& f = m.font;
    platform::PrintFont p = t.font;
    p.family = f.face.empty() ? m.baseFamily : f.face;
    p.fallbacks = f.fallbacks;
    const double points = f.points * m.scale;
    p.heightDots = std::max(1, Round(points * std::max(1, t.metrics.dpiY) / 72));
    if (f.pitchPoints) p.widthDots = std::max(1, Round(*f.pitchPoints * m.scale * std::max(1, t.metrics.dpiX) / 72));
    else if (f.face.empty() && m.basePoints > 0) p.widthDots = std::max(1, Round(m.baseWidthDots * points / m.basePoints));
    else p.widthDots = 0;
    p.bold = f.bold || m.baseBold;
    p.italic = f.italic;
    p.underline = f.underline;
    p.colour = f.colour;
    p.background = f.background;
    p.rotation = f.rotation;
    return p;
}

bool ApplyTag(platform::PrintCanvas& canvas, TextLayout& t, const Tag& tag) {
    MarkupState& m = *t.markup;
    MarkupFont& f = m.font;
    const std::string& n = tag.name;
    bool fontChanged = false;
    auto heading = [&]() -> int {
        return n.size() == 2 && n[0] == 'H' && n[1] >= '1' && n[1] <= '6' ? n[1] - '0' : 0;
    };
    // The effect of the name.
    if (n == "!DOCTYPE" || n == "HTML" || n == "PWML" || n == "HEAD" || n == "BODY" || n == "PRE" ||
        n == "META" || n == "BASE" || n == "FONT" || n == "HR" || n == "IMG" || n == "BARCODE" || n == "GOTO") {
        // structure, or handled with the attributes below
    } else if (n == "XMP" || n == "LISTING") {
        m.mode = tag.closing ? TextMode::kMarkup : (n == "XMP" ? TextMode::kXmp : TextMode::kListing);
    } else if (n == "PLAINTEXT") {
        if (!tag.closing) m.mode = TextMode::kPlainText;
    } else if (n == "LEGACY") {
        m.mode = tag.closing ? m.legacyReturn : TextMode::kLegacy;
        if (!tag.closing) m.legacyReturn = TextMode::kMarkup;
    } else if (n == "PAGESIZE") {
        m.dotsPerInch = 720;
        m.imageDotsPerInch = 300;
    } else if (n == "B" || n == "U" || n == "I") {
        (n == "B" ? f.bold : n == "U" ? f.underline : f.italic) = !tag.closing;
        fontChanged = true;
    } else if (n == "BR" || n == "P" || n == "DIV") {
        // BR always starts a line; P and DIV only when the line holds something.
        const bool atStart = t.x == 0 && t.column == 1;
        if (n == "BR" ? !tag.closing : !atStart) {
            if (!NewLine(canvas, t)) return false;
        }
    } else if (n == "SUP" || n == "SUB") {
        // The smaller text's baseline sits about 0.375 of the full font's
        // ascent above or below the normal one.
        if (!tag.closing) {
            const int ascent = canvas.Ascent();
            const int shift = Round(ascent * (n == "SUP" ? -0.125 : 0.625));
            m.shifts.push_back(shift);
            m.shift += shift;
            m.scale *= 0.75;
            fontChanged = true;
        } else if (!m.shifts.empty()) {
            m.shift -= m.shifts.back();
            m.shifts.pop_back();
            m.scale /= 0.75;
            fontChanged = true;
        }
    } else if (n == "BIG" || n == "SMALL") {
        const bool bigger = (n == "BIG") != tag.closing;
        f.points = std::clamp(bigger ? f.points * 5 / 4 : f.points * 4 / 5, kMinPoints, kMaxPoints);
        fontChanged = true;
    } else if (int h = heading()) {
        f.bold = !tag.closing;
        f.points = tag.closing ? 12 : kHeadings[h - 1];
        fontChanged = true;
    } else {
        Debug(m, "Unknown tag: <" + std::string(tag.closing ? "/" : "") + n + ">");
        return true;
    }
    if (tag.closing) {
        if (fontChanged) ApplyFont(canvas, t);
        return true;
    }
    // The attributes, then what completes the tag.
    for (const auto& [name, value] : tag.attributes) {
        if (name == "CONTENT" && SelectsUtf8(tag)) m.utf8 = true;
        else if (name == "DIR") m.rightToLeft = text::AsciiUpper(value) == "RTL";
        else if ((name == "DOTSPERINCH") && (n == "BODY" || n == "PAGESIZE")) {
            if (auto v = ParseNumber(value); v && *v > 0 && *v <= 100000) m.dotsPerInch = *v;
        } else if ((name == "IMGDOTSPERINCH") && (n == "BODY" || n == "PAGESIZE")) {
            if (auto v = ParseNumber(value); v && *v > 0 && *v <= 100000) m.imageDotsPerInch = *v;
        }
    }
    if (n == "FONT") {
        FontAttributes(t, tag);
        fontChanged = true;
    } else if (n == "BASE") {
        if (const std::string* href = tag.Find("HREF")) {
            m.baseDir = *href;
            if (!m.baseDir.empty() && m.baseDir.back() != '/' && m.baseDir.back() != '\\') m.baseDir += '/';
        }
        if (const std::string* ext = tag.Find("EXT")) m.defaultExt = *ext;
    } else if (n == "LEGACY") {
        if (const std::string* trigger = tag.Find("TRIGGER"))
            if (auto v = ParseNumber(*trigger); v && *v > 0 && *v < 0x10000) m.legacyTrigger = *v;
    } else if (n == "GOTO") {
        Goto(canvas, t, tag);
    } else if (n == "HR") {
        return DrawRule(canvas, t, tag);
    } else if (n == "IMG") {
        return DrawImage(canvas, t, tag);
    } else if (n == "BARCODE") {
        return DrawBarcode(canvas, t, tag);
    }
    if (fontChanged) ApplyFont(canvas, t);
    return true;
}

}  // namespace qw::print
