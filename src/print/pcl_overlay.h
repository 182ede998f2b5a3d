#pragma once
// PCL overlays: a file of PCL pages turned into one macro per page, which
// the printer lays under every page of a job.
#include <string>
#include <string_view>

namespace qw::print {

inline constexpr int kFirstOverlayMacro = 4001;

struct PclOverlay {
    std::string macros;  // the definitions, sent when the job opens
    int pages = 0;
};

// Each form-feed-separated page of the file becomes macro 4001, 4002, ...;
// each macro after the first starts with the PCL state seen so far (symbol
// set, page length, raster resolution, motion index, raster compression).
PclOverlay BuildPclOverlay(std::string_view file);

// The call before page `page` (1-based) ends: macro 4001 + (page - 1) modulo
// the count, enabled as the automatic overlay.
std::string PclOverlayCall(int page, int count);

}  // namespace qw::print
