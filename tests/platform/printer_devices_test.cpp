// Printer devices on the real system: files, a FIFO whose reader stalls, and
// a pseudo-terminal standing in for a serial printer.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/printing.h"

namespace qw::platform {
namespace {

struct TempFolder {
    TempFolder() {
        char tmpl[] = "/tmp/qwprinterXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempFolder() { std::system(("rm -rf " + path).c_str()); }
    std::string path;
};

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(PrinterDevices, FilesAreEmptiedOrAppended) {
    TempFolder dir;
    std::string file = dir.path + "/out.prn";
    std::ofstream(file) << "old";
    auto first = SystemPrinterDevices().Open(file, {}, false);
    ASSERT_TRUE(first.device);
    EXPECT_FALSE(first.serial);
    EXPECT_EQ(first.device->Write("new ").written, 4u);
    first.device.reset();
    auto again = SystemPrinterDevices().Open(file, {}, true);
    ASSERT_TRUE(again.device);
    again.device->Write("more");
    again.device.reset();
    EXPECT_EQ(Contents(file), "new more");

    auto missing = SystemPrinterDevices().Open(dir.path + "/no/such/dir/x.prn", {}, false);
    EXPECT_FALSE(missing.device);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(missing.errorText.empty());
}

TEST(PrinterDevices, StalledReaderNeverBlocksTheWriter) {
    TempFolder dir;
    std::string fifo = dir.path + "/printer";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto opened = SystemPrinterDevices().Open(fifo, {}, false);
    ASSERT_TRUE(opened.device);
    std::string block(1 << 20, 'x');
    DeviceWriteResult r = opened.device->Write(block);  // the pipe takes what fits, then returns
    EXPECT_TRUE(r.ok);
    EXPECT_GT(r.written, 0u);
    EXPECT_LT(r.written, block.size());
    EXPECT_EQ(opened.device->Write("y").written, 0u);  // full: busy, not an error
    close(reader);
    r = opened.device->Write("z");  // the reader went away
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, EPIPE);
}

TEST(PrinterDevices, SerialLineSettings) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave = ptsname(master);
    PrinterLine line;
    line.baud = 19200;
    line.dataBits = 7;
    line.parity = 2;
    line.stopBits = 2;
    line.flags = 0x2315;  // CTS flow, RTS handshake, XON/XOFF both ways
    auto opened = SystemPrinterDevices().Open(slave, line, false);
    ASSERT_TRUE(opened.device);
    EXPECT_TRUE(opened.serial);
    EXPECT_TRUE(opened.lineSet);
    int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B19200);
    // (A pseudo-terminal keeps eight bits and no parity whatever it is told.)
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE((t.c_iflag & IXON) && (t.c_iflag & IXOFF));
    EXPECT_EQ(t.c_cc[VSTART], 17);
    EXPECT_EQ(t.c_cc[VSTOP], 19);
    EXPECT_EQ(opened.device->Write("ok").written, 2u);
    char buf[4] = {};
    EXPECT_EQ(read(master, buf, sizeof buf), 2);
    close(fd);
    line.baud = 12345;  // no such speed: opened, but the line is not set
    auto odd = SystemPrinterDevices().Open(slave, line, false);
    ASSERT_TRUE(odd.device);
    EXPECT_FALSE(odd.lineSet);
    close(master);
}

}  // namespace
}  // namespace qw::platform

namespace qw::platform {
namespace {

TEST(PrinterDevices, PortNamesMapToDevices) {
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {{"COM1", "/dev/ttyS0"}, {"com2:", "/dev/ttyS1"}, {"COM10", "/dev/ttyS9"}, {"PRN", "/dev/lp0"},
                 {"COM0", "COM0"},       {"LPTX", "LPTX"},       {"out/printer.txt", "out/printer.txt"}};
    for (const auto& c : cases) EXPECT_EQ(PrinterDevicePath(c.name), c.path) << c.name;
    std::string lpt = PrinterDevicePath("lpt1:");
    EXPECT_TRUE(lpt == "/dev/lp0" || lpt == "/dev/usb/lp0") << lpt;
}

}  // namespace
}  // namespace qw::platform
