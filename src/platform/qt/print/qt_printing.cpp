#include "platform/qt/print/qt_printing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace qw::platform {
namespace {

class QtCanvas final : public PrintCanvas {
public:
    explicit QtCanvas(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}
    ~QtCanvas() override {
        if (painter_.isActive()) {
            printer_->abort();
            painter_.end();
        }
    }

    PageMetrics Metrics() const override {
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
        return m;
    }

    bool SetLandscape(bool landscape) override {
        if (painter_.isActive()) return false;
        return printer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }

    bool SetPaperLength(double inches) override {
        if (painter_.isActive() || inches <= 0) return false;
        QSizeF paper = printer_->pageLayout().fullRect(QPageLayout::Inch).size();
        if (printer_->pageLayout().orientation() == QPageLayout::Landscape) paper.transpose();
        return printer_->setPageSize(QPageSize(QSizeF(paper.width(), inches), QPageSize::Inch, QString(),
                                               QPageSize::ExactMatch));
    }

    bool StartPage() override {
        if (!painter_.isActive()) {
            if (!painter_.begin(printer_.get())) return false;
            ApplyFont();
            return true;
        }
        return printer_->newPage();
    }

    void SetFont(const PrintFont& font) override {
        font_ = font;
        if (painter_.isActive()) ApplyFont();
    }

    void DrawText(int x, int y, std::u16string_view text) override {
        if (!painter_.isActive()) return;
        QString s = QString::fromUtf16(text.data(), qsizetype(text.size()));
        painter_.drawText(QPointF(x, y + ascent_), s);
    }

    bool EndPage() override { return true; }

    bool Finish(std::string* error) override {
        if (!painter_.isActive()) return true;  // nothing was printed
        if (!painter_.end()) {
            if (error) *error = "The printer did not take the document";
            return false;
        }
        return true;
    }

    void Abort() override {
        if (painter_.isActive()) {
            printer_->abort();
            painter_.end();
        }
    }

private:
    // The cell is heightDots high; the advance is made exactly widthDots so
    // that columns line up whatever the face's own width.
    void ApplyFont() {
        QFont f(QString::fromStdString(font_.family));
        f.setStyleHint(QFont::TypeWriter);
        f.setFixedPitch(true);
        f.setBold(font_.bold);
        f.setPixelSize(std::max(1, font_.heightDots));
        if (font_.widthDots > 0) {
            QFontMetricsF metrics(f, printer_.get());
            qreal advance = metrics.horizontalAdvance(QChar('M'));
            if (advance > 0) f.setLetterSpacing(QFont::AbsoluteSpacing, font_.widthDots - advance);
        }
        painter_.setFont(f);
        painter_.setPen(Qt::black);
        painter_.setBackgroundMode(Qt::TransparentMode);
        ascent_ = QFontMetricsF(f, printer_.get()).ascent();
    }

    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    PrintFont font_;
    qreal ascent_ = 0;
};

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
        printer->setPageOrientation(request.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        if (!printer->isValid()) {
            if (error) *error = "The printer is not available";
            return nullptr;
        }
        return std::make_unique<QtCanvas>(std::move(printer));
    }

    std::string DefaultPrinter() override { return QPrinterInfo::defaultPrinterName().toStdString(); }

    std::vector<std::string> Printers() override {
        std::vector<std::string> names;
        for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
        return names;
    }
};

}  // namespace

DesktopPrinting& QtDesktopPrinting() {
    static QtPrinting printing;
    return printing;
}

}  // namespace qw::platform
