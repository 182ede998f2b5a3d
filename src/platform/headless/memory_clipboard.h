#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"

namespace qw::platform {

// Clipboards in memory; `available` false plays one another program holds.
class MemoryClipboard final : public Clipboard {
public:
    bool SetText(ClipboardKind kind, std::u16string_view text) override {
        if (!available) return false;
        texts[kind] = std::u16string(text);
        return true;
    }
    std::optional<std::u16string> Text(ClipboardKind kind) override {
        if (!available || !texts.count(kind)) return std::nullopt;
        return texts[kind];
    }
    std::map<ClipboardKind, std::u16string> texts;
    bool available = true;
};

// Keeps the URLs it was asked to open.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool Open(std::string_view url, std::string&) override {
        opened.emplace_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

}  // namespace qw::platform
