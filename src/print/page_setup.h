#pragma once
// The page values that the print setup language can set (paper, orientation,
// pitch, spacing, margins). Markup in the print stream fills them in; until
// it does, every value is unset and the Print Wizard and the settings decide.
#include <optional>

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
    std::optional<double> leftMarginPoints;
    std::optional<double> topMarginPoints;
    int gutterDots = 0;
    std::optional<int> paperBin;
    bool paperSizeSet = false;
    int overlayCount = 0;         // PCL overlays loaded for the job
};

}  // namespace qw::print
