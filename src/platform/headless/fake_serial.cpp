#include "platform/headless/fake_serial.h"

#include <algorithm>
#include <cstring>

#include "platform/socket.h"

namespace qw::platform {

bool FakeSerialPort::Apply(const SerialLine& line, int* error) {
    if (refuseError) {
        *error = refuseError;
        return false;
    }
    r_->applied.push_back(line);
    current_ = line;
    if (acceptBaud) current_.baud = acceptBaud(line.baud);
    return true;
}

bool FakeSerialPort::Current(SerialLine* line) const {
    *line = current_;
    return true;
}

long FakeSerialPort::Read(uint8_t* buf, size_t n, int* error) {
    if (r_->closed) return 0;
    if (r_->input.empty()) {
        *error = net_error::kWouldBlock;
        return -1;
    }
    n = std::min(n, r_->input.size());
    std::memcpy(buf, r_->input.data(), n);
    r_->input.erase(0, n);
    return long(n);
}

long FakeSerialPort::Write(const uint8_t* data, size_t n, int* error) {
    if (writeRoom == 0) {
        *error = net_error::kWouldBlock;
        return -1;
    }
    if (writeRoom > 0) {
        n = std::min(n, size_t(writeRoom));
        writeRoom -= long(n);
    }
    std::string_view text(reinterpret_cast<const char*>(data), n);
    r_->written.append(text);
    if (onWrite) onWrite(*r_, text);
    return long(n);
}

bool FakeSerialPort::SetDtr(bool on) {
    current_.dtr = on;
    r_->events.push_back(on ? "dtr 1" : "dtr 0");
    return true;
}

bool FakeSerialPort::SetBreak(bool on) {
    r_->events.push_back(on ? "break 1" : "break 0");
    return true;
}

unsigned FakeSerialPort::TakeLineErrors() {
    unsigned bits = pendingErrors;
    pendingErrors = 0;
    return bits;
}

void FakeSerialPort::PurgeInput() {
    r_->input.clear();
    r_->events.push_back("purge");
}

void FakeSerialPort::Close() {
    if (r_->closed) return;
    r_->closed = true;
    r_->events.push_back("close");
}

void ScriptedModem::operator()(FakeSerialPort::Record& r, std::string_view text) {
    pending_.append(text);
    // The escape to command mode comes without a CR.
    if (pending_.rfind("+++", 0) == 0) {
        pending_.erase(0, 3);
        r.input += "\r\nOK\r\n";
    }
    size_t cr;
    while ((cr = pending_.find('\r')) != std::string::npos) {
        const std::string line = pending_.substr(0, cr);
        pending_.erase(0, cr + 1);
        r.input += line + "\r";  // the echo (E1)
        if (line == "ATV1E1") {
            ++inits;
            r.input += "\r\n" + init + "\r\n";
        } else if (line.rfind("ATD", 0) == 0) {
            ++dials;
            r.input += "\r\nRING\r\n\r\n" + dial + "\r\n";
            if (dial.rfind("CONNECT", 0) == 0) r.input += afterConnect;
        } else if (line.rfind("AT", 0) == 0) {
            r.input += "\r\nOK\r\n";
        }
    }
}

}  // namespace qw::platform
