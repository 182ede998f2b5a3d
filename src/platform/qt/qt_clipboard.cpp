#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/codepage.h"

namespace qw::platform::qt {
namespace {

QClipboard::Mode ModeOf(ClipboardKind kind) {
    return kind == ClipboardKind::PrimarySelection ? QClipboard::Selection : QClipboard::Clipboard;
}

QClipboard* Board(ClipboardKind kind) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb || (kind == ClipboardKind::PrimarySelection && !cb->supportsSelection())) return nullptr;
    return cb;
}

// The forms of `text` (with the desktop's line ends) as one offer.
QMimeData* Offer(const QString& text) {
    auto* data = new QMimeData;
    // Qt serves UTF8_STRING from text/plain, and STRING and TEXT as its
    // ISO-8859-1 form with "?" for what that set lacks.
    data->setText(text);
    data->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
    data->setData(QStringLiteral("text/plain;charset=ISO-8859-1"), text.toLatin1());
    const std::u16string wide(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    if (const auto oem = WideToMultiByte(kOemCodePage, wide))
        data->setData(QStringLiteral("text/plain;charset=IBM437"), QByteArray::fromStdString(oem->bytes));
    return data;
}

}  // namespace

bool QtClipboard::SetText(ClipboardKind kind, std::u16string_view text) {
    QClipboard* cb = Board(kind);
    if (!cb) return false;
    QString desktop = QString::fromUtf16(text.data(), qsizetype(text.size()));
    desktop.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (kind == ClipboardKind::Clipboard) clipboardText_ = desktop;
    cb->setMimeData(Offer(desktop), ModeOf(kind));
    return true;
}

void QtClipboard::AddPicture(const QImage& picture) {
    QClipboard* cb = Board(ClipboardKind::Clipboard);
    if (!cb || picture.isNull()) return;
    QMimeData* data = Offer(clipboardText_);
    data->setImageData(picture);
    cb->setMimeData(data, QClipboard::Clipboard);
}

std::optional<std::u16string> QtClipboard::Text(ClipboardKind kind) {
    QClipboard* cb = Board(kind);
    if (!cb) return std::nullopt;
    const QMimeData* data = cb->mimeData(ModeOf(kind));
    if (!data || !data->hasText()) return std::u16string();
    // Lines that end in LF alone end in CR LF, so a pasted line is entered.
    QString text = data->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

}  // namespace qw::platform::qt
