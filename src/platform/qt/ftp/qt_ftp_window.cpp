#include "platform/qt/ftp/qt_ftp_window.h"

#include "ftp/ftp_target.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>

namespace qw::platform::qt {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The PC tree leaves out shortcut files of the other desktop.
class PcFilter final : public QSortFilterProxyModel {
public:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const QString name = sourceModel()->index(row, 0, parent).data().toString().toUpper();
        return !name.endsWith(".LNK") && !name.endsWith(".PIF");
    }
};

// Keys of a list or tree that act: the keypad's plus selects, Delete deletes.
class Keys final : public QObject {
public:
    std::function<void()> plus, del;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier) && plus) {
            plus();
            return true;
        }
        if (k->key() == Qt::Key_Delete && del) {
            del();
            return true;
        }
        return QObject::eventFilter(o, e);
    }
};

}  // namespace

struct QtFtpWindow::Impl {
    QDialog* dialog = nullptr;
};

QtFtpWindow::QtFtpWindow() : d_(std::make_unique<Impl>()) {}
QtFtpWindow::~QtFtpWindow() = default;
void* QtFtpWindow::Window() const { return d_->dialog; }

void QtFtpWindow::Run(ftp::FtpWindowModel& model) {
    QDialog dialog;
    d_->dialog = &dialog;
    dialog.setWindowTitle("FTP Dialog");
    auto* grid = new QGridLayout(&dialog);

    // The PC side.
    auto* pcLabel = new QLabel("PC Directory", &dialog);
    auto* pcDir = new QLabel(&dialog);
    pcDir->setObjectName("pcDirectory");
    auto* dlLabel = new QLabel(&dialog);
    dlLabel->setObjectName("downloadLabel");
    auto* dlDir = new QLabel(&dialog);
    dlDir->setObjectName("downloadDirectory");
    auto* fs = new QFileSystemModel(&dialog);
    fs->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    fs->setRootPath(QDir::rootPath());
    auto* filter = new PcFilter;
    filter->setParent(&dialog);
    filter->setSourceModel(fs);
    auto* tree = new QTreeView(&dialog);
    tree->setObjectName("pcTree");
    tree->setModel(filter);
    tree->setRootIndex(filter->mapFromSource(fs->index(QDir::homePath())));
    for (int c = 1; c < fs->columnCount(); ++c) tree->hideColumn(c);
    tree->header()->hide();
    auto* pcFile = new QLineEdit(&dialog);
    pcFile->setObjectName("pcFile");
    pcFile->setToolTip("Select PC name or enter path and file name");

    // The host side.
    auto* hostLabel = new QLabel("Host Directory", &dialog);
    auto* hostDir = new QLabel(&dialog);
    hostDir->setObjectName("hostDirectory");
    auto* list = new QListWidget(&dialog);
    list->setObjectName("hostList");
    auto* hostFile = new QLineEdit(&dialog);
    hostFile->setObjectName("hostFile");
    hostFile->setToolTip("To change directory, select from the list or enter path in space above and press button");

    auto* send = new QPushButton(">>", &dialog);
    send->setObjectName("send");
    auto* receive = new QPushButton("<<", &dialog);
    receive->setObjectName("receive");
    auto* binary = new QCheckBox("Binary", &dialog);
    binary->setObjectName("binary");
    binary->setChecked(true);
    auto* cd = new QPushButton("Change Directory", &dialog);
    cd->setObjectName("changeDirectory");
    auto* done = new QPushButton("Done", &dialog);
    done->setObjectName("done");
    auto* status = new QLabel(&dialog);
    status->setObjectName("status");

    auto* pcBox = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{pcLabel, pcDir, dlLabel, dlDir, tree, pcFile}) pcBox->addWidget(w);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{send, receive, binary}) middle->addWidget(w);
    middle->addStretch();
    auto* hostBox = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{hostLabel, hostDir, list, hostFile, cd}) hostBox->addWidget(w);
    grid->addLayout(pcBox, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addLayout(hostBox, 0, 2);
    grid->addWidget(status, 1, 0, 1, 2);
    grid->addWidget(done, 1, 2, Qt::AlignRight);

    bool filling = false;  // the view follows the model: no actions meanwhile
    int generation = model.PcGeneration();
    auto refresh = [&] {
        filling = true;
        const std::vector<std::string> labels = model.PcLabels();
        pcDir->setText(Q(labels[0]));
        dlLabel->setText(labels.size() > 2 ? Q(labels[1]) : QString());
        dlDir->setText(labels.size() > 2 ? Q(labels[2]) : QString());
        hostDir->setText(Q(model.HostDirectory()));
        QStringList items;
        for (const std::string& i : model.HostItems()) items << Q(i);
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        if (shown != items) {
            list->clear();
            list->addItems(items);
        }
        list->setCurrentRow(model.SelectedItem());
        hostFile->setText(Q(model.hostFile));
        pcFile->setText(Q(model.pcFile));
        status->setText(Q(model.Status()));
        if (model.PcGeneration() != generation) {
            // A file came in: the tree shows it.
            generation = model.PcGeneration();
            fs->setRootPath(QString());
            fs->setRootPath(QDir::rootPath());
        }
        filling = false;
    };
    // The fields as typed go to the model before each action.
    auto take = [&] {
        model.hostFile = S(hostFile->text());
        model.pcFile = S(pcFile->text());
        model.binary = binary->isChecked();
    };
    auto selectItem = [&](int row, bool byArrow) {
        if (filling || row < 0) return;
        take();
        model.SelectHostItem(row, byArrow);
        refresh();
    };
    QObject::connect(list, &QListWidget::itemClicked, &dialog, [&](QListWidgetItem* item) { selectItem(list->row(item), false); });
    QObject::connect(list, &QListWidget::itemActivated, &dialog, [&](QListWidgetItem* item) { selectItem(list->row(item), false); });
    // Moving with the arrow keys only fills the field.
    QObject::connect(list, &QListWidget::currentRowChanged, &dialog, [&](int row) {
        if (list->hasFocus()) selectItem(row, true);
    });
    Keys listKeys;
    listKeys.plus = [&] { selectItem(list->currentRow(), false); };
    listKeys.del = [&] {
        take();
        model.DeleteHostFile();
        refresh();
    };
    list->installEventFilter(&listKeys);
    auto selectPc = [&](const QModelIndex& index) {
        if (filling || !index.isValid()) return;
        const QModelIndex source = filter->mapToSource(index);
        take();
        model.SelectPcPath(S(fs->filePath(source)), fs->isDir(source));
        refresh();
    };
    QObject::connect(tree, &QTreeView::clicked, &dialog, selectPc);
    Keys treeKeys;
    treeKeys.plus = [&] { selectPc(tree->currentIndex()); };
    tree->installEventFilter(&treeKeys);
    auto action = [&](void (ftp::FtpWindowModel::*op)()) {
        return [&, op] {
            take();
            (model.*op)();
            refresh();
        };
    };
    QObject::connect(send, &QPushButton::clicked, &dialog, action(&ftp::FtpWindowModel::Send));
    QObject::connect(receive, &QPushButton::clicked, &dialog, action(&ftp::FtpWindowModel::Receive));
    QObject::connect(cd, &QPushButton::clicked, &dialog, action(&ftp::FtpWindowModel::ChangeDirectory));
    QObject::connect(done, &QPushButton::clicked, &dialog, &QDialog::accept);

    refresh();
    dialog.resize(760, 480);
    dialog.exec();
    d_->dialog = nullptr;
}

