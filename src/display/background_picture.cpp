#include "display/background_picture.h"

#include <algorithm>

#include "text/case.h"

namespace qw::display {

PictureFormat PictureFormatForName(const std::string& name) {
    auto dot = name.find_last_of('.');
    auto slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return PictureFormat::Bmp;
    const std::string ext = text::AsciiUpper(name.substr(dot));
    if (ext == ".GIF") return PictureFormat::Gif;
    if (ext == ".JPG" || ext == ".JPEG") return PictureFormat::Jpeg;
    return PictureFormat::Bmp;
}

namespace {

uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
int32_t S32(const std::vector<uint8_t>& b, size_t at) { return int32_t(U32(b, at)); }

bool SizeOk(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide &&
           w * h <= kMaxPicturePixels;
}

PictureCheck Fail(std::string why) {
    PictureCheck c;
    c.error = std::move(why);
    return c;
}

PictureCheck CheckJpeg(std::vector<uint8_t> b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return Fail("not a JPEG file");
    // The end marker, allowing a little padding after it.
    size_t end = b.size();
    while (end > 2 && end + 64 > b.size() && !(b[end - 2] == 0xFF && b[end - 1] == 0xD9)) --end;
    if (!(end >= 2 && b[end - 2] == 0xFF && b[end - 1] == 0xD9)) return Fail("the JPEG file is damaged or truncated");
    // Frame headers declare the size before any pixels are decoded.
    for (size_t i = 2; i + 9 < b.size();) {
        if (b[i] != 0xFF) { ++i; continue; }
        uint8_t m = b[i + 1];
        if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7) || m == 0xFF) { ++i; continue; }
        size_t len = (b[i + 2] << 8) | b[i + 3];
        if ((m >= 0xC0 && m <= 0xCF) && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            int h = (b[i + 5] << 8) | b[i + 6], w = (b[i + 7] << 8) | b[i + 8];
            if (!SizeOk(w, h)) return Fail("the JPEG picture is too large or has no size");
            break;
        }
        if (m == 0xDA) break;
        i += 2 + len;
    }
    PictureCheck c;
    c.ok = true;
    c.bytes = std::move(b);
    return c;
}

PictureCheck CheckGif(std::vector<uint8_t> b) {
    if (b.size() < 14 || (b[0] != 'G' || b[1] != 'I' || b[2] != 'F')) return Fail("not a GIF file");
    if (!SizeOk(U16(b, 6), U16(b, 8))) return Fail("the GIF picture is too large or has no size");
    size_t end = b.size();
    while (end > 13 && end + 64 > b.size() && b[end - 1] != 0x3B) --end;
    if (b[end - 1] != 0x3B) return Fail("the GIF file is damaged or truncated");
    PictureCheck c;
    c.ok = true;
    c.bytes = std::move(b);
    return c;
}

PictureCheck CheckBmp(std::vector<uint8_t> b) {
    size_t header = 0;
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') {
        header = 14;
    }
    if (b.size() < header + 12) return Fail("the bitmap file is damaged or truncated");
    const uint32_t infoSize = U32(b, header);
    int64_t w, h;
    uint32_t bpp, compression = 0, colours = 0;
    if (infoSize == 12) {
        w = U16(b, header + 4);
        h = int16_t(U16(b, header + 6));
        bpp = U16(b, header + 10);
    } else if (infoSize >= 40 && b.size() >= header + 40) {
        w = S32(b, header + 4);
        h = S32(b, header + 8);
        bpp = U16(b, header + 14);
        compression = U32(b, header + 16);
        colours = U32(b, header + 32);
    } else {
        return Fail("the bitmap file is damaged or truncated");
    }
    if (h < 0) h = -h;
    if (!SizeOk(w, h)) return Fail("the bitmap picture is too large or has no size");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Fail("the bitmap file is damaged or truncated");
    if (colours > 256) return Fail("the bitmap file is damaged or truncated");
    const size_t paletteEntries = bpp <= 8 ? (colours ? colours : (1u << bpp)) : 0;
    const size_t paletteBytes = paletteEntries * (infoSize == 12 ? 3 : 4) +
                                ((compression == 3 && infoSize == 40) ? 12 : 0);
    const size_t rowBytes = size_t((w * bpp + 31) / 32) * 4;
    const size_t pixelBytes = rowBytes * size_t(h);
    if (header == 0) {
        // A bare information header: give it the file header the reader expects.
        const size_t offset = 14 + infoSize + paletteBytes;
        std::vector<uint8_t> full(14);
        full[0] = 'B';
        full[1] = 'M';
        const uint32_t total = uint32_t(14 + b.size());
        for (int i = 0; i < 4; ++i) full[2 + i] = uint8_t(total >> (8 * i));
        for (int i = 0; i < 4; ++i) full[10 + i] = uint8_t(offset >> (8 * i));
        full.insert(full.end(), b.begin(), b.end());
        b = std::move(full);
    }
    const size_t offset = U32(b, 10);
    // Compressed pixels (run-length) have no fixed size; the reader bounds them.
    if (compression == 0 && (offset > b.size() || b.size() - offset < pixelBytes))
        return Fail("the bitmap file is damaged or truncated");
    PictureCheck c;
    c.ok = true;
    c.bytes = std::move(b);
    return c;
}

}  // namespace

