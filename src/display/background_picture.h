#pragma once
// The background picture: which decoder a file needs, the checks that refuse
// damaged or hostile files before any decoder sees them, where the picture is
// drawn, and the contrast and brightness adjustment.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "display/window_geometry.h"

namespace qw::display {

enum class PictureFormat { Bmp, Gif, Jpeg };

// By the file name's extension, without regard to case: ".GIF", ".JPG",
// ".JPEG", anything else a bitmap file.
PictureFormat PictureFormatForName(const std::string& name);

// Pictures larger than this are refused (the decoded image would not fit in
// reasonable memory).
constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = 40'000'000;

struct PictureCheck {
    bool ok = false;
    std::string error;
    std::vector<uint8_t> bytes;  // what the decoder gets (a bare bitmap gains its file header)
};

// Checks a file's bytes for the format: JPEG must start with its start
// marker and end with its end marker, GIF must end with its trailer, a bitmap
// file must hold the pixels its header promises; declared sizes above the
// limits are refused. A bitmap without the "BM" file header is taken as a
// bare information header followed by pixels, and gets a file header.
PictureCheck CheckPictureBytes(std::vector<uint8_t> bytes, PictureFormat format);

// Decodes checked bytes; supplied by the platform (the window's image reader).
using PictureDecoder =
    std::function<bool(const std::vector<uint8_t>& bytes, PictureFormat format, Picture& out,
                       std::string& error)>;

struct PictureSettings {
    std::string file;
    int mode = 0;  // 0 normal, 1 cell, 2 watermark
    int placeLeft = 0, placeTop = 0, placeRight = 0, placeBottom = 0;
    int viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0;
    int contrast = 1000, brightness = 1000;
};

struct PictureLayout {
    Rect destination;  // client pixels
    Rect source;       // picture pixels
};

// Where the picture goes for this geometry and client size.
PictureLayout LayoutPicture(const PictureSettings& s, const Picture& picture,
                            const CellGeometry& g, int columns, int windowRows, int clientW,
                            int clientH);

// clamp(0, 255, ((L - 1000) * 256) / 2000 + value * C / 1000) for every channel.
Picture AdjustPicture(const Picture& original, int contrast, int brightness);
// The adjust-picture mouse action: contrast and brightness from a position.
void ContrastFromMouse(int x, int y, int clientW, int clientH, int& contrast, int& brightness);

}  // namespace qw::display