std::optional<ftp::FtpWindowRequest> QtFtpWindow::AskNewConnection(const std::string& host) {
    QDialog dialog;
    d_->dialog = &dialog;
    dialog.setWindowTitle("FTP New Connection");
    auto* form = new QFormLayout(&dialog);
    auto* hostEdit = new QLineEdit(Q(host), &dialog);
    hostEdit->setObjectName("host");
    auto* port = new QSpinBox(&dialog);
    port->setObjectName("port");
    port->setRange(1, 65535);
    port->setValue(ftp::kFtpPort);
    auto* user = new QLineEdit(&dialog);
    user->setObjectName("user");
    auto* password = new QLineEdit(&dialog);
    password->setObjectName("password");
    password->setEchoMode(QLineEdit::Password);
    auto* passive = new QCheckBox("Passive", &dialog);
    passive->setObjectName("passive");
    auto* initial = new QLineEdit(&dialog);
    initial->setObjectName("initialDirectory");
    form->addRow("Host Name / IP", hostEdit);
    form->addRow("Port", port);
    form->addRow("User Name", user);
    form->addRow("Password", password);
    form->addRow("", passive);
    form->addRow("Initial Directory", initial);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton("Connect", QDialogButtonBox::AcceptRole)->setObjectName("connect");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("cancel");
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const bool connect = dialog.exec() == QDialog::Accepted;
    d_->dialog = nullptr;
    if (!connect || hostEdit->text().trimmed().isEmpty()) return std::nullopt;
    ftp::FtpWindowRequest r;
    r.login.host = S(hostEdit->text().trimmed());
    r.login.port = port->value();
    r.login.user = S(user->text());
    r.login.password = S(password->text());
    r.login.passive = passive->isChecked();
    r.initialDirectory = S(initial->text());
    return r;
}

