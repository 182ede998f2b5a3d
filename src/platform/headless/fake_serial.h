#pragma once
// A serial port in memory for tests: it records what was applied and
// written, delivers what the test queues, and can be told to round the baud
// rate, refuse settings, write only part of a buffer or report line errors.
#include <functional>
#include <string>
#include <vector>

#include "platform/serial.h"

namespace qw::platform {

class FakeSerialPort final : public SerialPort {
public:
    // What the port did, shared with the test after the port is handed over.
    struct Record {
        std::vector<SerialLine> applied;
        std::string written;
        std::string input;             // delivered by Read
        std::vector<std::string> events;  // "dtr 0", "break 1", "close", "resume", "purge"
        bool closed = false;
    };
    explicit FakeSerialPort(std::shared_ptr<Record> record) : r_(std::move(record)) {}

    // The driver's rate for a requested one (rounding); identity by default.
    std::function<uint32_t(uint32_t)> acceptBaud;
    // Apply fails with this system error when not 0.
    int refuseError = 0;
    // The bytes Write still takes when not negative (then it would block).
    long writeRoom = -1;
    // Bits TakeLineErrors reports once.
    unsigned pendingErrors = 0;
    // Called on every write (a scripted peer answers through Record::input).
    std::function<void(Record&, std::string_view)> onWrite;

    int Fd() const override { return -1; }
    bool Apply(const SerialLine& line, int* error) override;
    bool Current(SerialLine* line) const override;
    long Read(uint8_t* buf, size_t n, int* error) override;
    long Write(const uint8_t* data, size_t n, int* error) override;
    size_t QueuedIn() const override { return r_->input.size(); }
    size_t QueuedOut() const override { return 0; }
    bool SetDtr(bool on) override;
    bool SetBreak(bool on) override;
    unsigned TakeLineErrors() override;
    void ResumeOutput() override { r_->events.push_back("resume"); }
    void PurgeInput() override;
    void Close() override;

private:
    std::shared_ptr<Record> r_;
    SerialLine current_;
};

// A Hayes modem behind a fake port (its onWrite): echoes each command
// line and answers the init and dial commands at once.
struct ScriptedModem {
    std::string init = "OK";          // the answer to ATV1E1
    std::string dial = "CONNECT 9600";  // the answer to ATD...
    std::string afterConnect = "\r\nlogin: ";  // the host, once connected
    int inits = 0, dials = 0;
    void operator()(FakeSerialPort::Record& r, std::string_view text);

private:
    std::string pending_;
};

}  // namespace qw::platform
