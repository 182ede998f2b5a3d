#include "display/window_title.h"

#include <gtest/gtest.h>

namespace qw::display {
namespace {

TEST(WindowTitle, Texts) {
    struct Case {
        TitleInput in;
        std::string title;
    };
    TitleInput hostTitled;
    hostTitled.connected = true;
    hostTitled.hostName = "example.host";
    hostTitled.hostTitle = "vi notes.txt";
    TitleInput afterDrop = hostTitled;
    afterDrop.connected = false;
    TitleInput byHost;
    byHost.connected = true;
    byHost.hostName = "example.host";
    TitleInput serial;
    serial.connected = true;
    serial.serialOrModem = true;
    serial.hostName = "ignored";
    serial.deviceName = "/dev/ttyS1";
    TitleInput modemUnknown = serial;
    modemUnknown.deviceName.clear();
    TitleInput fixed = hostTitled;
    fixed.titleSetting = "My session";
    TitleInput longOne;
    longOne.titleSetting = std::string(200, 't');
    const Case cases[] = {
        {TitleInput{}, "QuillWin  -  NOT CONNECTED"},
        {hostTitled, "QuillWin  -  vi notes.txt"},
        {afterDrop, "QuillWin  -  NOT CONNECTED"},
        {byHost, "QuillWin  -  example.host"},
        {serial, "QuillWin  -  ttyS1"},
        {modemUnknown, "QuillWin  "},
        {fixed, "My session"},
        {longOne, std::string(79, 't')},
    };
    for (const auto& c : cases) EXPECT_EQ(ComposeTitle(c.in), c.title);
}

}  // namespace
}  // namespace qw::display
