#include "print/metafile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "print/text_layout.h"

namespace qw::print {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A record's bytes. A read outside them marks the record broken and gives 0,
// so a handler reads what it needs and the reader refuses the file after.
class View {
public:
    View(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t Size() const { return size_; }
    bool Has(std::size_t at, uint64_t n) const { return at <= size_ && n <= size_ - at; }
    bool Need(std::size_t at, uint64_t n) {
        if (!Has(at, n)) bad = true;
        return !bad;
    }
    uint8_t U8(std::size_t at) { return Need(at, 1) ? data_[at] : 0; }
    uint16_t U16(std::size_t at) { return Need(at, 2) ? uint16_t(data_[at] | data_[at + 1] << 8) : 0; }
    int16_t I16(std::size_t at) { return int16_t(U16(at)); }
    uint32_t U32(std::size_t at) {
        return Need(at, 4) ? uint32_t(data_[at]) | uint32_t(data_[at + 1]) << 8 | uint32_t(data_[at + 2]) << 16 |
                                 uint32_t(data_[at + 3]) << 24
                           : 0;
    }
    int32_t I32(std::size_t at) { return int32_t(U32(at)); }
    float F32(std::size_t at) {
        const uint32_t bits = U32(at);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    const uint8_t* At(std::size_t at) const { return data_ + at; }
    bool bad = false;

private:
    const uint8_t* data_;
    std::size_t size_;
};

// COLORREF (0x00BBGGRR) to 0xRRGGBB.
uint32_t Rgb(uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

struct Pen {
    bool none = false;
    bool cosmetic = true;  // one device unit wide, whatever the mapping
    double width = 0;      // logical units
    uint32_t colour = 0;
};
struct Brush {
    bool none = false;
    uint32_t colour = 0xFFFFFF;
};
struct Font {
    std::string face;
    double height = 0;  // logical units, of the letters
    bool bold = false, italic = false, underline = false;
    int rotation = 0;
};
struct Object {
    enum Kind { kEmpty, kPen, kBrush, kFont, kOther } kind = kEmpty;
    Pen pen;
    Brush brush;
    Font font;
};

// A 2 x 3 transform, applied to row vectors as GDI does.
struct Transform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    Transform Then(const Transform& b) const {
        return {m11 * b.m11 + m12 * b.m21, m11 * b.m12 + m12 * b.m22, m21 * b.m11 + m22 * b.m21,
                m21 * b.m12 + m22 * b.m22, dx * b.m11 + dy * b.m21 + b.dx, dx * b.m12 + dy * b.m22 + b.dy};
    }
};

struct DeviceState {
    Pen pen;
    Brush brush;
    Font font;
    uint32_t textColour = 0, background = 0xFFFFFF;
    bool opaque = true;
    uint32_t align = 0;
    bool winding = false;
    int mapMode = 1;
    MetafilePoint windowOrg, windowExt{1, 1}, viewportOrg, viewportExt{1, 1};
    bool windowSet = false;  // WMF: the drawing is the window
    Transform world;
    MetafilePoint current;  // logical
};

constexpr uint32_t kAlignUpdate = 1, kAlignRight = 2, kAlignCenter = 6, kAlignBottom = 8, kAlignBaseline = 24;
constexpr int kCurveSegments = 16, kEllipsePoints = 64;

// Records turned into drawing operations in the frame's units: the
// reference device's for EMF; for WMF the window's, as 0 to 1 across it
// (or the logical units when the file sets no window).
class Player {
public:
    explicit Player(bool wmf) : wmf_(wmf) {}

    MetafileDrawing drawing;
    std::string error;
    DeviceState st;
    std::vector<DeviceState> saved;
    std::vector<Object> objects;
    double devPerMmX = 96 / 25.4, devPerMmY = 96 / 25.4;

    // --- state
    void Save() {
        if (saved.size() >= kMaxMetafileSavedStates) return Fail("too many saved states");
        saved.push_back(st);
    }
    void Restore(int relative) {
        const std::size_t n = relative < 0 ? std::size_t(-int64_t(relative)) : 0;
        if (n == 0 || n > saved.size()) return;
        st = saved[saved.size() - n];
        saved.resize(saved.size() - n);
    }
    void SetWindowOrg(double x, double y) { st.windowOrg = {x, y}; }
    // Extents of no size, or beyond any drawing, are refused.
    static bool Extent(double x, double y) { return x != 0 && y != 0 && std::abs(x) < 1e12 && std::abs(y) < 1e12; }
    void SetWindowExt(double x, double y) {
        if (!Extent(x, y)) return;
        st.windowExt = {x, y};
        st.windowSet = true;
    }
    void SetViewportExt(double x, double y) {
        if (Extent(x, y)) st.viewportExt = {x, y};
    }
    void Select(const Object& o) {
        if (o.kind == Object::kPen) st.pen = o.pen;
        else if (o.kind == Object::kBrush) st.brush = o.brush;
        else if (o.kind == Object::kFont) st.font = o.font;
    }
    // The slot of an object, when it is one of the table's.
    Object* Slot(uint32_t index) { return index < objects.size() ? &objects[index] : nullptr; }

    // --- coordinates
    MetafilePoint Map(MetafilePoint p) const {
        const Transform& w = st.world;
        const double x = p.x * w.m11 + p.y * w.m21 + w.dx, y = p.x * w.m12 + p.y * w.m22 + w.dy;
        const MetafilePoint s = Scale();
        if (wmf_ && !st.windowSet) return {x, y};
        return {(x - st.windowOrg.x) * s.x + (wmf_ ? 0 : st.viewportOrg.x),
                (y - st.windowOrg.y) * s.y + (wmf_ ? 0 : st.viewportOrg.y)};
    }
    // How long a logical unit is, across and down.
    double UnitX() const { return std::abs(Scale().x) * std::hypot(st.world.m11, st.world.m12); }
    double UnitY() const { return std::abs(Scale().y) * std::hypot(st.world.m21, st.world.m22); }

    // --- drawing
    void MoveTo(MetafilePoint p) {
        st.current = p;
        if (inPath_) path_.push_back({{Map(p)}, false});
    }
    void LineTo(MetafilePoint p) { PolylineTo({p}); }
    // Lines on from the current position.
    void PolylineTo(const std::vector<MetafilePoint>& points) {
        if (points.empty()) return;
        if (inPath_) {
            if (path_.empty() || path_.back().closed) path_.push_back({{Map(st.current)}, false});
            for (const auto& p : points) path_.back().points.push_back(Map(p));
        } else {
            std::vector<MetafilePoint> line{st.current};
            line.insert(line.end(), points.begin(), points.end());
            Shape({MapAll(line, false)}, false);
        }
        st.current = points.back();
    }
    void Polyline(const std::vector<MetafilePoint>& points) {
        if (points.size() < 2) return;
        if (inPath_) path_.push_back(MapAll(points, false));
        else Shape({MapAll(points, false)}, false);
    }
    void Polygons(const std::vector<std::vector<MetafilePoint>>& polygons) {
        std::vector<MetafileOp::Contour> contours;
        for (const auto& p : polygons)
            if (p.size() >= 2) contours.push_back(MapAll(p, true));
        if (contours.empty()) return;
        if (inPath_) path_.insert(path_.end(), contours.begin(), contours.end());
        else Shape(std::move(contours), true);
    }
    void Rectangle(double l, double t, double r, double b) { Polygons({{{l, t}, {r, t}, {r, b}, {l, b}}}); }
    void Ellipse(double l, double t, double r, double b) {
        std::vector<MetafilePoint> points;
        const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
        for (int i = 0; i < kEllipsePoints; ++i) {
            const double a = 2 * kPi * i / kEllipsePoints;
            points.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
        }
        Polygons({points});
    }
    void RoundRect(double l, double t, double r, double b, double w, double h) {
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        const double rx = std::min(std::abs(w) / 2, (r - l) / 2), ry = std::min(std::abs(h) / 2, (b - t) / 2);
        std::vector<MetafilePoint> points;
        const MetafilePoint centres[4] = {{r - rx, t + ry}, {l + rx, t + ry}, {l + rx, b - ry}, {r - rx, b - ry}};
        for (int corner = 0; corner < 4; ++corner)
            for (int i = 0; i <= kCurveSegments / 4; ++i) {
                const double a = kPi / 2 * (corner + double(i) / (kCurveSegments / 4));
                points.push_back({centres[corner].x + rx * std::cos(a), centres[corner].y - ry * std::sin(a)});
            }
        Polygons({points});
    }
    // Cubic Bezier curves: `points` holds three for each, after the start.
    static std::vector<MetafilePoint> Flatten(MetafilePoint start, const std::vector<MetafilePoint>& points) {
        std::vector<MetafilePoint> out;
        for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
            const MetafilePoint p0 = i == 0 ? start : points[i - 1], p1 = points[i], p2 = points[i + 1], p3 = points[i + 2];
            for (int s = 1; s <= kCurveSegments; ++s) {
                const double t = double(s) / kCurveSegments, u = 1 - t;
                const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
            }
        }
        return out;
    }
    void Bezier(const std::vector<MetafilePoint>& points) {
        if (points.size() < 4) return;
        std::vector<MetafilePoint> line{points[0]};
        const auto curve = Flatten(points[0], {points.begin() + 1, points.end()});
        line.insert(line.end(), curve.begin(), curve.end());
        Polyline(line);
    }
    void BezierTo(const std::vector<MetafilePoint>& points) { PolylineTo(Flatten(st.current, points)); }

    // Paths.
    void BeginPath() {
        path_.clear();
        inPath_ = true;
    }
    void EndPath() { inPath_ = false; }
    void AbortPath() {
        path_.clear();
        inPath_ = false;
    }
    void CloseFigure() {
        if (inPath_ && !path_.empty()) path_.back().closed = true;
    }
    void DrawPath(bool fill, bool stroke) {
        if (inPath_) return;  // only a finished path is drawn
        std::vector<MetafileOp::Contour> contours;
        contours.swap(path_);
        MetafileOp op = ShapeOp(std::move(contours));
        if (!fill) op.fill.reset();
        if (!stroke) op.penWidth.reset();
        if (fill)
            for (auto& c : op.contours) c.closed = true;
        Emit(std::move(op));
    }

    void Text(MetafilePoint at, std::u16string text) {
        if (text.empty()) return;
        MetafileOp op;
        op.kind = MetafileOp::kText;
        op.at = Map((st.align & kAlignUpdate) ? st.current : at);
        op.text = std::move(text);
        const Font& f = st.font;
        op.face = f.face;
        op.fontHeight = f.height * UnitY();
        op.bold = f.bold, op.italic = f.italic, op.underline = f.underline;
        op.rotation = f.rotation;
        op.textColour = st.textColour;
        if (st.opaque) op.textBackground = st.background;
        const uint32_t h = st.align & kAlignCenter, v = st.align & kAlignBaseline;
        op.hAlign = h == kAlignCenter ? MetafileOp::HAlign::kCenter
                    : h == kAlignRight ? MetafileOp::HAlign::kRight
                                       : MetafileOp::HAlign::kLeft;
        op.vAlign = v == kAlignBaseline ? MetafileOp::VAlign::kBaseline
                    : v == kAlignBottom ? MetafileOp::VAlign::kBottom
                                        : MetafileOp::VAlign::kTop;
        Emit(std::move(op));
    }

    void Picture(double x, double y, double w, double h, platform::PrintPicture picture) {
        pixels_ += int64_t(picture.width) * picture.height;
        if (pixels_ > kMaxMetafilePixels) return Fail("its bitmaps are too large");
        const MetafilePoint a = Map({x, y}), b = Map({x + w, y + h});
        MetafileOp op;
        op.kind = MetafileOp::kPicture;
        op.x = std::min(a.x, b.x), op.y = std::min(a.y, b.y);
        op.w = std::abs(b.x - a.x), op.h = std::abs(b.y - a.y);
        op.picture = std::make_shared<const platform::PrintPicture>(std::move(picture));
        Emit(std::move(op));
    }
    // A blit without a picture: the rectangle in the brush, black or white.
    void PatternBlit(uint32_t rop, double x, double y, double w, double h) {
        std::optional<uint32_t> colour;
        if (rop == 0x00F00021 && !st.brush.none) colour = st.brush.colour;  // PATCOPY
        if (rop == 0x00000042) colour = 0x000000;                          // BLACKNESS
        if (rop == 0x00FF0062) colour = 0xFFFFFF;                          // WHITENESS
        if (!colour) return;
        MetafileOp op;
        op.contours = {MapAll({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, true)};
        op.fill = *colour;
        Emit(std::move(op));
    }

    void Fail(const std::string& why) {
        if (error.empty()) error = why;
    }

    // The frame: the window of a WMF, else what the file says or what it draws.
    bool Finish(std::optional<std::array<double, 4>> frame) {
        if (!error.empty()) return false;
        if (wmf_ && st.windowSet) frame = std::array<double, 4>{0, 0, 1, 1};
        if (!frame) frame = Bounds();
        if (!frame || !((*frame)[2] > 0) || !((*frame)[3] > 0) || !std::isfinite((*frame)[2]) ||
            !std::isfinite((*frame)[3])) {
            Fail("the drawing has no size");
            return false;
        }
        drawing.left = (*frame)[0], drawing.top = (*frame)[1], drawing.width = (*frame)[2], drawing.height = (*frame)[3];
        return true;
    }

private:
    MetafilePoint Scale() const {
        if (wmf_) return {1 / st.windowExt.x, 1 / st.windowExt.y};
        switch (st.mapMode) {
            case 2: return {devPerMmX * 0.1, -devPerMmY * 0.1};                  // tenths of a millimetre
            case 3: return {devPerMmX * 0.01, -devPerMmY * 0.01};                // hundredths
            case 4: return {devPerMmX * 0.254, -devPerMmY * 0.254};              // hundredths of an inch
            case 5: return {devPerMmX * 0.0254, -devPerMmY * 0.0254};            // thousandths
            case 6: return {devPerMmX * 25.4 / 1440, -devPerMmY * 25.4 / 1440};  // twips
            case 7:
            case 8: {
                double sx = st.viewportExt.x / st.windowExt.x, sy = st.viewportExt.y / st.windowExt.y;
                if (st.mapMode == 7) {  // the same scale both ways
                    const double s = std::min(std::abs(sx), std::abs(sy));
                    sx = std::copysign(s, sx), sy = std::copysign(s, sy);
                }
                return {sx, sy};
            }
            default: return {1, 1};
        }
    }
    MetafileOp::Contour MapAll(const std::vector<MetafilePoint>& points, bool closed) const {
        MetafileOp::Contour c;
        c.closed = closed;
        c.points.reserve(points.size());
        for (const auto& p : points) c.points.push_back(Map(p));
        return c;
    }
    MetafileOp ShapeOp(std::vector<MetafileOp::Contour> contours) const {
        MetafileOp op;
        op.contours = std::move(contours);
        op.winding = st.winding;
        if (!st.pen.none) {
            op.penWidth = st.pen.cosmetic || st.pen.width <= 0 ? (wmf_ ? 0 : 1) : st.pen.width * UnitX();
            op.penColour = st.pen.colour;
        }
        if (!st.brush.none) op.fill = st.brush.colour;
        return op;
    }
    void Shape(std::vector<MetafileOp::Contour> contours, bool filled) {
        MetafileOp op = ShapeOp(std::move(contours));
        if (!filled) op.fill.reset();
        if (op.penWidth || op.fill) Emit(std::move(op));
    }
    void Emit(MetafileOp op) {
        if (!error.empty()) return;
        for (const auto& c : op.contours) points_ += c.points.size();
        if (points_ > kMaxMetafilePoints) return Fail("it draws too many points");
        if (drawing.ops.size() >= kMaxMetafileOps) return Fail("it draws too many things");
        drawing.ops.push_back(std::move(op));
    }
    std::optional<std::array<double, 4>> Bounds() const {
        double l = HUGE_VAL, t = HUGE_VAL, r = -HUGE_VAL, b = -HUGE_VAL;
        auto add = [&](double x, double y) { l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y); };
        for (const auto& op : drawing.ops) {
            for (const auto& c : op.contours)
                for (const auto& p : c.points) add(p.x, p.y);
            if (op.kind == MetafileOp::kText) add(op.at.x, op.at.y);
            if (op.kind == MetafileOp::kPicture) add(op.x, op.y), add(op.x + op.w, op.y + op.h);
        }
        if (!(l < r) || !(t < b)) return std::nullopt;
        return std::array<double, 4>{l, t, r - l, b - t};
    }

    bool wmf_;
    bool inPath_ = false;
    std::vector<MetafileOp::Contour> path_;
    std::size_t points_ = 0;
    int64_t pixels_ = 0;
};

// --- Device-independent bitmaps ---------------------------------------------

// The bitmap whose header is at `header` and whose bits are at `bits`
// (`bitsSize` bytes), cut to the source rectangle. Nullopt with `broken`
// set when the record is wrong, without it when the bitmap is of a kind
// not drawn (compressed, palette indices).
std::optional<platform::PrintPicture> ReadDib(View& r, std::size_t header, std::optional<std::size_t> bits,
                                              uint64_t bitsSize, int srcX, int srcY, int srcW, int srcH,
                                              bool paletteIndices, bool* broken) {
    *broken = false;
    const uint32_t headerSize = r.U32(header);
    if (r.bad || headerSize < 40 || !r.Has(header, headerSize)) {
        *broken = true;
        return std::nullopt;
    }
    const int32_t width = r.I32(header + 4), rawHeight = r.I32(header + 8);
    const uint16_t bitCount = r.U16(header + 14);
    const uint32_t compression = r.U32(header + 16), used = r.U32(header + 32);
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || width > 65535 || std::abs(rawHeight) > 65535 ||
        int64_t(width) * std::abs(rawHeight) > kMaxMetafilePixels) {
        *broken = true;
        return std::nullopt;
    }
    if (compression != 0 || paletteIndices) return std::nullopt;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return std::nullopt;
    const int height = std::abs(rawHeight);
    const uint32_t colours = bitCount <= 8 ? (used ? used : 1u << bitCount) : 0;
    if (colours > 256 || !r.Has(header + headerSize, uint64_t(colours) * 4)) {
        *broken = true;
        return std::nullopt;
    }
    std::vector<uint32_t> palette(colours);
    for (uint32_t i = 0; i < colours; ++i) palette[i] = r.U32(header + headerSize + 4 * i) & 0xFFFFFF;
    const std::size_t bitsAt = bits ? *bits : header + headerSize + colours * 4;
    if (!bits) bitsSize = r.Size() - std::min(r.Size(), bitsAt);
    const uint64_t stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
    if (stride * uint64_t(height) > bitsSize || !r.Has(bitsAt, stride * uint64_t(height))) {
        *broken = true;
        return std::nullopt;
    }
    // The source rectangle, counted from the top for a top-down bitmap and
    // from the bottom for the usual bottom-up one.
    const int x0 = std::clamp(srcX, 0, width), x1 = std::clamp(int64_t(srcX) + srcW, int64_t(0), int64_t(width));
    int y0 = std::clamp(srcY, 0, height), y1 = int(std::clamp(int64_t(srcY) + srcH, int64_t(0), int64_t(height)));
    if (rawHeight > 0) {
        const int top = height - y1;
        y1 = height - y0;
        y0 = top;
    }
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    platform::PrintPicture p{int(x1 - x0), y1 - y0, {}};
    p.pixels.reserve(std::size_t(p.width) * std::size_t(p.height));
    const uint8_t* data = r.At(bitsAt);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = data + stride * std::size_t(rawHeight > 0 ? height - 1 - y : y);
        for (int x = int(x0); x < x1; ++x) {
            uint32_t c = 0;
            switch (bitCount) {
                case 1: c = palette.size() > 1 ? palette[row[x / 8] >> (7 - x % 8) & 1] : 0; break;
                case 4: {
                    const uint32_t i = row[x / 2] >> (x % 2 ? 0 : 4) & 0xF;
                    c = i < palette.size() ? palette[i] : 0;
                    break;
                }
                case 8: c = row[x] < palette.size() ? palette[row[x]] : 0; break;
                case 16: {
                    const uint32_t v = row[2 * x] | row[2 * x + 1] << 8;  // 5-5-5
                    c = ((v >> 10 & 31) * 255 / 31) << 16 | ((v >> 5 & 31) * 255 / 31) << 8 | (v & 31) * 255 / 31;
                    break;
                }
                case 24: c = uint32_t(row[3 * x + 2]) << 16 | row[3 * x + 1] << 8 | row[3 * x]; break;
                case 32: c = uint32_t(row[4 * x + 2]) << 16 | row[4 * x + 1] << 8 | row[4 * x]; break;
            }
            p.pixels.push_back(c);
        }
    }
    return p;
}

