#include "platform/qt/print/qt_print_preview.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace qw::platform {
namespace {

// Selects its whole text when entered.
class SelectingEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
    }
};

}  // namespace

void DrawPreviewSheet(PrintPreviewModel& model, QPrinter& printer, QPainter& painter) {
    const PageMetrics m = model.Page();
    // The printer draws the whole sheet; the layout counts from the
    // printable area's corner.
    painter.translate(m.offsetLeft, m.offsetTop);
    painter.save();
    painter.fillRect(QRect(-m.offsetLeft, -m.offsetTop, m.paperWidth, m.paperHeight), Qt::white);
    const QColor grey(224, 224, 224);
    painter.fillRect(QRect(-m.offsetLeft, -m.offsetTop, m.paperWidth, m.offsetTop), grey);
    painter.fillRect(QRect(-m.offsetLeft, m.printableHeight, m.paperWidth, m.paperHeight - m.offsetTop - m.printableHeight), grey);
    painter.fillRect(QRect(-m.offsetLeft, 0, m.offsetLeft, m.printableHeight), grey);
    painter.fillRect(QRect(m.printableWidth, 0, m.paperWidth - m.offsetLeft - m.printableWidth, m.printableHeight), grey);
    painter.restore();
    std::unique_ptr<PrintCanvas> canvas = BorrowedCanvas(printer, painter);
    model.Draw(*canvas);
    // The text area in red, from the fields in inches.
    auto field = [&](const char* label) {
        for (const auto& f : model.Fields())
            if (f.label == label) return QString::fromStdString(f.text).trimmed().toDouble();
        return 0.0;
    };
    const double x = m.dpiX, y = m.dpiY;
    QRectF area(field("Left") * x - m.offsetLeft, field("Top") * y - m.offsetTop,
                (field("Right") - field("Left")) * x, (field("Bottom") - field("Top")) * y);
    painter.save();
    painter.setPen(QPen(Qt::red, std::max(1, m.dpiX / 150)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    const double offset = field("Column offset") * x, gutter = field("Column gutter") * x;
    if (offset > 0) {
        for (double c = area.left(); c < area.right(); c += offset) {
            if (c > area.left()) painter.drawLine(QPointF(c, area.top()), QPointF(c, area.bottom()));
            if (gutter > 0) {
                double end = std::min(c + offset - gutter, area.right());
                painter.drawLine(QPointF(end, area.top()), QPointF(end, area.bottom()));
            }
        }
    }
    painter.restore();
}

bool RunPrintPreview(PrintPreviewModel& model) {
    const PageMetrics m = model.Page();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(m.dpiX);
    printer.setPageSize(QPageSize(QSizeF(double(m.paperWidth) / m.dpiX, double(m.paperHeight) / m.dpiY), QPageSize::Inch,
                                  QString(), QPageSize::ExactMatch));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);

    QDialog dialog;
    dialog.setWindowTitle("Print Preview");
    dialog.setObjectName("PrintPreview");
    auto* preview = new QPrintPreviewWidget(&printer, &dialog);
    preview->setObjectName("PreviewArea");
    QObject::connect(preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) {
        QPainter painter(p);
        DrawPreviewSheet(model, *p, painter);
    });
    auto* form = new QFormLayout;
    std::vector<QLineEdit*> edits;
    std::vector<PrintPreviewModel::Field> fields = model.Fields();
    auto refill = [&] {
        fields = model.Fields();
        for (std::size_t i = 0; i < edits.size() && i < fields.size(); ++i) edits[i]->setText(QString::fromStdString(fields[i].text).trimmed());
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto* edit = new SelectingEdit(&dialog);
        edit->setObjectName(QString::fromStdString(fields[i].label));
        edit->setReadOnly(!fields[i].editable);
        edits.push_back(edit);
        form->addRow(QString::fromStdString(fields[i].label), edit);
        // Leaving an edit applies its value; then every edit is filled again
        // and the page drawn again.
        QObject::connect(edit, &QLineEdit::editingFinished, [&, i, edit] {
            bool ok = false;
            double v = edit->text().trimmed().toDouble(&ok);
            if (ok) model.Apply(i, v);
            refill();
            preview->updatePreview();
        });
    }
    refill();
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton("Print", QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* side = new QVBoxLayout;
    side->addLayout(form);
    side->addStretch();
    side->addWidget(buttons);
    auto* layout = new QHBoxLayout(&dialog);
    layout->addWidget(preview, 1);
    layout->addLayout(side);
    dialog.resize(900, 700);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace qw::platform
