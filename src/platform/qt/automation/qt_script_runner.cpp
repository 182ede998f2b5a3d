#include "platform/qt/automation/qt_script_runner.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qw::platform::qt {
namespace {

// The hint of the field under the mouse or with the focus, in the window's
// status line.
class Hints final : public QObject {
public:
    QLabel* line = nullptr;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::StatusTip) line->setText(static_cast<QStatusTipEvent*>(e)->tip());
        if (e->type() == QEvent::FocusIn)
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->statusTip().isEmpty()) line->setText(w->statusTip());
        return QObject::eventFilter(o, e);
    }
};

}  // namespace

struct QtScriptRunner::Impl {
    QDialog* dialog = nullptr;
    QString file = "script/demo.js";
};

QtScriptRunner::QtScriptRunner() : d_(std::make_unique<Impl>()) {}
QtScriptRunner::~QtScriptRunner() = default;
void* QtScriptRunner::Window() const { return d_->dialog; }

std::optional<script::ScriptRequest> QtScriptRunner::AskScript() {
    QDialog dialog;
    d_->dialog = &dialog;
    dialog.setWindowTitle("Script Runner");
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* file = new QLineEdit(d_->file, &dialog);
    file->setObjectName("file");
    file->setStatusTip("Please input the script file here");
    auto* browse = new QPushButton("...", &dialog);
    browse->setObjectName("browse");
    browse->setStatusTip("Click here to launch the open dialog");
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file);
    fileRow->addWidget(browse);
    form->addRow("Script &File", fileRow);
    auto* timeout = new QSpinBox(&dialog);
    timeout->setObjectName("timeout");
    timeout->setRange(0, 9999);
    timeout->setStatusTip("Specify the maximum run time here, 0 implies unlimited");
    form->addRow("&Time Out (in seconds)", timeout);
    auto* language = new QComboBox(&dialog);
    language->setObjectName("language");
    language->addItem("VB Script", "VBScript");
    language->addItem("Java Script", "JavaScript");
    language->addItem("Perl Script", "PerlScript");
    language->setCurrentIndex(1);  // the one this desktop runs
    language->setStatusTip("Please select the script language here");
    form->addRow("Script &Language", language);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("ok");
    ok->setStatusTip("Click here to run script");
    QPushButton* cancel = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    cancel->setStatusTip("Click here to quit the Script Runner");
    QPushButton* about = buttons->addButton("&About...", QDialogButtonBox::HelpRole);
    about->setStatusTip("Click here to see information on Script Runner");
    layout->addWidget(buttons);
    auto* status = new QLabel(&dialog);
    status->setObjectName("hint");
    layout->addWidget(status);
    Hints hints;
    hints.line = status;
    for (QWidget* w : std::initializer_list<QWidget*>{&dialog, file, browse, timeout, language, ok, cancel, about}) {
        w->installEventFilter(&hints);
        w->setAttribute(Qt::WA_Hover);
    }
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = QFileDialog::getOpenFileName(&dialog, "Open Script File", file->text(),
                                                            "Script Files (*.js *.vbs);;Text Files (*.txt);;All Files (*)");
        if (!chosen.isEmpty()) file->setText(chosen);
    });
    QObject::connect(about, &QPushButton::clicked, &dialog, [&] {
        QMessageBox::about(&dialog, "About Script Runner",
                           "Script Runner starts a procedure of a script file. Its text result, if any, runs as a "
                           "command of the terminal.");
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    d_->dialog = nullptr;
    if (!accepted) return std::nullopt;
    d_->file = file->text();
    script::ScriptRequest r;
    r.file = file->text().trimmed().toStdString();
    r.language = language->currentData().toString().toStdString();
    r.timeout = timeout->value();  // 0: no limit
    return r;
}

std::optional<std::size_t> QtScriptRunner::ChooseProcedure(const std::vector<script::ScriptProcedure>& procedures) {
    QDialog dialog;
    d_->dialog = &dialog;
    dialog.setWindowTitle("Select startup soubroutine");
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QTreeWidget(&dialog);
    list->setObjectName("procedures");
    list->setHeaderLabels({"Subroutine", "Number of arguments"});
    list->setRootIsDecorated(false);
    for (const script::ScriptProcedure& p : procedures)
        list->addTopLevelItem(new QTreeWidgetItem({"Function " + QString::fromStdString(p.name), QString::number(p.arguments)}));
    if (!procedures.empty()) list->setCurrentItem(list->topLevelItem(0));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    layout->addWidget(new QLabel("Please select one from list as the startup subroutine", &dialog));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    d_->dialog = nullptr;
    const int row = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    if (!accepted || row < 0) return std::nullopt;
    return std::size_t(row);
}

}  // namespace qw::platform::qt