// --- EMF --------------------------------------------------------------------

std::vector<MetafilePoint> Points(View& r, std::size_t at, uint64_t count, bool small) {
    std::vector<MetafilePoint> points;
    const std::size_t size = small ? 4 : 8;
    if (count > kMaxMetafilePoints) r.bad = true;
    if (!r.Need(at, count * size)) return points;
    points.reserve(count);
    for (uint64_t i = 0; i < count; ++i, at += size)
        points.push_back(small ? MetafilePoint{double(r.I16(at)), double(r.I16(at + 2))}
                               : MetafilePoint{double(r.I32(at)), double(r.I32(at + 4))});
    return points;
}

// The stock objects of GDI that a metafile may select.
std::optional<Object> StockObject(uint32_t index) {
    Object o;
    switch (index) {
        case 0: case 1: case 2: case 3: case 4: {  // white, light grey, grey, dark grey, black brushes
            static constexpr uint32_t kGreys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
            o.kind = Object::kBrush;
            o.brush.colour = kGreys[index];
            return o;
        }
        case 5: o.kind = Object::kBrush, o.brush.none = true; return o;
        case 6: o.kind = Object::kPen, o.pen.colour = 0xFFFFFF; return o;
        case 7: o.kind = Object::kPen; return o;
        case 8: o.kind = Object::kPen, o.pen.none = true; return o;
        case 10: case 11: case 12: case 13: case 14: case 16: case 17:
            o.kind = Object::kFont;
            o.font.face = index == 12 || index == 17 ? "Arial" : "Courier New";
            return o;
        default: return std::nullopt;
    }
}

