#include "platform/qt/qt_dialogs.h"

#include <QFileDialog>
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
    if (answers.empty()) box.addButton(QMessageBox::Ok);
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

std::optional<std::string> QtDialogs::AskSaveFileName(std::string_view caption, std::string_view fileType,
                                                      std::string_view pattern, std::string_view proposed) {
    QString filter = Q(fileType) + " (" + Q(pattern) + ")";
    QString chosen = QFileDialog::getSaveFileName(static_cast<QWidget*>(parent), Q(caption), Q(proposed), filter);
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
