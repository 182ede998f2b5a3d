#pragma once
// High-level text layout: the program places every character itself on the
// desktop printer's page, on a grid of columns and lines.
#include <string>
#include <string_view>

#include "platform/printing.h"
#include "print/page_geometry.h"

namespace qw::print {

struct TextLayout {
    Geometry geometry;
    platform::PrintFont font;
    int gutterDots = 0;      // odd pages move right by this much
    int column = 1;
    int line = 0;            // on the page, from 0
    int page = 0;            // pages started so far
    bool pageStarted = false;
    bool figures = false;    // after FS: blanks and a dash that follows them keep figure width
    bool figureBlank = false;
    std::u16string pending;  // text after the last line end, kept until more arrives
};

// Lays out text: everything up to the last CR, LF or FF is drawn now, the
// rest is kept (up to a bound, then drawn). False when the canvas failed.
bool LayoutText(platform::PrintCanvas& canvas, TextLayout& layout, std::u16string_view text);
// Draws what is pending.
bool FlushLayout(platform::PrintCanvas& canvas, TextLayout& layout);
// Ends the page in progress.
bool EndLayoutPage(platform::PrintCanvas& canvas, TextLayout& layout);

// Printer text as Unicode, one byte per character (ISO 8859-1).
std::u16string DecodeLatin1(std::string_view bytes);

}  // namespace qw::print