Pen MakePen(uint32_t style, double width, uint32_t colour, bool geometric) {
    Pen p;
    p.none = (style & 0xF) == 5;  // PS_NULL
    p.cosmetic = !geometric && width <= 1;
    p.width = width;
    p.colour = Rgb(colour);
    return p;
}

Brush MakeBrush(uint32_t style, uint32_t colour) {
    Brush b;
    b.none = style != 0;  // only a solid brush fills; hollow, hatched and patterned ones leave the area as it is
    b.colour = Rgb(colour);
    return b;
}

std::u16string Latin1(View& r, std::size_t at, uint32_t count) {
    if (!r.Need(at, count)) return {};
    return DecodeLatin1(std::string_view(reinterpret_cast<const char*>(r.At(at)), count));
}

void EmfText(Player& p, View& r, bool wide) {
    const MetafilePoint at{double(r.I32(36)), double(r.I32(40))};
    const uint32_t count = r.U32(44), offset = r.U32(48);
    if (r.bad || count == 0) return;
    std::u16string text;
    if (wide) {
        if (!r.Need(offset, uint64_t(count) * 2)) return;
        for (uint32_t i = 0; i < count; ++i) text.push_back(char16_t(r.U16(offset + 2 * i)));
    } else {
        text = Latin1(r, offset, count);
    }
    p.Text(at, std::move(text));
}

