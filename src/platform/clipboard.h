#pragma once
// The desktop's clipboards. X11 has two: the clipboard proper (Copy and
// Paste, Ctrl-Shift-C/V) and the primary selection (select to copy, the
// middle button to paste); other desktops have only the first and ignore the
// second.
#include <optional>
#include <string>
#include <string_view>

namespace qw::platform {

enum class ClipboardKind { Clipboard, PrimarySelection };

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces what the clipboard holds; false when it cannot be had.
    virtual bool SetText(ClipboardKind kind, std::u16string_view text) = 0;
    // Its text; nothing when it holds no text or cannot be had.
    virtual std::optional<std::u16string> Text(ClipboardKind kind) = 0;
};

// Hands a URL to the desktop, which opens it in the user's browser or mail
// program. The URL is one argument of the opener; no shell sees it.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False, with a reason, when the opener could not be started.
    virtual bool Open(std::string_view url, std::string& error) = 0;
};

}  // namespace qw::platform
