#pragma once
#include <QFont>
#include <QPainter>
#include <QRawFont>
#include <vector>

#include "display/canvas.h"

namespace qw::platform::qt {

// The display canvas on a QPainter. Text is placed glyph by glyph at the
// positions of the advance table, so every glyph stays on the cell grid.
class QtCanvas final : public display::Canvas {
public:
    // fonts[0] is the screen font, fonts[k] the k-th alternative.
    QtCanvas(QPainter& painter, const std::vector<QRawFont>& fonts, int ascent,
             const QFont& screenFont = QFont());

    void SetClip(const display::Rect& clip) override;
    void FillRect(const display::Rect& r, display::Rgb colour) override;
    void InvertRect(const display::Rect& r) override;
    void DrawText(int x, int top, const uint16_t* text, const int* advances, int count,
                  display::Rgb colour, int font, bool italic) override;
    void DrawMonoBitmap(const display::Rect& dst, const display::MonoBitmap& bitmap,
                        display::Rgb ink, display::Rgb paper, bool paperTransparent) override;
    void DrawPicture(const display::Rect& dst, const display::Rect& src,
                     const display::Picture& picture) override;
    void DrawBidiRow(int x, int top, int width, const std::u16string& text, display::Rgb colour,
                     bool rightToLeft) override;

private:
    QPainter& painter_;
    const std::vector<QRawFont>& fonts_;
    int ascent_;
    QFont screenFont_;
    QVector<quint32> glyphs_;
    QVector<QPointF> positions_;
};

QColor ToQColor(display::Rgb c);

}  // namespace qw::platform::qt