void EmfBlit(Player& p, View& r, uint32_t type) {
    const bool stretchDib = type == 81;
    const double x = r.I32(24), y = r.I32(28);
    double w, h;
    uint32_t rop, usage, offBmi, cbBmi, offBits, cbBits;
    int sx, sy, sw, sh;
    if (stretchDib) {
        sx = r.I32(32), sy = r.I32(36), sw = r.I32(40), sh = r.I32(44);
        offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
        usage = r.U32(64), rop = r.U32(68);
        w = r.I32(72), h = r.I32(76);
    } else {
        w = r.I32(32), h = r.I32(36), rop = r.U32(40);
        sx = r.I32(44), sy = r.I32(48);
        usage = r.U32(80), offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
        sw = type == 77 ? r.I32(100) : int(w);
        sh = type == 77 ? r.I32(104) : int(h);
    }
    if (r.bad) return;
    if (cbBmi == 0) {
        if (!stretchDib) p.PatternBlit(rop, x, y, w, h);
        return;
    }
    if (!r.Need(offBmi, cbBmi) || !r.Need(offBits, cbBits)) return;
    bool broken = false;
    auto picture = ReadDib(r, offBmi, offBits, cbBits, sx, sy, sw, sh, usage == 1, &broken);
    if (broken) r.bad = true;
    if (picture) p.Picture(x, y, w, h, std::move(*picture));
}

