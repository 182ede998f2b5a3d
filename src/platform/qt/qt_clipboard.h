#pragma once
#include <QString>

#include "platform/clipboard.h"

class QImage;

namespace qw::platform::qt {

// The desktop's clipboard and, on X11, its primary selection. A copy is
// offered in three forms, each under the names desktop programs ask for:
//   UTF-8: UTF8_STRING, text/plain;charset=utf-8 (and Qt's text/plain);
//   8-bit: STRING and TEXT, which X11 defines as ISO-8859-1, and
//          text/plain;charset=ISO-8859-1 for desktops without X11 names;
//   the DOS console's code page 437: text/plain;charset=IBM437.
// Characters a form cannot hold are "?" in it. Desktop text ends its lines
// in LF alone, where the program's clipboard text has CR LF: each way
// across, the line ends are turned into the other side's.
class QtClipboard final : public Clipboard {
public:
    bool SetText(ClipboardKind kind, std::u16string_view text) override;
    std::optional<std::u16string> Text(ClipboardKind kind) override;

    // The clipboard's last text again, with a picture of the copied cells.
    void AddPicture(const QImage& picture);

private:
    QString clipboardText_;  // what SetText last put on the clipboard proper
};

}  // namespace qw::platform::qt
