// The AUX device on a fake port: how its line is chosen, and the I/O
// results of its reads and writes.
#include "comm/aux_device.h"

#include <gtest/gtest.h>

#include "platform/headless/fake_serial.h"
#include "platform/headless/headless_services.h"

using namespace qw;
using namespace qw::comm;
using platform::FakeSerialPort;
using platform::Parity;

namespace {

struct AuxFixture : ::testing::Test {
    platform::ManualClock clock{1000};
    std::shared_ptr<FakeSerialPort::Record> port = std::make_shared<FakeSerialPort::Record>();
    FakeSerialPort* fake = nullptr;
    std::string openedPath;
    std::vector<std::string> shown;
    AuxDevice aux;

    AuxFixture() {
        aux.clock = &clock;
        aux.open = [this](const std::string& path, platform::SerialOpenError* why, int* err)
            -> std::unique_ptr<platform::SerialPort> {
            openedPath = path;
            if (path == "/dev/missing") {
                *why = platform::SerialOpenError::kNotFound;
                *err = 2;
                return nullptr;
            }
            auto p = std::make_unique<FakeSerialPort>(port);
            fake = p.get();
            return p;
        };
        aux.diagnostic = [this](const std::string& t) { shown.push_back(t); };
    }
};

TEST_F(AuxFixture, TheModeStringWinsOverTheRecord) {
    AuxParameters params{platform::SerialLine{19200, 8, Parity::kNone}};
    ASSERT_TRUE(AuxOpen(aux, "COM2:9600,e,7,1", &params));
    EXPECT_EQ(openedPath, "/dev/ttyS1");
    ASSERT_EQ(port->applied.size(), 1u);
    EXPECT_EQ(port->applied[0].baud, 9600u);
    EXPECT_EQ(port->applied[0].parity, Parity::kEven);
    EXPECT_EQ(port->applied[0].dataBits, 7);
    EXPECT_EQ(shown.front(), "Opening AUX on COM2:9600,e,7,1");

    ASSERT_TRUE(AuxOpen(aux, "/dev/ttyUSB0", &params));
    EXPECT_EQ(openedPath, "/dev/ttyUSB0");
    EXPECT_EQ(port->applied.back().baud, 19200u);
    // A record whose baud is 0, or none: the port keeps its own settings.
    params.line.baud = 0;
    ASSERT_TRUE(AuxOpen(aux, "COM3", &params));
    ASSERT_TRUE(AuxOpen(aux, "COM3", nullptr));
    EXPECT_EQ(port->applied.size(), 2u);
}

TEST_F(AuxFixture, OpenFailures) {
    for (const char* name : {"/dev/missing", "LPT1", "COM2:9600,q,8,1", "COM2:9600,n,8,1.5"}) {
        EXPECT_FALSE(AuxOpen(aux, name, nullptr)) << name;
        EXPECT_FALSE(AuxIsOpen(aux));
        EXPECT_NE(aux.ioResult, 0) << name;
    }
    EXPECT_FALSE(AuxWrite(aux, "x"));
    EXPECT_EQ(AuxRead(aux, 10), "");
}

TEST_F(AuxFixture, ReadsWritesAndTheirResults) {
    ASSERT_TRUE(AuxOpen(aux, "COM1", nullptr));
    port->input = "0123456789";
    EXPECT_EQ(AuxAvailable(aux), 10u);
    EXPECT_EQ(AuxRead(aux, 4), "0123");
    EXPECT_EQ(aux.ioResult, 0);
    EXPECT_TRUE(AuxWrite(aux, "label"));
    EXPECT_EQ(port->written, "label");

    fake->pendingErrors = platform::kLineParity;
    EXPECT_EQ(AuxAvailable(aux), 0u);
    EXPECT_EQ(aux.ioResult, -4);
    EXPECT_EQ(shown.back(), "Input error 4");
    EXPECT_EQ(AuxRead(aux, 10), "456789");

    // A device that takes only part of a write within the time-out fails it.
    fake->writeRoom = 3;
    const uint64_t before = clock.now;
    EXPECT_FALSE(AuxWrite(aux, "abcdef"));
    EXPECT_EQ(port->written, "labelabc");
    EXPECT_NE(aux.ioResult, 0);
    EXPECT_EQ(shown.back().rfind("Output error ", 0), 0u) << shown.back();
    EXPECT_GE(clock.now - before, kAuxWriteMillis);

    AuxClose(aux);
    EXPECT_TRUE(port->closed);
    EXPECT_FALSE(AuxIsOpen(aux));
}

}  // namespace
