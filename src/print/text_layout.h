#pragma once
// High-level text layout: the program places every character itself on the
// desktop printer's page, on a grid of columns and lines. With print markup
// on, tags and entities in the text change the font and the position and
// place rules, pictures and barcodes (markup_layout.cpp).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printing.h"
#include "print/barcode.h"
#include "print/page_geometry.h"

namespace qw::print {

enum class TextMode { kMarkup, kXmp, kListing, kPlainText, kLegacy };

// The font as the markup sets it; the printer font follows from it.
struct MarkupFont {
    std::string face;                // empty: the printer font of the settings
    std::vector<std::string> fallbacks;
    double points = 12;
    int sizeClass = 4;               // HTML sizes 1 to 7 (6 ... 24 points)
    std::optional<double> pitchPoints;  // fixed character width
    bool bold = false, italic = false, underline = false;
    uint32_t colour = 0x000000, background = 0xFFFFFF;
    int rotation = 0;
};

// What a BARCODE tag asks for; kept from one tag to the next, but for the data.
struct BarcodeState {
    Symbology style = Symbology::kCode128;
    std::string data, supplement;
    // Encoded before and after the data; the translation is pairs of
    // characters, the first of each replaced in the data by the second.
    std::string leadIn, leadOut, translation;
    std::optional<double> points;    // bar height
    double barWidthInches = 0.012;
    bool caption = true, addCheck = true, bearerBars = false, tallGuards = false, showGuards = false;
    std::string face;
    int rotation = 0;                // degrees counter-clockwise, the bars and caption together
    std::string align = "TOP";
};

// A picture file named by the markup, decoded; `error` says why not.
struct MarkupPicture {
    platform::PrintPicture picture;
    std::string error;
};

struct MarkupState {
    int dotsPerInch = 120;           // of bare lengths
    int imageDotsPerInch = 120;      // of picture sizes
    TextMode mode = TextMode::kMarkup;
    TextMode legacyReturn = TextMode::kMarkup;
    int legacyTrigger = 26;
    bool afterTrigger = false;
    MarkupFont font;
    std::string baseFamily;          // the printer font of the settings
    bool baseBold = false;
    double basePoints = 12;          // its size in points
    int baseWidthDots = 0;           // its character width
    double scale = 1;                // SUP and SUB make the text 0.75 of its size
    int shift = 0;                   // and move it up or down, in dots
    std::vector<int> shifts;
    std::string baseDir, defaultExt;
    std::optional<int> savedX, savedY;
    BarcodeState barcode;
    bool rightToLeft = false;
    bool utf8 = false;               // a META tag made the rest of the text UTF-8
    // Loads a picture the markup names (after the base folder is applied).
    std::function<MarkupPicture(const std::string& name)> loadPicture;
    // Debug lines ("Unknown tag: <X>").
    std::function<void(const std::string&)> debug;
};

struct TextLayout {
    Geometry geometry;
    platform::PageMetrics metrics;  // of the printer
    platform::PrintFont font;
    int gutterDots = 0;      // odd pages move right by this much
    int column = 1;
    int line = 0;            // on the page, from 0
    int page = 0;            // pages started so far
    int x = 0;               // dots from the left of the text area (markup)
    int y = 0;               // dots from the top of the text area (markup)
    int lineTall = 0;        // the tallest text on the line (markup)
    // The line so far holds tags and nothing printed: its line end is
    // markup's and takes no room (markup).
    bool lineTagsOnly = false;
    bool linePrinted = false;
    int columnIndex = 0;     // the column of a multi-column page
    bool pageStarted = false;
    bool figures = false;    // after FS: blanks and a dash that follows them keep figure width
    bool figureBlank = false;
    std::u16string pending;  // text after the last line end, kept until more arrives
    std::optional<MarkupState> markup;  // markup recognised in this job
    // Called when a page starts (a picture overlay).
    std::function<void(platform::PrintCanvas&, const TextLayout&)> afterPageStart;
};

// Lays out text: everything up to the last CR, LF or FF is drawn now, the
// rest is kept (up to a bound, then drawn). False when the canvas failed.
bool LayoutText(platform::PrintCanvas& canvas, TextLayout& layout, std::u16string_view text);
// Draws what is pending.
bool FlushLayout(platform::PrintCanvas& canvas, TextLayout& layout);
// Ends the page in progress.
bool EndLayoutPage(platform::PrintCanvas& canvas, TextLayout& layout);

// Turns markup on for the layout: the markup's font starts as the layout's
// (set the geometry, metrics and font first).
void StartMarkup(TextLayout& layout, MarkupState state);

// Printer text as Unicode, one byte per character (ISO 8859-1).
std::u16string DecodeLatin1(std::string_view bytes);

// --- shared by the text layout and the markup's tags ---------------------
bool StartPageIfNeeded(platform::PrintCanvas& canvas, TextLayout& t);
// Left of the text area on the page and of the current column, in dots from
// the printable area's left.
int AreaLeft(const TextLayout& t);
int AreaRight(const TextLayout& t);
// The usable height, in dots below the top margin.
int AreaHeight(const TextLayout& t);
// Carriage return and line feed, starting the next column or page when the
// line would not fit.
bool NewLine(platform::PrintCanvas& canvas, TextLayout& t);
// Moves to the next column or page when `height` dots do not fit below y.
bool MakeRoom(platform::PrintCanvas& canvas, TextLayout& t, int height);
// The font made smaller, a dot of height at a time (and its width in
// proportion) down to 10 dots, until `sample` is no wider than `width`; the
// canvas is left with the font returned.
platform::PrintFont FitFont(platform::PrintCanvas& canvas, platform::PrintFont font, std::u16string_view sample,
                            int width);
// The printer font for the markup's font.
platform::PrintFont MarkupPrintFont(const TextLayout& t);
// A tag's effect in the layout (markup_layout.cpp).
struct Tag;
bool ApplyTag(platform::PrintCanvas& canvas, TextLayout& t, const Tag& tag);

}  // namespace qw::print
