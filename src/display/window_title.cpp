#include "display/window_title.h"

#include "text/utf8.h"

namespace qw::display {

std::string ProductName(const std::string& productOverride) {
    if (!productOverride.empty()) return productOverride.substr(0, 20);
    return "QuillWin  ";
}

namespace {

// The last component of a device path ("/dev/ttyS0" -> "ttyS0", "COM1" -> "COM1").
std::string FilePart(const std::string& name) {
    auto slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Cuts UTF-8 text at a character boundary.
std::string Cut(std::string s, size_t max) {
    s.resize(text::Utf8Boundary(s, max));
    return s;
}

}  // namespace

std::string ComposeTitle(const TitleInput& in) {
    const std::string product = ProductName(in.productOverride);
    std::string title;
    if (!in.titleSetting.empty()) {
        title = in.titleSetting;
    } else if (in.connected) {
        std::string what;
        if (!in.hostTitle.empty()) what = in.hostTitle;
        else if (!in.serialOrModem) what = in.hostName;
        else if (!in.deviceName.empty()) what = FilePart(in.deviceName);
        title = what.empty() ? product : product + "-  " + what;
    } else {
        title = product + in.notConnectedText;
    }
    return Cut(title, kMaxTitleLength);
}

}  // namespace qw::display
