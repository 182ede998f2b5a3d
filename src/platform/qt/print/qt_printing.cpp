#include "platform/qt/print/qt_printing.h"

#include "platform/qt/print/qt_print_preview.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>

namespace qw::platform {
namespace {

class QtPrintCanvas final : public PrintCanvas {
public:
    explicit QtPrintCanvas(std::unique_ptr<QPrinter> printer) : owned_(std::move(printer)), printer_(owned_.get()) {}
    // Over a painter already drawing on `printer` (the preview's).
    QtPrintCanvas(QPrinter* printer, QPainter* painter) : printer_(printer), borrowed_(painter) {}
    ~QtPrintCanvas() override {
        if (!borrowed_ && P().isActive()) {
            printer_->abort();
            P().end();
        }
    }

    PageMetrics Metrics() const override {
        if (!printer_) return {};
        PageMetrics m;
        m.dpiX = m.dpiY = printer_->resolution();
        QRectF paper = printer_->paperRect(QPrinter::DevicePixel);
        QRectF page = printer_->pageRect(QPrinter::DevicePixel);
        m.paperWidth = int(paper.width());
        m.paperHeight = int(paper.height());
        m.printableWidth = int(page.width());
        m.printableHeight = int(page.height());
        m.offsetLeft = int(page.left() - paper.left());
        m.offsetTop = int(page.top() - paper.top());
        m.paperSource = BinCode(printer_->paperSource());
        return m;
    }

    bool SetLandscape(bool landscape) override {
        if (P().isActive()) return false;
        return printer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }

    bool SetPaperLength(double inches, double widthInches) override {
        if (P().isActive() || inches <= 0 || widthInches < 0) return false;
        QSizeF paper = printer_->pageLayout().fullRect(QPageLayout::Inch).size();
        if (printer_->pageLayout().orientation() == QPageLayout::Landscape) paper.transpose();
        return printer_->setPageSize(QPageSize(QSizeF(widthInches > 0 ? widthInches : paper.width(), inches),
                                               QPageSize::Inch, QString(), QPageSize::ExactMatch));
    }

    bool StartPage() override {
        if (!P().isActive()) {
            if (!P().begin(printer_)) return false;
            ApplyFont();
            return true;
        }
        return printer_->newPage();
    }

    // The font is measured at once, so that text can be fitted before the
    // first page begins.
    void SetFont(const PrintFont& font) override {
        font_ = font;
        ApplyFont();
    }

    void DrawText(int x, int y, std::u16string_view text) override {
        if (!P().isActive()) return;
        QString s = QString::fromUtf16(text.data(), qsizetype(text.size()));
        if (font_.rotation % 360 == 0) {
            if (font_.background != 0xFFFFFF)
                P().fillRect(QRectF(x, y, Width(s), metrics_.height()), Colour(font_.background));
            P().drawText(QPointF(x, y + ascent_), s);
            return;
        }
        // Turned text pivots on the top left of its first cell.
        P().save();
        P().translate(x, y);
        P().rotate(-font_.rotation);
        if (font_.background != 0xFFFFFF)
            P().fillRect(QRectF(0, 0, Width(s), metrics_.height()), Colour(font_.background));
        P().drawText(QPointF(0, ascent_), s);
        P().restore();
    }

    int TextWidth(std::u16string_view text) override {
        return int(std::lround(Width(QString::fromUtf16(text.data(), qsizetype(text.size())))));
    }
    int Ascent() override { return int(std::lround(ascent_)); }
    bool Covers(char16_t ch) override { return metrics_.inFont(QChar(ch)); }
    std::string FaceUsed() override { return QFontInfo(P().isActive() ? P().font() : QFont()).family().toStdString(); }

