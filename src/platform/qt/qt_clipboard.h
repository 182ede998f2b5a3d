#pragma once
#include "platform/clipboard.h"

namespace qw::platform::qt {

// The desktop's clipboard and, on X11, its primary selection, as UTF-8 and
// UTF-16 text (Qt offers both forms to other programs).
class QtClipboard final : public Clipboard {
public:
    bool SetText(ClipboardKind kind, std::u16string_view text) override;
    std::optional<std::u16string> Text(ClipboardKind kind) override;
};

}  // namespace qw::platform::qt