void EmfRecord(Player& p, uint32_t type, View& r) {
    DeviceState& st = p.st;
    auto point = [&](std::size_t at) { return MetafilePoint{double(r.I32(at)), double(r.I32(at + 4))}; };
    switch (type) {
        case 2: case 3: case 4: case 5: case 6:           // POLYBEZIER, POLYGON, POLYLINE, POLYBEZIERTO, POLYLINETO
        case 85: case 86: case 87: case 88: case 89: {    // the same with 16-bit points
            const bool small = type >= 85;
            const uint32_t kind = small ? type - 83 : type;
            auto points = Points(r, 28, r.U32(24), small);
            if (r.bad) return;
            if (kind == 2) p.Bezier(points);
            else if (kind == 3) p.Polygons({points});
            else if (kind == 4) p.Polyline(points);
            else if (kind == 5) p.BezierTo(points);
            else p.PolylineTo(points);
            return;
        }
        case 7: case 8: case 90: case 91: {  // POLYPOLYLINE, POLYPOLYGON, and with 16-bit points
            const bool small = type >= 90, polygons = type == 8 || type == 91;
            const uint32_t n = r.U32(24), total = r.U32(28);
            if (!r.Need(32, uint64_t(n) * 4)) return;
            std::vector<std::vector<MetafilePoint>> shapes;
            const auto all = Points(r, 32 + std::size_t(n) * 4, total, small);
            uint64_t used = 0;
            for (uint32_t i = 0; i < n && !r.bad; ++i) {
                const uint32_t count = r.U32(32 + 4 * std::size_t(i));
                if (count > all.size() - used) {
                    r.bad = true;
                    return;
                }
                shapes.emplace_back(all.begin() + used, all.begin() + used + count);
                used += count;
            }
            if (r.bad || used != total) {
                r.bad = true;
                return;
            }
            if (polygons) p.Polygons(shapes);
            else
                for (const auto& s : shapes) p.Polyline(s);
            return;
        }
        case 9: { const auto e = point(8); p.SetWindowExt(e.x, e.y); return; }
        case 10: { const auto o = point(8); p.SetWindowOrg(o.x, o.y); return; }
        case 11: { const auto e = point(8); p.SetViewportExt(e.x, e.y); return; }
        case 12: st.viewportOrg = point(8); return;
        case 17: st.mapMode = int(r.U32(8)); return;
        case 18: st.opaque = r.U32(8) == 2; return;
        case 19: st.winding = r.U32(8) == 2; return;
        case 22: st.align = r.U32(8); return;
        case 24: st.textColour = Rgb(r.U32(8)); return;
        case 25: st.background = Rgb(r.U32(8)); return;
        case 27: p.MoveTo(point(8)); return;
        case 31: case 32: {  // SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX
            const int32_t xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
            if (r.bad || xd == 0 || yd == 0) return;
            MetafilePoint& e = type == 31 ? st.viewportExt : st.windowExt;
            if (type == 31) p.SetViewportExt(e.x * xn / xd, e.y * yn / yd);
            else p.SetWindowExt(e.x * xn / xd, e.y * yn / yd);
            return;
        }
        case 33: p.Save(); return;
        case 34: p.Restore(r.I32(8)); return;
        case 35: case 36: {  // SETWORLDTRANSFORM, MODIFYWORLDTRANSFORM
            Transform t{r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)};
            for (double v : {t.m11, t.m12, t.m21, t.m22, t.dx, t.dy})
                if (!std::isfinite(v) || std::abs(v) > 1e9) return;
            const uint32_t mode = type == 35 ? 4 : r.U32(32);
            if (r.bad) return;
            if (mode == 1) st.world = {};
            else if (mode == 2) st.world = t.Then(st.world);
            else if (mode == 3) st.world = st.world.Then(t);
            else if (mode == 4) st.world = t;
            return;
        }
        case 37: {  // SELECTOBJECT
            const uint32_t index = r.U32(8);
            if (index & 0x80000000u) {
                if (auto o = StockObject(index & 0x7FFFFFFF)) p.Select(*o);
            } else if (Object* o = p.Slot(index)) {
                p.Select(*o);
            }
            return;
        }
        case 38: {  // CREATEPEN
            Object* o = p.Slot(r.U32(8));
            const uint32_t style = r.U32(12), colour = r.U32(24);
            const int32_t width = r.I32(16);
            if (o && !r.bad) *o = {Object::kPen, MakePen(style, std::abs(double(width)), colour, false), {}, {}};
            return;
        }
        case 95: {  // EXTCREATEPEN
            Object* o = p.Slot(r.U32(8));
            const uint32_t style = r.U32(28), width = r.U32(32), brushStyle = r.U32(36), colour = r.U32(40);
            if (!o || r.bad) return;
            *o = {Object::kPen, MakePen(style, double(width), colour, (style & 0xF0000) != 0), {}, {}};
            if (brushStyle == 1) o->pen.none = true;  // a hollow brush draws nothing
            return;
        }
        case 39: {  // CREATEBRUSHINDIRECT
            Object* o = p.Slot(r.U32(8));
            const uint32_t style = r.U32(12), colour = r.U32(16);
            if (o && !r.bad) *o = {Object::kBrush, {}, MakeBrush(style, colour), {}};
            return;
        }
        case 93: case 94: {  // CREATEMONOBRUSH, CREATEDIBPATTERNBRUSHPT: patterns are not drawn
            if (Object* o = p.Slot(r.U32(8))) *o = {Object::kBrush, {}, MakeBrush(3, 0), {}};
            return;
        }
        case 49: case 99: case 122: {  // CREATEPALETTE, CREATECOLORSPACE(W): take their slot
            if (Object* o = p.Slot(r.U32(8))) *o = {Object::kOther, {}, {}, {}};
            return;
        }
        case 40: {  // DELETEOBJECT
            if (Object* o = p.Slot(r.U32(8))) *o = {};
            return;
        }
        case 82: {  // EXTCREATEFONTINDIRECTW
            Object* o = p.Slot(r.U32(8));
            Font f;
            const int32_t height = r.I32(12);
            f.height = height < 0 ? -double(height) : height * 0.87;  // a cell height holds the leading too
            f.rotation = r.I32(20) / 10;
            f.bold = r.I32(28) >= 600;
            f.italic = r.U8(32) != 0;
            f.underline = r.U8(33) != 0;
            if (!r.Need(40, 64)) return;
            std::u16string face;
            for (std::size_t i = 0; i < 32; ++i) {
                const char16_t c = char16_t(r.U16(40 + 2 * i));
                if (c == 0) break;
                face.push_back(c);
            }
            for (char16_t c : face) f.face += c < 0x80 ? char(c) : '?';
            if (o) *o = {Object::kFont, {}, {}, f};
            return;
        }
        case 42: case 43: case 44: {  // ELLIPSE, RECTANGLE, ROUNDRECT
            const double l = r.I32(8), t = r.I32(12), rt = r.I32(16), b = r.I32(20);
            if (type == 44) {
                const double w = r.I32(24), h = r.I32(28);
                if (!r.bad) p.RoundRect(l, t, rt, b, w, h);
            } else if (!r.bad) {
                type == 42 ? p.Ellipse(l, t, rt, b) : p.Rectangle(l, t, rt, b);
            }
            return;
        }
        case 54: p.LineTo(point(8)); return;
        case 59: p.BeginPath(); return;
        case 60: p.EndPath(); return;
        case 61: p.CloseFigure(); return;
        case 62: p.DrawPath(true, false); return;
        case 63: p.DrawPath(true, true); return;
        case 64: p.DrawPath(false, true); return;
        case 67: case 68: p.AbortPath(); return;  // SELECTCLIPPATH, ABORTPATH: the path is used up
        case 76: case 77: case 81: EmfBlit(p, r, type); return;
        case 83: EmfText(p, r, false); return;
        case 84: EmfText(p, r, true); return;
        default: return;  // not drawn
    }
}

