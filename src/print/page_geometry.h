#pragma once
// High-level page geometry: character width, line height and margins from
// the longest line, the page length and the printable area.
#include <string>
#include <vector>

#include "platform/printing.h"
#include "print/page_setup.h"

namespace qw::print {

struct GeometryInput {
    platform::PageMetrics page;
    PageSetup setup;
    int longestLine = 0;     // columns
    int pageLength = 0;      // lines; 0 unknown
    bool niceMargins = false;
    double leftMarginPoints = 0;  // the margin settings
    double topMarginPoints = 0;
};

struct Geometry {
    int charWidth = 30;      // dots
    int lineHeight = 50;     // dots
    int leftMargin = 0;      // dots from the left of the printable area
    int topMargin = 0;       // dots from the top of the printable area
    int pageLines = 0;       // lines on a page
    int rightEdge = 0;       // dots from the left of the printable area; 0 its width
    int bottomEdge = 0;      // dots from the top of the printable area; 0 its height
    int gutter = 0;          // odd pages move right by this much
    int columnOffset = 0;    // from one column's start to the next; 0 one column
    int columnGutter = 0;
    bool switchToLandscape = false;  // AUTO wants landscape: turn the page and compute again
};

// Computes the geometry; debug lines go to `debug`.
Geometry ComputeGeometry(const GeometryInput& in, std::vector<std::string>* debug);

}  // namespace qw::print
