#include "transfer/transfer_log.h"

namespace qw::transfer {

bool TransferLog::Open(const std::string& path, uint8_t protocol, bool send, std::string_view cmdLine) {
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) return false;
    haveLast_ = false;
    lastTotalErrors = 0;
    lastStatus_.clear();
    Line("Quill File Transfer");
    Line("  Protocol: " + std::string(LogProtocolName(protocol)) + (send ? " Send  CmdLine: " : " Recv  CmdLine: ") +
         std::string(cmdLine));
    return true;
}

void TransferLog::Line(std::string_view text) {
    if (!out_.is_open()) return;
    out_ << text << "\r\n";
}

void TransferLog::Event(LogEvent e, const EngineRecord& r) {
    if (haveLast_ && last_ == e) return;
    haveLast_ = true;
    last_ = e;
    const std::string code = std::to_string(r.lastError);
    switch (e) {
        case LogEvent::kReceiveStart:
        case LogEvent::kTransmitStart:
            Line(std::string(e == LogEvent::kReceiveStart ? "Starting receive, File Name: " : "Starting transmit, File Name: ") +
                 r.fileName.substr(0, 157) + "  File Size: " + std::to_string(r.fileSize));
            break;
        case LogEvent::kSuccess: Line("Transfer complete, Bytes Transferred: " + std::to_string(r.bytesTransferred)); break;
        case LogEvent::kFailure: Line("Transfer failed: " + r.status + " " + code); break;
        case LogEvent::kSkip: Line("File skipped: " + r.status + " " + code); break;
    }
}

void TransferLog::Status(const EngineRecord& r) {
    if (!out_.is_open()) return;
    if (r.status != "Sending data" && r.status != "Receiving data") {
        // A status is written once as it changes, not at every refresh.
        if (r.status == lastStatus_) return;
        lastStatus_ = r.status;
        Line("  " + r.status + " " + std::to_string(r.lastError));
        return;
    }
    lastStatus_ = r.status;
    if (r.totalErrors == lastTotalErrors) return;
    lastTotalErrors = r.totalErrors;
    Line(" Last Error: " + std::to_string(r.lastError));
    Line("    Errors: " + std::to_string(r.totalErrors) + "  Bytes Transferred: " + std::to_string(r.bytesTransferred) +
         "  Bytes Remaining: " + std::to_string(r.RemainingBytes()));
}

bool TransferLog::Close() {
    if (!out_.is_open()) return true;
    out_.flush();
    const bool ok = bool(out_);
    out_.close();
    return ok;
}

}  // namespace qw::transfer
