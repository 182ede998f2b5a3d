#include "print/markup_setup.h"

#include <algorithm>

#include "print/text_layout.h"
#include "text/case.h"

namespace qw::print {
namespace {

// Tags that print something: the head ends before them.
bool Prints(const std::string& n) {
    for (const char* p : {"HR", "IMG", "BARCODE", "BR", "P", "DIV", "GOTO", "PLAINTEXT", "LEGACY"})
        if (n == p) return true;
    return false;
}

}  // namespace

void ApplyPageTag(const Tag& tag, MarkupUnits& u, PageSetup& s) {
    if (tag.closing) return;
    const std::string& n = tag.name;
    // A length in points, no more than a hundred inches.
    auto points = [&](const std::string& v, double currentPoints) -> std::optional<double> {
        auto units = ParseLength(v, currentPoints * u.dotsPerInch / 72, u.dotsPerInch, 0);
        if (!units || *units * 72 / u.dotsPerInch > 7200) return std::nullopt;
        return *units * 72 / u.dotsPerInch;
    };
    if (n == "PAGESIZE") {
        u.dotsPerInch = 720;
        u.imageDotsPerInch = 300;
        s.overlayFile.clear();
    }
    if (SelectsUtf8(tag)) s.utf8 = true;
    if (n == "XMP") s.widthColumns = 80;
    if (n == "LISTING") s.widthColumns = 132;
    for (const auto& [name, value] : tag.attributes) {
        const std::string v = text::AsciiUpper(value);
        if (name == "WIDTH" && n != "HR" && n != "IMG" && n != "BARCODE") {
            if (auto w = ParseNumber(value); w && *w > 0 && *w <= 1000) s.widthColumns = *w;
        } else if (name == "DOTSPERINCH" && (n == "BODY" || n == "PAGESIZE")) {
            if (auto d = ParseNumber(value); d && *d > 0 && *d <= 100000) u.dotsPerInch = *d;
        } else if (name == "IMGDOTSPERINCH" && (n == "BODY" || n == "PAGESIZE")) {
            if (auto d = ParseNumber(value); d && *d > 0 && *d <= 100000) u.imageDotsPerInch = *d;
        } else if (n == "BODY") {
            std::optional<double>* margin = name == "LEFTMARGIN"     ? &s.leftMarginPoints
                                            : name == "RIGHTMARGIN"  ? &s.rightMarginPoints
                                            : name == "TOPMARGIN"    ? &s.topMarginPoints
                                            : name == "BOTTOMMARGIN" ? &s.bottomMarginPoints
                                                                     : nullptr;
            if (margin) {
                if (auto p = points(value, margin->value_or(0)); p && *p >= 0) *margin = *p;
            } else if (name == "COLUMNOFFSET") {
                if (auto p = points(value, s.columnOffsetPoints); p && *p >= 0) s.columnOffsetPoints = *p;
            } else if (name == "COLUMNGUTTER") {
                if (auto p = points(value, s.columnGutterPoints); p && *p >= 0) s.columnGutterPoints = *p;
            } else if (name == "GUTTER") {
                if (auto p = points(value, s.gutterPoints); p && *p >= 0) s.gutterPoints = *p;
            }
        } else if (n == "PAGESIZE") {
            if (name == "LENGTH") {
                if (auto l = ParseNumber(value); l && *l > 0 && *l <= 1000) s.pageLines = *l;
            } else if (name == "LINESPACING") {
                if (auto p = points(value, s.lineSpacingPoints.value_or(12)); p && *p > 0) s.lineSpacingPoints = *p;
            } else if (name == "ORIENTATION") {
                if (v == "1" || v == "LANDSCAPE") s.orientation = Orientation::kLandscape;
                else if (v == "0" || v == "PORTRAIT") s.orientation = Orientation::kPortrait;
                else if (v == "2" || v == "AUTO") s.orientation = Orientation::kAuto;
            } else if (name == "ROTATEWIDTH") {
                if (auto w = ParseNumber(value); w && *w > 0) s.rotateWidth = *w;
            } else if (name == "ROTATEPITCH") {
                // A character width, kept as characters per inch.
                auto width = ParseLength(value, u.dotsPerInch / s.rotatePitch, u.dotsPerInch, 0);
                if (width && *width > u.dotsPerInch / 1000.0) s.rotatePitch = u.dotsPerInch / *width;
            } else if (name == "DUPLEX") {
                const bool landscape = s.orientation == Orientation::kLandscape;
                if (v == "OFF") s.duplex = PageSetup::Duplex::kOff;
                else if (v == "VERTICAL") s.duplex = PageSetup::Duplex::kVertical;
                else if (v == "HORIZONTAL") s.duplex = PageSetup::Duplex::kHorizontal;
                // Binding at an edge: the long or short edge by the orientation.
                else if (v == "LEFT") s.duplex = landscape ? PageSetup::Duplex::kHorizontal : PageSetup::Duplex::kVertical;
                else if (v == "TOP") s.duplex = landscape ? PageSetup::Duplex::kVertical : PageSetup::Duplex::kHorizontal;
            } else if (name == "BIN") {
                if (auto b = ParseNumber(value); b && *b >= 0) s.paperBin = *b;
            } else if (name == "PAPER") {
                if (auto p = ParsePaper(value)) {
                    s.paperSize = *p;
                    s.paperSizeSet = true;
                }
            } else if (name == "X" || name == "Y") {
                auto length = ParseLength(value, 0, u.dotsPerInch, 0);
                if (length && *length > 0 && *length < u.dotsPerInch * 200.0) {
                    int tenths = int(*length * 254 / u.dotsPerInch + 0.5);
                    (name == "X" ? s.paperWidthTenthMm : s.paperLengthTenthMm) = tenths;
                    s.paperSizeSet = true;
                }
            } else if (name == "OVERLAY") {
                s.overlayFile = value;
            }
        } else if (n == "FONT") {
            if (name == "PITCH") {
                if (auto p = points(value, s.pitchPoints.value_or(7.2)); p && *p > 0) s.pitchPoints = *p;
            } else if (name == "LINESPACING") {
                if (auto p = points(value, s.lineSpacingPoints.value_or(12)); p && *p > 0) s.lineSpacingPoints = *p;
            }
        }
    }
}

void ReadLeadingMarkup(WizardBuffer& b, PageSetup& setup) {
    MarkupUnits units;
    for (std::size_t line = 0; line < b.entries.size(); ++line) {
        const std::u16string text = DecodeLatin1(b.entries[line]);
        std::size_t i = 0;
        while (i < text.size()) {
            const char16_t c = text[i];
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
                ++i;
                continue;
            }
            std::size_t length = 0;
            std::optional<Tag> tag = c == u'<' ? ParseTag(std::u16string_view(text).substr(i), &length) : std::nullopt;
            if (!tag || Prints(tag->name)) {
                b.firstLine = line;
                b.firstOffset = i;
                return;
            }
            ApplyPageTag(*tag, units, setup);
            i += length;
            if (tag->name == "XMP" || tag->name == "LISTING") {
                b.firstLine = line;
                b.firstOffset = i;
                return;
            }
        }
    }
    b.firstLine = b.entries.size();
    b.firstOffset = 0;
}

std::string PlainTextOfMarkup(std::u16string_view text) {
    std::string out;
    auto put = [&](char32_t c) { out += c <= 0xFF ? char(c) : '?'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t length = 0;
        if (text[i] == u'<' && ParseTag(text.substr(i), &length)) {
            i += length - 1;
            continue;
        }
        if (text[i] == u'&' && (length = EntityLength(text.substr(i))) > 0) {
            std::u16string_view name = text.substr(i + 1, length - 2);
            if (auto c = EntityCharacter(std::string(name.begin(), name.end()))) {
                put(*c);
                i += length - 1;
                continue;
            }
        }
        put(text[i]);
    }
    return out;
}

}  // namespace qw::print