std::optional<MetafileDrawing> ReadEmf(std::span<const uint8_t> bytes, std::string* error) {
    View file(bytes.data(), bytes.size());
    const uint32_t headerSize = file.U32(4);
    if (file.U32(0) != 1 || file.U32(40) != 0x464D4520 || headerSize < 88 || headerSize % 4 ||
        !file.Has(0, headerSize)) {
        *error = "not an enhanced metafile";
        return std::nullopt;
    }
    Player p(false);
    p.objects.resize(std::max<uint16_t>(1, file.U16(56)));
    const int32_t devW = file.I32(72), devH = file.I32(76), mmW = file.I32(80), mmH = file.I32(84);
    if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0) p.devPerMmX = double(devW) / mmW, p.devPerMmY = double(devH) / mmH;
    // The frame is kept in hundredths of a millimetre; the bounds in device units.
    std::optional<std::array<double, 4>> frame;
    const double fl = file.I32(24), ft = file.I32(28), fr = file.I32(32), fb = file.I32(36);
    const double bl = file.I32(8), bt = file.I32(12), br = file.I32(16), bb = file.I32(20);
    if (fr > fl && fb > ft)
        frame = std::array<double, 4>{fl / 100 * p.devPerMmX, ft / 100 * p.devPerMmY, (fr - fl) / 100 * p.devPerMmX,
                                      (fb - ft) / 100 * p.devPerMmY};
    else if (br >= bl && bb >= bt)
        frame = std::array<double, 4>{bl, bt, br - bl + 1, bb - bt + 1};
    std::size_t at = 0, index = 0;
    bool ended = false;
    while (at < bytes.size() && !ended) {
        const uint32_t type = file.U32(at), size = file.U32(at + 4);
        if (file.bad || size < 8 || size % 4 || size > bytes.size() - at) {
            *error = "record " + std::to_string(index) + " has a wrong length";
            return std::nullopt;
        }
        View r(bytes.data() + at, size);
        if (type == 14) ended = true;  // EOF
        else if (index > 0) EmfRecord(p, type, r);
        if (r.bad) {
            *error = "record " + std::to_string(index) + " is broken";
            return std::nullopt;
        }
        if (!p.error.empty()) break;
        at += size;
        ++index;
    }
    if (!p.Finish(frame)) {
        *error = p.error;
        return std::nullopt;
    }
    return std::move(p.drawing);
}

// --- WMF --------------------------------------------------------------------

void WmfCreate(Player& p, const Object& o) {
    for (auto& slot : p.objects)
        if (slot.kind == Object::kEmpty) {
            slot = o;
            return;
        }
}

