#include "platform/qt/qt_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace qw::platform::qt {

namespace {
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
}  // namespace

void QtDialogs::Message(std::string_view caption, std::string_view text) {
    QMessageBox::information(static_cast<QWidget*>(parent), Q(caption), Q(text));
}

int QtDialogs::Ask(std::string_view caption, std::string_view text,
                   const std::vector<std::string>& answers) {
    QMessageBox box(static_cast<QWidget*>(parent));
    box.setWindowTitle(Q(caption));
    box.setText(Q(text));
    std::vector<QAbstractButton*> buttons;
    for (const auto& a : answers) buttons.push_back(box.addButton(Q(a), QMessageBox::AcceptRole));
    if (answers.empty()) {
        box.addButton(QMessageBox::Ok);
    } else {
        // Esc and the title bar's close button leave the question unanswered
        // (as no answer is a cancel, the box would otherwise ignore both).
        QAbstractButton* dismiss = box.addButton(QMessageBox::Cancel);
        dismiss->hide();
        box.setEscapeButton(dismiss);
    }
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return int(i);
    return -1;
}

int QtDialogs::ChooseFromList(std::string_view title, const std::vector<std::string>& items) {
    QStringList list;
    for (const auto& i : items) list << Q(i);
    bool ok = false;
    QString chosen = QInputDialog::getItem(static_cast<QWidget*>(parent), Q(title), QString(), list, 0,
                                           false, &ok);
    if (!ok) return -1;
    return int(list.indexOf(chosen));
}

int QtDialogs::Choose(const ListChoice& choice) {
    QDialog dialog(static_cast<QWidget*>(parent));
    dialog.setWindowTitle(Q(choice.caption));
    auto* layout = new QVBoxLayout(&dialog);
    // The text is the dialog's body: a title bar cuts it to its own width.
    for (const auto& line : choice.text) {
        auto* label = new QLabel(Q(line), &dialog);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* list = new QListWidget(&dialog);
    list->setObjectName("choices");
    for (const auto& item : choice.items) list->addItem(Q(item));
    if (choice.selected >= 0 && choice.selected < list->count()) list->setCurrentRow(choice.selected);
    // Every item in view without scrolling, as far as the screen allows.
    const int rows = std::min(list->count(), 16);
    list->setMinimumHeight(rows * list->sizeHintForRow(0) + 2 * list->frameWidth());
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(Q(choice.accept), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(Q(choice.reject), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    list->setFocus();
    if (dialog.exec() != QDialog::Accepted || !list->currentItem()) return -1;
    return list->currentRow();
}

std::optional<std::string> QtDialogs::AskSaveFileName(std::string_view caption, std::string_view fileType,
                                                      std::string_view pattern, std::string_view proposed) {
    QString filter = Q(fileType) + " (" + Q(pattern) + ")";
    QString chosen = QFileDialog::getSaveFileName(static_cast<QWidget*>(parent), Q(caption), Q(proposed), filter);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

std::optional<std::string> QtDialogs::AskOpenFileName(std::string_view caption, std::string_view fileType,
                                                      std::string_view pattern, std::string_view proposed) {
    QString filter = Q(fileType) + " (" + Q(pattern) + ")";
    QString chosen = QFileDialog::getOpenFileName(static_cast<QWidget*>(parent), Q(caption), Q(proposed), filter);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

std::optional<std::string> QtDialogs::AskFolder(std::string_view caption, std::string_view proposed) {
    QString chosen = QFileDialog::getExistingDirectory(static_cast<QWidget*>(parent), Q(caption), Q(proposed));
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

std::optional<std::string> QtDialogs::AskText(std::string_view caption, std::string_view prompt,
                                              std::string_view proposed) {
    bool ok = false;
    QString text = QInputDialog::getText(static_cast<QWidget*>(parent), Q(caption), Q(prompt), QLineEdit::Normal,
                                         Q(proposed), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

std::optional<std::string> QtDialogs::AskSecret(std::string_view caption, std::string_view prompt) {
    // The typed text is not shown, and nothing of it is kept here.
    bool ok = false;
    QString text = QInputDialog::getText(static_cast<QWidget*>(parent), Q(caption), Q(prompt), QLineEdit::Password,
                                         QString(), &ok);
    if (!ok) return std::nullopt;
    std::string out = text.toStdString();
    text.fill(QChar(' '));
    return out;
}

}  // namespace qw::platform::qt
