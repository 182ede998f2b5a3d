#include "platform/qt/qt_transfer_progress.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

namespace qw::platform::qt {

namespace {
// Events are taken at most this often while the transfer runs.
constexpr qint64 kEventSliceMs = 15;
}  // namespace

struct QtTransferProgress::Impl {
    QWidget* parent = nullptr;
    QDialog* dialog = nullptr;
    QProgressBar* bar = nullptr;
    std::vector<QLabel*> values;
    bool cancel = false;
    QElapsedTimer sinceEvents;

    void Build(const transfer::ProgressFields& f) {
        dialog = new QDialog(parent);
        dialog->setWindowTitle("Protocol Status");
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(dialog);
        auto* form = new QFormLayout;
        values.clear();
        for (const auto& [label, value] : transfer::ProgressLines(f)) {
            auto* v = new QLabel(QString::fromStdString(value), dialog);
            v->setObjectName(QString::fromStdString(label));
            v->setTextInteractionFlags(Qt::TextSelectableByMouse);
            v->setMinimumWidth(260);
            form->addRow(QString::fromStdString(label) + ":", v);
            values.push_back(v);
        }
        layout->addLayout(form);
        bar = new QProgressBar(dialog);
        bar->setRange(0, 100);
        layout->addWidget(bar);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
        layout->addWidget(buttons);
        // Closing the window is a Cancel too: the transfer must not go on
        // out of sight.
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, [this] { cancel = true; });
        QObject::connect(dialog, &QDialog::rejected, dialog, [this] { cancel = true; });
    }

    void Fill(const transfer::ProgressFields& f) {
        const auto lines = transfer::ProgressLines(f);
        for (std::size_t i = 0; i < lines.size() && i < values.size(); ++i)
            values[i]->setText(QString::fromStdString(lines[i].second));
        bar->setValue(transfer::PercentDone(f.record));
    }
};

QtTransferProgress::QtTransferProgress(void* parent) : d_(std::make_unique<Impl>()) {
    d_->parent = static_cast<QWidget*>(parent);
}

QtTransferProgress::~QtTransferProgress() { Close(); }

void QtTransferProgress::Open(const transfer::ProgressFields& f) {
    Close();
    d_->cancel = false;
    d_->Build(f);
    d_->Fill(f);
    d_->dialog->show();
    d_->sinceEvents.start();
    QApplication::processEvents();
}

void QtTransferProgress::Show(const transfer::ProgressFields& f) {
    if (!d_->dialog) return;
    d_->Fill(f);
}

void QtTransferProgress::Close() {
    if (!d_->dialog) return;
    d_->dialog->hide();
    delete d_->dialog;
    d_->dialog = nullptr;
    d_->bar = nullptr;
    d_->values.clear();
}

bool QtTransferProgress::CancelPressed() {
    if (d_->dialog && d_->sinceEvents.elapsed() >= kEventSliceMs) {
        QApplication::processEvents();
        d_->sinceEvents.restart();
    }
    return d_->cancel;
}

void* QtTransferProgress::Window() const { return d_->dialog; }

}  // namespace qw::platform::qt