void WmfRecord(Player& p, uint16_t function, View& r) {
    DeviceState& st = p.st;
    // The parameters, 16-bit words after the size and the function.
    auto w = [&](std::size_t i) { return double(r.I16(6 + 2 * i)); };
    auto uw = [&](std::size_t i) { return r.U16(6 + 2 * i); };
    auto colour = [&](std::size_t i) { return Rgb(r.U32(6 + 2 * i)); };
    auto points = [&](std::size_t i, uint64_t count) {
        std::vector<MetafilePoint> out;
        if (!r.Need(6 + 2 * i, count * 4)) return out;
        for (uint64_t k = 0; k < count; ++k) out.push_back({w(i + 2 * k), w(i + 2 * k + 1)});
        return out;
    };
    // A device-independent bitmap after `words` words of parameters; the
    // destination's x, y, width and height are words dx, dy, dw, dh, the
    // source's likewise.
    auto dib = [&](std::size_t words, std::size_t dx, std::size_t dy, std::size_t dw, std::size_t dh, std::size_t sx,
                   std::size_t sy, std::size_t sw, std::size_t sh, bool indices) {
        bool broken = false;
        auto picture = ReadDib(r, 6 + 2 * words, std::nullopt, 0, int(w(sx)), int(w(sy)), int(w(sw)), int(w(sh)),
                               indices, &broken);
        if (broken) r.bad = true;
        if (picture && !r.bad) p.Picture(w(dx), w(dy), w(dw), w(dh), std::move(*picture));
    };
    switch (function) {
        case 0x0201: st.background = colour(0); return;
        case 0x0102: st.opaque = uw(0) == 2; return;
        case 0x0106: st.winding = uw(0) == 2; return;
        case 0x0209: st.textColour = colour(0); return;
        case 0x012E: st.align = uw(0); return;
        case 0x020B: p.SetWindowOrg(w(1), w(0)); return;
        case 0x020C: p.SetWindowExt(w(1), w(0)); return;
        case 0x020F: p.SetWindowOrg(st.windowOrg.x + w(1), st.windowOrg.y + w(0)); return;
        case 0x0410: {  // SCALEWINDOWEXT
            const double yd = w(0), yn = w(1), xd = w(2), xn = w(3);
            if (!r.bad && xd != 0 && yd != 0) p.SetWindowExt(st.windowExt.x * xn / xd, st.windowExt.y * yn / yd);
            return;
        }
        case 0x0214: p.MoveTo({w(1), w(0)}); return;
        case 0x0213: p.LineTo({w(1), w(0)}); return;
        case 0x041B: p.Rectangle(w(3), w(2), w(1), w(0)); return;
        case 0x0418: p.Ellipse(w(3), w(2), w(1), w(0)); return;
        case 0x061C: p.RoundRect(w(5), w(4), w(3), w(2), w(1), w(0)); return;
        case 0x0324: case 0x0325: {  // POLYGON, POLYLINE
            const auto pts = points(1, uw(0));
            if (r.bad) return;
            function == 0x0324 ? p.Polygons({pts}) : p.Polyline(pts);
            return;
        }
        case 0x0538: {  // POLYPOLYGON
            const uint16_t n = uw(0);
            std::size_t at = 1 + n;
            std::vector<std::vector<MetafilePoint>> shapes;
            for (uint16_t i = 0; i < n && !r.bad; ++i) {
                shapes.push_back(points(at, uw(1 + i)));
                at += 2 * std::size_t(uw(1 + i));
            }
            if (!r.bad) p.Polygons(shapes);
            return;
        }
        case 0x0521: {  // TEXTOUT
            const uint16_t count = uw(0);
            std::u16string text = Latin1(r, 8, count);
            const std::size_t after = 1 + (count + 1) / 2;
            const MetafilePoint at{w(after + 1), w(after)};
            if (!r.bad) p.Text(at, std::move(text));
            return;
        }
        case 0x0A32: {  // EXTTEXTOUT
            const MetafilePoint at{w(1), w(0)};
            const uint16_t count = uw(2), options = uw(3);
            const std::size_t text = 6 + 8 + ((options & 6) ? 8 : 0);
            std::u16string s = Latin1(r, text, count);
            if (!r.bad) p.Text(at, std::move(s));
            return;
        }
        case 0x02FA: {  // CREATEPENINDIRECT
            Object o{Object::kPen, MakePen(uw(0), std::abs(w(1)), r.U32(12), false), {}, {}};
            if (!r.bad) WmfCreate(p, o);
            return;
        }
        case 0x02FC: {  // CREATEBRUSHINDIRECT
            Object o{Object::kBrush, {}, MakeBrush(uw(0), r.U32(8)), {}};
            if (!r.bad) WmfCreate(p, o);
            return;
        }
        case 0x02FB: {  // CREATEFONTINDIRECT
            Font f;
            const double height = w(0);
            f.height = height < 0 ? -height : height * 0.87;
            f.rotation = int(w(2)) / 10;
            f.bold = w(4) >= 600;
            f.italic = r.U8(16) != 0;
            f.underline = r.U8(17) != 0;
            for (std::size_t i = 24; i < r.Size() && i < 24 + 32; ++i) {
                const uint8_t c = r.U8(i);
                if (c == 0) break;
                f.face += c < 0x80 ? char(c) : '?';
            }
            if (!r.bad) WmfCreate(p, {Object::kFont, {}, {}, f});
            return;
        }
        case 0x00F7: case 0x01F9: case 0x0142: case 0x06FF:  // palette, pattern brushes, region: take a slot
            WmfCreate(p, {function == 0x00F7 || function == 0x06FF ? Object::kOther : Object::kBrush, {},
                          MakeBrush(3, 0), {}});
            return;
        case 0x012D: {
            if (Object* o = p.Slot(uw(0))) p.Select(*o);
            return;
        }
        case 0x01F0: {
            if (Object* o = p.Slot(uw(0))) *o = {};
            return;
        }
        case 0x001E: p.Save(); return;
        case 0x0127: p.Restore(int(w(0))); return;
        case 0x061D:  // PATBLT
            p.PatternBlit(r.U32(6), w(5), w(4), w(3), w(2));
            return;
        case 0x0F43:  // STRETCHDIB
            dib(11, 10, 9, 8, 7, 6, 5, 4, 3, uw(2) == 1);
            return;
        case 0x0B41:  // DIBSTRETCHBLT
            if (r.Size() == 2 * 14u) p.PatternBlit(r.U32(6), w(9), w(8), w(7), w(6));  // no bitmap
            else dib(10, 9, 8, 7, 6, 5, 4, 3, 2, false);
            return;
        case 0x0940:  // DIBBITBLT: the source as large as the destination
            if (r.Size() == 2 * 12u) p.PatternBlit(r.U32(6), w(8), w(7), w(6), w(5));  // no bitmap
            else dib(8, 7, 6, 5, 4, 3, 2, 5, 4, false);
            return;
        default: return;  // not drawn
    }
}

