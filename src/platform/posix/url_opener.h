#pragma once
#include <string>

#include "platform/clipboard.h"

namespace qw::platform {

// Runs the desktop opener (xdg-open unless told otherwise) with the URL as
// its one argument, detached, so the program never waits for the browser.
class DesktopUrlOpener final : public UrlOpener {
public:
    explicit DesktopUrlOpener(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
    bool Open(std::string_view url, std::string& error) override;

private:
    std::string opener_;
};

}  // namespace qw::platform
