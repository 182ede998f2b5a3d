// Serial line settings: the record's forms, mode strings, the command
// line's serial form, port names and the port dialog's model.
#include "comm/serial_line.h"

#include <gtest/gtest.h>

using namespace qw;
using namespace qw::comm;
using platform::Parity;
using platform::SerialLine;
using platform::StopBits;

namespace {

TEST(SerialLine, BaudIsStoredInHundredsWhereItDoesNotFit) {
    struct Case {
        uint32_t rate;
        uint16_t stored;
    } cases[] = {{115200, 1152}, {128000, 1280}, {256000, 2560}, {9600, 9600}, {57600, 57600}, {230400, 2304}};
    for (auto c : cases) {
        EXPECT_EQ(StoredBaud(c.rate), c.stored) << c.rate;
        if (c.rate <= 256000 && c.rate != 230400) EXPECT_EQ(ExpandBaud(c.stored), c.rate) << c.stored;
    }
}

// What each setting gives is checked on the port (serial_link_test.cpp).
TEST(SerialLine, HostLineHasNoOneAndAHalfStopBits) {
    EXPECT_FALSE(HostLine('n', 8, 3, 9600));
    EXPECT_TRUE(HostLine('n', 8, 2, 9600));
}

TEST(SerialLine, AuxIsComPort) {
    for (const char* yes : {"com3", "COM3:9600,n,8,1", "Com9", "COM1:"}) EXPECT_TRUE(AuxIsComPort(yes)) << yes;
    for (const char* no : {"COM10", "COM0", "LPT1", "COM", "COMA", "/dev/ttyS0", ""}) EXPECT_FALSE(AuxIsComPort(no)) << no;
}

TEST(SerialLine, ModeStrings) {
    SerialLine base;
    base.baud = 1200;
    struct Case {
        const char* mode;
        bool ok;
        uint32_t baud;
        Parity parity;
        uint8_t bits;
        StopBits stop;
        bool rtsCts, xon;
    } cases[] = {
        {"9600,n,8,1", true, 9600, Parity::kNone, 8, StopBits::kOne, false, false},
        {"9600,e,7,1", true, 9600, Parity::kEven, 7, StopBits::kOne, false, false},
        {"19200,O,7,2,p", true, 19200, Parity::kOdd, 7, StopBits::kTwo, true, false},
        {"96,s,8,1,x", true, 9600, Parity::kSpace, 8, StopBits::kOne, false, true},
        {",m", true, 1200, Parity::kMark, 8, StopBits::kOne, false, false},
        {"baud=115200 parity=e data=7 stop=2 xon=on", true, 115200, Parity::kEven, 7, StopBits::kTwo, false, true},
        {"baud=2400 octs=on", true, 2400, Parity::kNone, 8, StopBits::kOne, true, false},
        {"9600,q,8,1", false},
        {"9600,n,9,1", false},
        {"9600,n,8,3", false},
        {"fast", false},
        {"baud=9600 colour=blue", false},
        {"9600,n,8,1,p,extra", false},
    };
    for (auto c : cases) {
        auto l = ParseModeString(c.mode, base);
        ASSERT_EQ(l.has_value(), c.ok) << c.mode;
        if (!l) continue;
        EXPECT_EQ(l->baud, c.baud) << c.mode;
        EXPECT_EQ(l->parity, c.parity) << c.mode;
        EXPECT_EQ(l->dataBits, c.bits) << c.mode;
        EXPECT_EQ(l->stopBits, c.stop) << c.mode;
        EXPECT_EQ(l->rtsCts, c.rtsCts) << c.mode;
        EXPECT_EQ(l->xonXoffIn && l->xonXoffOut, c.xon) << c.mode;
    }
}

TEST(SerialLine, TheCommandLinesSerialForm) {
    struct Case {
        const char* text;
        const char* device;
        std::optional<uint32_t> baud;
        std::optional<uint8_t> bits;
        std::optional<char> parity;
        std::optional<uint8_t> stop;
    } cases[] = {
        {"/dev/ttyUSB0:9600,8,N,1", "/dev/ttyUSB0", 9600, 8, 'N', 1},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", {}, {}, {}, {}},
        {"/dev/ttyACM0:115200", "/dev/ttyACM0", 115200, {}, {}, {}},
        {"COM3:19200,7,e,2", "COM3", 19200, 7, 'E', 2},
        {"/dev/serial/by-id/usb-X:Y", "/dev/serial/by-id/usb-X:Y", {}, {}, {}, {}},  // not settings
        {"/dev/ttyS0:9600,9,N,1", "/dev/ttyS0:9600,9,N,1", {}, {}, {}, {}},
        {"/dev/a:b:9600,8,n,1", "/dev/a:b", 9600, 8, 'N', 1},  // the last ":" only
    };
    for (auto c : cases) {
        SerialTarget t = ParseSerialTarget(c.text);
        EXPECT_EQ(t.device, c.device) << c.text;
        EXPECT_EQ(t.baud, c.baud) << c.text;
        EXPECT_EQ(t.dataBits, c.bits) << c.text;
        EXPECT_EQ(t.parity, c.parity) << c.text;
        EXPECT_EQ(t.stopBits, c.stop) << c.text;
    }
    settings::Record rec = settings::Defaults();
    StoreSerialTarget(ParseSerialTarget("/dev/ttyUSB0:115200,8,N,2"), rec);
    EXPECT_EQ(settings::Get(rec, settings::kHostName), "/dev/ttyUSB0");
    EXPECT_EQ(settings::Get(rec, settings::kBaud), 1152);
    EXPECT_EQ(settings::Get(rec, settings::kParity), 'N');
    EXPECT_EQ(settings::Get(rec, settings::kDataBits), 8);
    EXPECT_EQ(settings::Get(rec, settings::kStopBits), 2);
}

TEST(SerialLine, PortNamesMapToDevicePaths) {
    std::vector<std::string> bad;
    PortMap map = ParsePortMap("# my ports\nCOM3=/dev/ttyUSB0\r\n\n  com4 = /dev/ttyACM1\nCOM5=relative\nnonsense\n",
                               &bad);
    EXPECT_EQ(bad, (std::vector<std::string>{"COM5=relative", "nonsense"}));
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {{"COM1", "/dev/ttyS0"},     {"com12", "/dev/ttyS11"},     {"COM3", "/dev/ttyUSB0"},
                 {"Com4", "/dev/ttyACM1"},  {"/dev/ttyACM0", "/dev/ttyACM0"}, {"LPT1", ""},
                 {"COM0", ""},              {"COMX", ""},                  {"", ""}};
    for (auto c : cases) EXPECT_EQ(DevicePath(c.name, map), c.path) << c.name;
}

TEST(SerialLine, AuxLineParametersRoundTrip) {
    settings::Record rec = settings::Defaults();
    SerialLine l = AuxLineOfRecord(rec);
    EXPECT_EQ(l.baud, 9600u);
    EXPECT_EQ(l.dataBits, 8);
    EXPECT_EQ(l.parity, Parity::kNone);
    EXPECT_EQ(l.stopBits, StopBits::kOne);
    EXPECT_TRUE(l.dtr);
    SerialLine w{38400, 7, Parity::kMark, StopBits::kTwo, true, false, true, false};
    StoreAuxLine(w, rec);
    EXPECT_EQ(AuxLineOfRecord(rec), w);
    EXPECT_EQ(settings::Get(rec, settings::kAuxPortParity), 3);
    EXPECT_EQ(settings::Get(rec, settings::kAuxPortStopBits), 2);
}

TEST(SerialLine, PortDialogModel) {
    settings::Record rec = settings::Defaults();
    PortDialogValues v = ReadPortDialog(rec);
    EXPECT_EQ(v, (PortDialogValues{1, 19200, "7E", 1}));
    ASSERT_TRUE(StorePortDialog({3, 115200, "8N", 2}, rec));
    EXPECT_EQ(settings::Get(rec, settings::kBaud), 1152) << "stored in hundreds";
    EXPECT_EQ(ReadPortDialog(rec), (PortDialogValues{3, 115200, "8N", 2}));
    const settings::Record before = rec;
    for (PortDialogValues bad : {PortDialogValues{1, 300, "8N", 1}, PortDialogValues{1, 9600, "8E", 1},
                                 PortDialogValues{0, 9600, "8N", 1}, PortDialogValues{1, 9600, "8N", 3}}) {
        EXPECT_FALSE(StorePortDialog(bad, rec));
        EXPECT_EQ(rec, before);
    }
}

}  // namespace
