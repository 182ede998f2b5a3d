#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace qw::platform::qt {
namespace {

QClipboard::Mode ModeOf(ClipboardKind kind) {
    return kind == ClipboardKind::PrimarySelection ? QClipboard::Selection : QClipboard::Clipboard;
}

}  // namespace

bool QtClipboard::SetText(ClipboardKind kind, std::u16string_view text) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb || (kind == ClipboardKind::PrimarySelection && !cb->supportsSelection())) return false;
    cb->setText(QString::fromUtf16(text.data(), qsizetype(text.size())), ModeOf(kind));
    return true;
}

std::optional<std::u16string> QtClipboard::Text(ClipboardKind kind) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb || (kind == ClipboardKind::PrimarySelection && !cb->supportsSelection())) return std::nullopt;
    const QMimeData* data = cb->mimeData(ModeOf(kind));
    if (!data || !data->hasText()) return std::u16string();
    const QString text = data->text();
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

}  // namespace qw::platform::qt
