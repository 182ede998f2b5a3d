#include "platform/qt/qt_canvas.h"

#include <QGlyphRun>
#include <QFontMetrics>
#include <QImage>
#include <QTransform>
#include <QTextOption>

#include "display/line_glyphs.h"

namespace qw::platform::qt {

QColor ToQColor(display::Rgb c) { return QColor((c >> 16) & 255, (c >> 8) & 255, c & 255); }

QtCanvas::QtCanvas(QPainter& painter, const std::vector<QRawFont>& fonts, int ascent,
                   const QFont& screenFont)
    : painter_(painter), fonts_(fonts), ascent_(ascent), screenFont_(screenFont) {}

void QtCanvas::DrawBidiRow(int x, int top, int width, const std::u16string& text,
                           display::Rgb colour, bool rightToLeft) {
    QTextOption opt(rightToLeft ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute);
    opt.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    opt.setWrapMode(QTextOption::NoWrap);
    painter_.setFont(screenFont_);
    painter_.setPen(ToQColor(colour));
    const QFontMetrics fm(screenFont_);
    painter_.drawText(QRectF(x, top, width, fm.height()), QString::fromStdU16String(text), opt);
}

void QtCanvas::SetClip(const display::Rect& clip) {
    painter_.setClipRect(QRect(clip.x, clip.y, clip.w, clip.h));
}

void QtCanvas::FillRect(const display::Rect& r, display::Rgb colour) {
    if (r.Empty()) return;
    painter_.fillRect(QRect(r.x, r.y, r.w, r.h), ToQColor(colour));
}

void QtCanvas::InvertRect(const display::Rect& r) {
    if (r.Empty()) return;
    const auto mode = painter_.compositionMode();
    painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_.fillRect(QRect(r.x, r.y, r.w, r.h), Qt::white);
    painter_.setCompositionMode(mode);
}

void QtCanvas::DrawText(int x, int top, const uint16_t* text, const int* advances, int count,
                        display::Rgb colour, int font, bool italic) {
    if (count <= 0) return;
    if (font < 0 || font >= int(fonts_.size())) font = 0;
    if (fonts_.empty()) return;
    const QRawFont& raw = fonts_[size_t(font)];
    if (!raw.isValid()) return;
    QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(text), count);
    // One glyph a character: a surrogate pair gives one.
    glyphs_ = raw.glyphIndexesForString(s);
    positions_.resize(glyphs_.size());
    int pos = x;
    int n = 0;
    for (int i = 0, g = 0; i < count && g < int(glyphs_.size()); ++i, ++g) {
        const bool pair = QChar::isHighSurrogate(text[i]) && i + 1 < count && QChar::isLowSurrogate(text[i + 1]);
        if (text[i] != 32) {
            glyphs_[n] = glyphs_[g];
            positions_[n] = QPointF(pos, top + ascent_);
            ++n;
        }
        pos += advances[i];
        if (pair) pos += advances[++i];
    }
    if (n == 0) return;
    glyphs_.resize(n);
    positions_.resize(n);
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs_);
    run.setPositions(positions_);
    painter_.setPen(ToQColor(colour));
    if (!italic) {
        painter_.drawGlyphRun(QPointF(0, 0), run);
        return;
    }
    // Slanted about the baseline, as fonts without an italic face are shown.
    const qreal baseline = top + ascent_;
    painter_.save();
    painter_.setTransform(QTransform().translate(0, baseline).shear(-0.2, 0).translate(0, -baseline), true);
    painter_.drawGlyphRun(QPointF(0, 0), run);
    painter_.restore();
}

void QtCanvas::DrawMonoBitmap(const display::Rect& dst, const display::MonoBitmap& bitmap,
                              display::Rgb ink, display::Rgb paper, bool paperTransparent) {
    display::MonoBitmap s = display::StretchBitmap(bitmap, dst.w, dst.h);
    if (!s.Valid()) return;
    QImage img(dst.w, dst.h, QImage::Format_ARGB32);
    const QRgb inkRgb = 0xFF000000u | ink, paperRgb = paperTransparent ? 0u : (0xFF000000u | paper);
    for (int y = 0; y < dst.h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < dst.w; ++x) line[x] = s.Ink(x, y) ? inkRgb : paperRgb;
    }
    painter_.drawImage(dst.x, dst.y, img);
}

void QtCanvas::DrawPicture(const display::Rect& dst, const display::Rect& src,
                           const display::Picture& picture) {
    if (dst.Empty() || src.Empty() || !picture.Valid()) return;
    // The picture's pixels are 0xRRGGBB, which is QImage's RGB32 layout.
    QImage img(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
               picture.width * 4, QImage::Format_RGB32);
    painter_.drawImage(QRect(dst.x, dst.y, dst.w, dst.h), img, QRect(src.x, src.y, src.w, src.h));
}

}  // namespace qw::platform::qt