    void FillRect(int x, int y, int w, int h, uint32_t colour) override {
        if (P().isActive() && w > 0 && h > 0) P().fillRect(QRect(x, y, w, h), Colour(colour));
    }
    void FrameRect(int x, int y, int w, int h, int pen, uint32_t colour) override {
        if (!P().isActive() || w <= 0 || h <= 0) return;
        pen = std::clamp(pen, 1, std::min(w, h));
        FillRect(x, y, w, pen, colour);
        FillRect(x, y + h - pen, w, pen, colour);
        FillRect(x, y + pen, pen, h - 2 * pen, colour);
        FillRect(x + w - pen, y + pen, pen, h - 2 * pen, colour);
    }
    void DrawPath(const PrintPath& path) override {
        if (!P().isActive() || path.contours.empty()) return;
        QPainterPath shape;
        shape.setFillRule(path.winding ? Qt::WindingFill : Qt::OddEvenFill);
        for (const auto& contour : path.contours) {
            if (contour.empty()) continue;
            shape.moveTo(contour[0].x, contour[0].y);
            for (std::size_t i = 1; i < contour.size(); ++i) shape.lineTo(contour[i].x, contour[i].y);
            if (path.closed) shape.closeSubpath();
        }
        P().save();
        if (path.fill && path.closed) P().fillPath(shape, Colour(*path.fill));
        if (path.pen > 0) {
            QPen pen(Colour(path.penColour), path.pen, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            P().strokePath(shape, pen);
        }
        P().restore();
    }
    void DrawPicture(int x, int y, int w, int h, const PrintPicture& p) override {
        if (!P().isActive() || !p.Valid() || w <= 0 || h <= 0) return;
        QImage image(reinterpret_cast<const uchar*>(p.pixels.data()), p.width, p.height, p.width * 4,
                     QImage::Format_RGB32);
        P().drawImage(QRect(x, y, w, h), image);
    }

    bool EndPage() override { return true; }

    bool Finish(std::string* error) override {
        if (!P().isActive()) return true;  // nothing was printed
        if (!P().end()) {
            if (error) *error = "The printer did not take the document";
            return false;
        }
        return true;
    }

    void Abort() override {
        if (!borrowed_ && P().isActive()) {
            printer_->abort();
            P().end();
        }
    }

private:
    // The cell is heightDots high; the advance is made exactly widthDots so
    // that columns line up whatever the face's own width.
    // A font without a width (a proportional face the markup asked for) keeps
    // its own advances.
    void ApplyFont() {
        QStringList families{QString::fromStdString(font_.family)};
        for (const auto& f : font_.fallbacks) families << QString::fromStdString(f);
        QFont f;
        f.setFamilies(families);
        if (font_.widthDots > 0) {
            f.setStyleHint(QFont::TypeWriter);
            f.setFixedPitch(true);
        }
        f.setBold(font_.bold);
        f.setItalic(font_.italic);
        f.setUnderline(font_.underline);
        f.setPixelSize(std::max(1, font_.heightDots));
        if (font_.widthDots > 0) {
            QFontMetricsF metrics(f, printer_);
            qreal advance = metrics.horizontalAdvance(QChar('M'));
            if (advance > 0) f.setLetterSpacing(QFont::AbsoluteSpacing, font_.widthDots - advance);
        }
        metrics_ = QFontMetricsF(f, printer_);
        ascent_ = metrics_.ascent();
        if (!P().isActive()) return;
        P().setFont(f);
        P().setPen(Colour(font_.colour));
        P().setBackgroundMode(Qt::TransparentMode);
    }

    // Qt's paper sources as the bin codes of the print markup.
    static int BinCode(QPrinter::PaperSource source) {
        switch (source) {
            case QPrinter::Cassette: return 14;
            case QPrinter::FormSource: return 15;
            case QPrinter::CustomSource: return 0;
            default: return source <= QPrinter::LargeCapacity ? int(source) + 1 : 0;
        }
    }

    static QColor Colour(uint32_t rgb) { return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }
    qreal Width(const QString& s) const { return metrics_.horizontalAdvance(s); }

    QPainter& P() { return borrowed_ ? *borrowed_ : painter_; }

    std::unique_ptr<QPrinter> owned_;
    QPrinter* printer_ = nullptr;
    QPainter* borrowed_ = nullptr;
    QPainter painter_;
    PrintFont font_;
    QFontMetricsF metrics_{QFont()};
    qreal ascent_ = 0;
};

// The paper size codes of the markup (1 to 15).
QPageSize::PageSizeId PaperId(int code) {
    static constexpr QPageSize::PageSizeId kIds[] = {
        QPageSize::Letter, QPageSize::Letter, QPageSize::Tabloid, QPageSize::Ledger, QPageSize::Legal,
        QPageSize::Statement, QPageSize::Executive, QPageSize::A3, QPageSize::A4, QPageSize::A4,
        QPageSize::A5, QPageSize::JisB4, QPageSize::JisB5, QPageSize::Folio, QPageSize::Quarto};
    return code >= 1 && code <= 15 ? kIds[code - 1] : QPageSize::Letter;
}

class QtPrinting final : public DesktopPrinting {
public:
    std::unique_ptr<PrintCanvas> Open(const DesktopJobRequest& request, std::string* error) override {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            if (error) *error = "Printing needs the desktop";
            return nullptr;
        }
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!request.outputFile.empty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(request.outputFile));
        } else {
            QString name = request.printer.empty() ? QPrinterInfo::defaultPrinterName()
                                                : QString::fromStdString(request.printer);
            if (name.isEmpty()) {
                if (error)
                    *error = QPrinterInfo::availablePrinterNames().isEmpty() ? "No printers are defined on the system"
                                                                             : "No default printer is assigned";
                return nullptr;
            }
            if (QPrinterInfo::printerInfo(name).isNull()) {
                if (error) *error = "No printer named " + name.toStdString();
                return nullptr;
            }
            printer->setOutputFormat(QPrinter::NativeFormat);
            printer->setPrinterName(name);
        }
        printer->setDocName(QString::fromStdString(request.document));
        if (request.paperWidthTenthMm > 0 && request.paperLengthTenthMm > 0) {
            printer->setPageSize(QPageSize(QSizeF(request.paperWidthTenthMm / 10.0, request.paperLengthTenthMm / 10.0),
                                           QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        } else if (request.paperSize > 0) {
            printer->setPageSize(QPageSize(PaperId(request.paperSize)));
        }
        using Duplex = DesktopJobRequest::Duplex;
        if (request.duplex == Duplex::kOff) printer->setDuplex(QPrinter::DuplexNone);
        if (request.duplex == Duplex::kLongEdge) printer->setDuplex(QPrinter::DuplexLongSide);
        if (request.duplex == Duplex::kShortEdge) printer->setDuplex(QPrinter::DuplexShortSide);
        printer->setPageOrientation(request.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        if (!printer->isValid()) {
            if (error) *error = "The printer is not available";
            return nullptr;
        }
        return std::make_unique<QtPrintCanvas>(std::move(printer));
    }

    bool Preview(PrintPreviewModel& model) override { return RunPrintPreview(model); }

    bool DecodePicture(const std::vector<uint8_t>& bytes, PrintPicture& out, std::string& error) override {
        QImageReader::setAllocationLimit(256);  // megabytes; the sizes were checked before
        QImage image;
        if (!image.loadFromData(bytes.data(), int(bytes.size()))) {
            error = "the picture cannot be read";
            return false;
        }
        image = image.convertToFormat(QImage::Format_RGB32);
        out = PrintPicture{image.width(), image.height(), std::vector<uint32_t>(size_t(image.width()) * size_t(image.height()))};
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) out.pixels[size_t(y) * size_t(image.width()) + size_t(x)] = row[x] & 0xFFFFFF;
        }
        return true;
    }

    std::string DefaultPrinter() override { return QPrinterInfo::defaultPrinterName().toStdString(); }

    std::vector<std::string> Printers() override {
        std::vector<std::string> names;
        for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
        return names;
    }
};

}  // namespace

std::unique_ptr<PrintCanvas> BorrowedCanvas(QPrinter& printer, QPainter& painter) {
    return std::make_unique<QtPrintCanvas>(&printer, &painter);
}

DesktopPrinting& QtDesktopPrinting() {
    static QtPrinting printing;
    return printing;
}

}  // namespace qw::platform
