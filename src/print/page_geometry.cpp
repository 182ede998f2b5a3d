#include "print/page_geometry.h"

#include <algorithm>
#include <cstdio>

namespace qw::print {
namespace {

std::string Inches(int dots, int dpi) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", dpi > 0 ? double(dots) / dpi : 0.0);
    return buf;
}

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

int PointsToDots(double points, int dpi) { return int(points * dpi / 72.0); }

}  // namespace

Geometry ComputeGeometry(const GeometryInput& in, std::vector<std::string>* debug) {
    auto say = [&](std::string line) {
        if (debug) debug->push_back(std::move(line));
    };
    const auto& p = in.page;
    const auto& su = in.setup;
    const int resX = std::max(1, p.dpiX);
    const int resY = std::max(1, p.dpiY);
    Geometry g;

    say("Printable page height = " + std::to_string(p.printableHeight) + " dots at " +
        std::to_string(resY) + " dots per inch (" + Inches(p.printableHeight, resY) + " inches)" +
        "   top offset = " + std::to_string(p.offsetTop) + " dots (" + Inches(p.offsetTop, resY) +
        " inches)");
    say("Printable page width = " + std::to_string(p.printableWidth) + " dots at " +
        std::to_string(resX) + " dots per inch (" + Inches(p.printableWidth, resX) + " inches)" +
        "   left offset = " + std::to_string(p.offsetLeft) + " dots (" + Inches(p.offsetLeft, resX) +
        " inches)");

    // Margins set in points count from the edge of the paper; the printer
    // cannot print inside its own offset.
    auto fixedMargin = [](std::optional<double> setup, double setting, int dpi, int offset) {
        int dots = PointsToDots(setup ? *setup : setting, dpi);
        return std::max(0, dots - offset);
    };
    bool niceLeft = in.niceMargins && !su.leftMarginPoints;
    bool niceTop = in.niceMargins && !su.topMarginPoints;
    g.leftMargin = niceLeft ? 0 : fixedMargin(su.leftMarginPoints, in.leftMarginPoints, resX, p.offsetLeft);
    g.topMargin = niceTop ? 0 : fixedMargin(su.topMarginPoints, in.topMarginPoints, resY, p.offsetTop);
    const int width = std::max(1, p.printableWidth - g.leftMargin);
    const int height = std::max(1, p.printableHeight - g.topMargin);

    // Character width.
    const int longest = su.widthColumns ? *su.widthColumns : in.longestLine;
    const int tenCpi = resX / 10;
    if (su.pitchPoints) {
        g.charWidth = std::max(1, PointsToDots(*su.pitchPoints, resX));
    } else if (longest <= 0 || longest * tenCpi <= width) {
        g.charWidth = tenCpi;
    } else {
        double needed = double(longest) * resX / width;  // characters per inch
        bool portrait = p.printableWidth < p.printableHeight;
        if (portrait && su.orientation == Orientation::kAuto && needed > su.rotatePitch) {
            say("Switching to landscape due to pitch");
            g.switchToLandscape = true;
            return g;
        }
        g.charWidth = (needed > 20 || needed < 10) ? tenCpi : width / longest;
    }
    g.charWidth = std::max(1, g.charWidth);
    if (niceLeft) {
        int centred = (p.printableWidth - std::max(0, longest) * g.charWidth) / 2;
        g.leftMargin = std::clamp(centred, 0, std::max(0, resX / 2 - p.offsetLeft));
    }
    int columns = (p.printableWidth - g.leftMargin) / g.charWidth;
    say("Character width = " + std::to_string(g.charWidth) + " dots" + "   yielding " +
        Number(double(resX) / g.charWidth) + " columns per inch, " + std::to_string(columns) +
        " columns per page");
    say("Left margin (from edge of paper) = " + std::to_string(g.leftMargin + p.offsetLeft) + " dots");

    // Line height.
    int pageLength = su.pageLines ? *su.pageLines : in.pageLength;
    const int sixLpi = resY / 6;
    const int twelveLpi = resY / 12;
    if (su.lineSpacingPoints) {
        g.lineHeight = PointsToDots(*su.lineSpacingPoints, resY);
    } else if (pageLength > 0) {
        if (pageLength * sixLpi <= height) {
            g.lineHeight = sixLpi;
        } else {
            int h = height / pageLength;
            g.lineHeight = (h >= twelveLpi && h <= sixLpi) ? h : sixLpi;
        }
    } else {
        int h = height / 66;
        if (h >= twelveLpi && h <= sixLpi) {
            g.lineHeight = h;
            pageLength = 66;
        } else {
            g.lineHeight = sixLpi;
        }
    }
    g.lineHeight = std::max(1, g.lineHeight);
    if (niceTop && pageLength > 0) {
        int centred = (p.printableHeight - pageLength * g.lineHeight) / 2;
        g.topMargin = std::clamp(centred, 0, std::max(0, resY / 2 - p.offsetTop));
    }
    int fits = std::max(1, (p.printableHeight - g.topMargin) / g.lineHeight);
    g.pageLines = pageLength > 0 ? std::min(pageLength, fits) : fits;
    say("Font height = " + std::to_string(g.lineHeight) + "   Top margin (from edge of paper) = " +
        std::to_string(g.topMargin + p.offsetTop) + " dots");
    say("Line spacing = " + Number(double(resY) / g.lineHeight) + " lines per inch, " +
        std::to_string(g.pageLines) + " lines per page");
    // The far margins count from the far edges of the paper.
    if (su.rightMarginPoints)
        g.rightEdge = std::clamp(p.paperWidth - p.offsetLeft - PointsToDots(*su.rightMarginPoints, resX),
                                 g.leftMargin + 1, p.printableWidth);
    if (su.bottomMarginPoints)
        g.bottomEdge = std::clamp(p.paperHeight - p.offsetTop - PointsToDots(*su.bottomMarginPoints, resY),
                                  g.topMargin + 1, p.printableHeight);
    if (g.bottomEdge) g.pageLines = std::max(1, std::min(g.pageLines, (g.bottomEdge - g.topMargin) / g.lineHeight));
    g.gutter = std::max(0, PointsToDots(su.gutterPoints, resX));
    g.columnOffset = std::max(0, PointsToDots(su.columnOffsetPoints, resX));
    g.columnGutter = std::max(0, PointsToDots(su.columnGutterPoints, resX));
    return g;
}

}  // namespace qw::print