// ---- the status window -------------------------------------------------------

namespace {
constexpr qint64 kEventSliceMs = 15;
}

struct QtFtpStatus::Impl {
    QDialog* dialog = nullptr;
    QLabel *from = nullptr, *to = nullptr, *size = nullptr, *bytes = nullptr, *percent = nullptr, *left = nullptr;
    QProgressBar* bar = nullptr;
    bool cancel = false;
    QElapsedTimer sinceEvents;

    QLabel* Row(QFormLayout* form, const char* label, const char* name) {
        auto* v = new QLabel(dialog);
        v->setObjectName(name);
        v->setMinimumWidth(260);
        form->addRow(QString(label) + ":", v);
        return v;
    }
    void Fill(const ftp::TransferStatus& s) {
        from->setText(Q(s.from));
        to->setText(Q(s.to));
        size->setText(s.total ? QString::number(qulonglong(s.total)) : QString());
        bytes->setText(QString::number(qulonglong(s.done)));
        const int p = ftp::PercentDone(s);
        percent->setText(p >= 0 ? QString::number(p) + "%" : QString());
        left->setText(Q(ftp::TimeToCompletion(s)));
        bar->setValue(std::max(p, 0));
    }
};

QtFtpStatus::QtFtpStatus() : d_(std::make_unique<Impl>()) {}
QtFtpStatus::~QtFtpStatus() { Close(); }
void* QtFtpStatus::Window() const { return d_->dialog; }

void QtFtpStatus::Open(const ftp::TransferStatus& s) {
    Close();
    d_->cancel = false;
    d_->dialog = new QDialog(QApplication::activeWindow());
    d_->dialog->setWindowTitle("File Transfer Status");
    auto* layout = new QVBoxLayout(d_->dialog);
    auto* form = new QFormLayout;
    d_->from = d_->Row(form, "From", "from");
    d_->to = d_->Row(form, "To", "to");
    d_->size = d_->Row(form, "File size", "size");
    d_->bytes = d_->Row(form, "Bytes transferred", "bytes");
    d_->percent = d_->Row(form, "Percent done", "percent");
    d_->left = d_->Row(form, "Time to completion", "timeLeft");
    layout->addLayout(form);
    d_->bar = new QProgressBar(d_->dialog);
    d_->bar->setRange(0, 100);
    layout->addWidget(d_->bar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, d_->dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d_->dialog, [this] { d_->cancel = true; });
    QObject::connect(d_->dialog, &QDialog::rejected, d_->dialog, [this] { d_->cancel = true; });
    d_->Fill(s);
    d_->dialog->show();
    d_->sinceEvents.start();
    QApplication::processEvents();
}

void QtFtpStatus::Show(const ftp::TransferStatus& s) {
    if (!d_->dialog) return;
    d_->Fill(s);
}

void QtFtpStatus::Close() {
    if (!d_->dialog) return;
    d_->dialog->hide();
    delete d_->dialog;
    d_->dialog = nullptr;
}

bool QtFtpStatus::CancelPressed() {
    // The transfer asks often: the window gets its events a few times in
    // each slice of time, so it repaints and Cancel can be pressed.
    if (d_->dialog && d_->sinceEvents.elapsed() >= kEventSliceMs) {
        QApplication::processEvents();
        d_->sinceEvents.restart();
    }
    return d_->cancel;
}

}  // namespace qw::platform::qt
