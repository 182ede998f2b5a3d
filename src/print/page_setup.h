#pragma once
// The page values that the print setup language can set (paper, orientation,
// pitch, spacing, margins). Markup in the print stream fills them in; until
// it does, every value is unset and the Print Wizard and the settings decide.
#include <optional>
#include <string>

namespace qw::print {

enum class Orientation { kUnset, kPortrait, kLandscape, kAuto };

struct PageSetup {
    Orientation orientation = Orientation::kUnset;  // kAuto with "Auto Orientation" on
    int rotateWidth = 100;        // columns from which AUTO turns to landscape
    double rotatePitch = 16;      // characters per inch above which AUTO turns
    std::optional<int> widthColumns;
    std::optional<int> pageLines;
    std::optional<double> lineSpacingPoints;
    std::optional<double> pitchPoints;  // character width
    // Margins from the edges of the paper.
    std::optional<double> leftMarginPoints;
    std::optional<double> topMarginPoints;
    std::optional<double> rightMarginPoints;
    std::optional<double> bottomMarginPoints;
    double gutterPoints = 0;
    double columnOffsetPoints = 0;  // from one column's start to the next; 0 one column
    double columnGutterPoints = 0;  // the gap at the end of a column
    std::optional<int> paperBin;
    std::optional<int> paperSize;   // a paper size code
    std::optional<int> paperWidthTenthMm, paperLengthTenthMm;
    enum class Duplex { kUnset, kOff, kVertical, kHorizontal } duplex = Duplex::kUnset;
    bool paperSizeSet = false;
    bool utf8 = false;              // META asked for UTF-8 text
    std::string overlayFile;        // printed under every page
    int overlayCount = 0;           // PCL overlays loaded for the job
};

}  // namespace qw::print
