#pragma once
// The transfer log "xfer.log": created anew for each transfer, one line per
// event, CR LF after each as the logs of the program always had.
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "transfer/engine.h"

namespace qw::transfer {

inline constexpr const char* kLogFileName = "xfer.log";

class TransferLog {
public:
    // Creates (replaces) the log; false when it cannot be written.
    bool Open(const std::string& path, uint8_t protocol, bool send, std::string_view cmdLine);
    bool IsOpen() const { return out_.is_open(); }
    void Line(std::string_view text);
    // The log procedure: one line for the first event of a kind in a row.
    void Event(LogEvent e, const EngineRecord& r);
    // The status procedure's lines.
    void Status(const EngineRecord& r);
    // False when the log could not be written whole.
    bool Close();

private:
    std::ofstream out_;
    bool haveLast_ = false;
    LogEvent last_{};
    int lastTotalErrors = 0;
    std::string lastStatus_;
};

}  // namespace qw::transfer