PictureCheck CheckPictureBytes(std::vector<uint8_t> bytes, PictureFormat format) {
    switch (format) {
        case PictureFormat::Jpeg: return CheckJpeg(std::move(bytes));
        case PictureFormat::Gif: return CheckGif(std::move(bytes));
        case PictureFormat::Bmp: return CheckBmp(std::move(bytes));
    }
    return Fail("unknown picture format");
}

PictureLayout LayoutPicture(const PictureSettings& s, const Picture& pic, const CellGeometry& g,
                            int columns, int windowRows, int clientW, int clientH) {
    PictureLayout out;
    Rect src{0, 0, pic.width, pic.height};
    const bool wholeSource = s.viewLeft == 0 && s.viewTop == 0 && s.viewRight == 0 && s.viewBottom == 0;
    if (!wholeSource && s.mode != 2)
        src = Rect{s.viewLeft, s.viewTop, s.viewRight - s.viewLeft, s.viewBottom - s.viewTop};
    src = Intersect(src, Rect{0, 0, pic.width, pic.height});
    Rect dst;
    if (s.mode == 2) {
        dst = {0, 0, clientW, clientH};
    } else if (s.mode == 1) {
        const int x2 = s.placeRight == -1 ? columns : s.placeRight;
        const int y2 = s.placeBottom == -1 ? windowRows : s.placeBottom;
        const int left = (s.placeLeft - 1) * g.cellWidth, top = (s.placeTop - 1) * g.cellHeight;
        dst = {left, top, x2 * g.cellWidth - left, y2 * g.cellHeight - top};
    } else {
        dst = {s.placeLeft, s.placeTop, s.placeRight - s.placeLeft, s.placeBottom - s.placeTop};
    }
    if (wholeSource && s.mode != 2 && !src.Empty() && !dst.Empty()) {
        // Keep the picture's aspect ratio: the smaller scale for both sides.
        const double sx = double(dst.w) / src.w, sy = double(dst.h) / src.h;
        const double scale = std::min(sx, sy);
        dst.w = std::max(1, int(src.w * scale));
        dst.h = std::max(1, int(src.h * scale));
    }
    if (s.mode != 2) {
        dst.x -= g.firstVisibleCol * g.cellWidth;
        dst.y -= g.firstVisibleRow * g.cellHeight;
        // Clip at the client area, cutting the source in proportion.
        Rect clipped = Intersect(dst, Rect{0, 0, clientW, clientH});
        if (!clipped.Empty() && !dst.Empty() && clipped != dst) {
            const double fx = double(src.w) / dst.w, fy = double(src.h) / dst.h;
            src = {src.x + int((clipped.x - dst.x) * fx), src.y + int((clipped.y - dst.y) * fy),
                   std::max(1, int(clipped.w * fx)), std::max(1, int(clipped.h * fy))};
        }
        dst = clipped;
        dst.x += g.leftMargin;
        dst.y += g.topMargin;
    }
    out.destination = dst;
    out.source = src;
    return out;
}

Picture AdjustPicture(const Picture& original, int contrast, int brightness) {
    Picture p = original;
    if (contrast == 1000 && brightness == 1000) return p;
    auto adj = [&](int v) {
        return std::clamp(((brightness - 1000) * 256) / 2000 + v * contrast / 1000, 0, 255);
    };
    for (Rgb& px : p.pixels) {
        int r = adj((px >> 16) & 255), gr = adj((px >> 8) & 255), b = adj(px & 255);
        px = Rgb(r << 16 | gr << 8 | b);
    }
    return p;
}

void ContrastFromMouse(int x, int y, int clientW, int clientH, int& contrast, int& brightness) {
    if (clientW <= 0 || clientH <= 0) return;
    // A drag that leaves the window counts at its nearest edge.
    contrast = std::clamp(x, 0, clientW) * 1000 / clientW;
    brightness = 2000 - std::clamp(y, 0, clientH) * 2000 / clientH;
}

}  // namespace qw::display