std::optional<MetafileDrawing> ReadWmf(std::span<const uint8_t> bytes, std::string* error) {
    View file(bytes.data(), bytes.size());
    Player p(true);
    std::size_t at = 0;
    if (file.U32(0) == 0x9AC6CDD7) {  // the placeable header: the picture's box
        const double l = file.I16(6), t = file.I16(8), r = file.I16(10), b = file.I16(12);
        p.SetWindowOrg(l, t);
        p.SetWindowExt(r - l, b - t);
        at = 22;
    }
    const uint16_t kind = file.U16(at), headerWords = file.U16(at + 2), objects = file.U16(at + 10);
    if (file.bad || (kind != 1 && kind != 2) || headerWords != 9 || !file.Has(at, 18)) {
        *error = "not a Windows metafile";
        return std::nullopt;
    }
    p.objects.resize(objects);
    at += 18;
    std::size_t index = 0;
    while (at < bytes.size()) {
        const uint64_t size = uint64_t(file.U32(at)) * 2;
        const uint16_t function = file.U16(at + 4);
        if (file.bad || size < 6 || size > bytes.size() - at) {
            *error = "record " + std::to_string(index) + " has a wrong length";
            return std::nullopt;
        }
        if (function == 0) break;  // EOF
        View r(bytes.data() + at, std::size_t(size));
        WmfRecord(p, function, r);
        if (r.bad) {
            *error = "record " + std::to_string(index) + " is broken";
            return std::nullopt;
        }
        if (!p.error.empty()) break;
        at += std::size_t(size);
        ++index;
    }
    if (!p.Finish(std::nullopt)) {
        *error = p.error;
        return std::nullopt;
    }
    return std::move(p.drawing);
}

int Dots(double v) { return std::isfinite(v) ? int(std::lround(std::clamp(v, -1e7, 1e7))) : 0; }

}  // namespace

std::optional<MetafileDrawing> ReadMetafile(std::span<const uint8_t> bytes, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    if (bytes.size() >= 44 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 &&
        bytes[40] == ' ' && bytes[41] == 'E' && bytes[42] == 'M' && bytes[43] == 'F')
        return ReadEmf(bytes, error);
    return ReadWmf(bytes, error);
}

void PlayMetafile(platform::PrintCanvas& canvas, const MetafileDrawing& d, int x, int y, int w, int h) {
    if (!(d.width > 0) || !(d.height > 0) || w <= 0 || h <= 0) return;
    const double sx = w / d.width, sy = h / d.height;
    auto at = [&](const MetafilePoint& p) {
        return platform::PrintPoint{Dots(x + (p.x - d.left) * sx), Dots(y + (p.y - d.top) * sy)};
    };
    const int dpiY = std::max(1, canvas.Metrics().dpiY);
    for (const MetafileOp& op : d.ops) {
        switch (op.kind) {
            case MetafileOp::kPath: {
                const int pen = op.penWidth ? std::max(1, Dots(*op.penWidth * (sx + sy) / 2)) : 0;
                // Filled areas first, with their outline when every contour is closed;
                // the lines that are not part of an area after.
                bool allClosed = true;
                for (const auto& c : op.contours) allClosed = allClosed && c.closed;
                enum Which { kAll, kClosed, kOpen };
                auto draw = [&](Which which, std::optional<uint32_t> fill, int width) {
                    platform::PrintPath path;
                    for (const auto& c : op.contours) {
                        if ((which == kClosed && !c.closed) || (which == kOpen && c.closed)) continue;
                        std::vector<platform::PrintPoint> points;
                        points.reserve(c.points.size());
                        for (const auto& p : c.points) points.push_back(at(p));
                        path.contours.push_back(std::move(points));
                    }
                    if (path.contours.empty()) return;
                    path.closed = which != kOpen;
                    path.winding = op.winding;
                    path.pen = width;
                    path.penColour = op.penColour;
                    path.fill = fill;
                    canvas.DrawPath(path);
                };
                if (op.fill) draw(kAll, op.fill, allClosed ? pen : 0);
                if (pen > 0 && !(op.fill && allClosed)) {
                    draw(kClosed, std::nullopt, pen);
                    draw(kOpen, std::nullopt, pen);
                }
                break;
            }
            case MetafileOp::kText: {
                platform::PrintFont font;
                font.family = op.face.empty() ? "Arial" : op.face;
                font.heightDots = op.fontHeight > 0 ? std::max(1, Dots(op.fontHeight * sy)) : dpiY / 6;
                font.widthDots = 0;
                font.bold = op.bold, font.italic = op.italic, font.underline = op.underline;
                font.rotation = op.rotation;
                font.colour = op.textColour;
                font.background = op.textBackground.value_or(0xFFFFFF);
                canvas.SetFont(font);
                // From the reference point to the cell's top left, turned with the text.
                const double width = canvas.TextWidth(op.text);
                const double dx = op.hAlign == MetafileOp::HAlign::kCenter ? -width / 2
                                  : op.hAlign == MetafileOp::HAlign::kRight ? -width
                                                                            : 0;
                const double dy = op.vAlign == MetafileOp::VAlign::kBaseline ? -canvas.Ascent()
                                  : op.vAlign == MetafileOp::VAlign::kBottom ? -font.heightDots
                                                                             : 0;
                const double a = op.rotation * kPi / 180;
                const platform::PrintPoint p = at(op.at);
                canvas.DrawText(p.x + Dots(dx * std::cos(a) + dy * std::sin(a)),
                                p.y + Dots(dy * std::cos(a) - dx * std::sin(a)), op.text);
                break;
            }
            case MetafileOp::kPicture: {
                const platform::PrintPoint a = at({op.x, op.y}), b = at({op.x + op.w, op.y + op.h});
                if (op.picture && b.x > a.x && b.y > a.y) canvas.DrawPicture(a.x, a.y, b.x - a.x, b.y - a.y, *op.picture);
                break;
            }
        }
    }
}

}  // namespace qw::print
