#include "comm/at_dialer.h"

#include "text/case.h"

namespace qw::comm {
namespace {

constexpr int kLineMillis = 3000;
// A modem gives up on a call by itself (its S7 register, 50 s by default);
// one that stays silent longer than this is not answering any more.
constexpr int kCallMillis = 90000;
constexpr size_t kLineMax = 80;

// One response line: printable bytes up to CR, upper-cased; empty lines
// (the CR LF around verbose results) are skipped. nullopt after the time.
std::optional<std::string> ReadLine(DialIo& io, int totalMs) {
    std::string line;
    int left = totalMs;
    constexpr int kStep = 100;
    while (left > 0) {
        if (io.Aborted()) return std::nullopt;
        std::optional<uint8_t> b = io.ReadByte(left < kStep ? left : kStep);
        if (!b) {
            left -= kStep;
            continue;
        }
        if (*b == '\r' || line.size() >= kLineMax) {
            if (!line.empty()) return line;
            continue;
        }
        if (*b >= 32 && *b < 127) line += text::AsciiUpper(char(*b));
    }
    return std::nullopt;
}

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Lines that come while a call is placed and say nothing about its end.
bool IsProgressLine(const std::string& line) {
    return line == "RING" || line == "RINGING" || line == "DIALTONE" || StartsWith(line, "AT") ||
           StartsWith(line, "CARRIER") || StartsWith(line, "PROTOCOL") || StartsWith(line, "COMPRESSION");
}

// Shows what the modem sends for ms.
void ShowFor(DialIo& io, int ms, bool echo) {
    std::string text;
    for (int left = ms; left > 0; left -= 100) {
        while (auto b = io.ReadByte(0)) text += char(*b);
        if (!io.Wait(100)) break;
    }
    while (auto b = io.ReadByte(0)) text += char(*b);
    if (echo && !text.empty()) io.Show(text);
}

}  // namespace

bool IsConnectLine(const std::string& line) {
    return StartsWith(line, "CONNECT") || line == "1" || line == "5" || line == "10";
}

bool IsFailureLine(const std::string& line) {
    return line == "NO CARRIER" || line == "3" || line == "BUSY" || line == "7" || line == "NO ANSWER" ||
           line == "8" || line == "NO DIALTONE" || line == "NO DIAL TONE" || line == "6" || line == "ERROR" ||
           line == "4" || line == "OK" || line == "0";
}

DialOutcome AtDial(DialIo& io, const DialRequest& req) {
    DialOutcome out;
    auto end = [&](DialResult result, const std::optional<std::string>& line = std::nullopt) {
        out.result = result;
        if (line) out.lastLine = *line;
        if (result == DialResult::kNotResponding) out.message = kModemNotResponding;
        else if (result == DialResult::kFailed) out.message = kBadModemStatus + out.lastLine;
        return out;
    };
    const int attempts = 1 + (req.retries > 0 ? req.retries : 0);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            io.Trace("waiting " + std::to_string(req.waitTenths) + "/10 s before the next attempt");
            if (!io.Wait(req.waitTenths * 100)) return end(DialResult::kAborted);
        }
        out.attempts = attempt + 1;
        ShowFor(io, 1000, req.echo);
        io.Send(req.init + "\r");
        std::optional<std::string> line;
        do line = ReadLine(io, kLineMillis);
        while (line && StartsWith(*line, "AT"));
        if (io.Aborted()) return end(DialResult::kAborted);
        if (!line) return end(DialResult::kNotResponding);
        if (*line != "OK" && *line != "0") return end(DialResult::kFailed, line);
        if (!io.Wait(500)) return end(DialResult::kAborted);

        io.Trace("dialling " + req.number + ", attempt " + std::to_string(attempt + 1));
        io.Send(req.dial + req.number + "\r");
        io.Status(40, kAbortDialHint);
        do {
            line = ReadLine(io, kCallMillis);
            if (line && req.echo) io.Show(*line + "\r\n");
        } while (line && IsProgressLine(*line));
        io.Status(40, "");
        if (io.Aborted()) {
            // The modem is still placing the call: any byte stops it.
            io.Send("\r");
            return end(DialResult::kAborted);
        }
        if (!line) return end(DialResult::kNotResponding);
        // Only a connect result connects: an OK or ERROR after the dial
        // command means the modem never placed a data call.
        if (IsConnectLine(*line)) return end(DialResult::kConnected, line);
        out.lastLine = *line;
        io.Trace("dial attempt " + std::to_string(attempt + 1) + ": " + *line);
    }
    return end(DialResult::kFailed);
}

bool AtHangUp(DialIo& io) {
    // The escape needs a second of silence on each side of it.
    if (!io.Wait(1100)) return false;
    // What the host sent last is not the modem's answer.
    while (io.ReadByte(0)) {
    }
    io.Send("+++");
    std::optional<std::string> line;
    do line = ReadLine(io, 2000);
    while (line && *line == "+++");
    bool ok = false;
    if (line && (*line == "OK" || *line == "0")) {
        io.Send("ATH\r");
        do line = ReadLine(io, 2000);
        while (line && StartsWith(*line, "AT"));
        if (!line) line = ReadLine(io, 3000);
        ok = line && (*line == "OK" || *line == "0");
    }
    return ok;
}

}  // namespace qw::comm
