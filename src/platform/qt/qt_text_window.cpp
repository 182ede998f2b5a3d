#include "platform/qt/qt_text_window.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <map>
#include <string>

namespace qw::platform::qt {

void AppendTextWindow(QWidget* owner, std::string_view title, std::string_view line) {
    // The windows belong to the terminal window and go with it.
    static std::map<std::string, QPointer<QPlainTextEdit>> windows;
    QPointer<QPlainTextEdit>& w = windows[std::string(title)];
    if (!w) {
        w = new QPlainTextEdit(owner);
        w->setWindowFlag(Qt::Window);
        w->setWindowTitle(QString::fromUtf8(title.data(), qsizetype(title.size())));
        w->setReadOnly(true);
        w->setMaximumBlockCount(5000);
        w->setLineWrapMode(QPlainTextEdit::NoWrap);
        w->resize(560, 320);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    w->appendPlainText(QString::fromLatin1(line.data(), qsizetype(line.size())));
    if (!w->isVisible()) w->show();
}

}  // namespace qw::platform::qt
