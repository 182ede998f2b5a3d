#pragma once
// The window title: the TITLE setting, else the product name with what the
// window is connected to, else "NOT CONNECTED".
#include <string>

namespace qw::display {

constexpr int kMaxTitleLength = 79;

struct TitleInput {
    std::string titleSetting;     // the TITLE setting; wins when not empty
    std::string productOverride;  // string resource 2 (at most 20 characters used)
    bool connected = false;
    bool serialOrModem = false;   // the connection kind is 1 or 6
    std::string hostTitle;        // set by the host
    std::string hostName;
    std::string deviceName;       // serial or modem device, when known
    std::string notConnectedText = "-  NOT CONNECTED";
};

std::string ProductName(const std::string& productOverride);
std::string ComposeTitle(const TitleInput& in);

}  // namespace qw::display
