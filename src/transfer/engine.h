#pragma once
// What every protocol engine shares: the record the progress window and the
// log read, the procedures the driver gives it, and how it is made and run.
// An engine runs on the one thread; every wait goes through the port's
// yield, so the window keeps working and Cancel is seen at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "transfer/port.h"
#include "transfer/received_file.h"
#include "transfer/transfer_codes.h"
#include "transfer/transfer_options.h"

namespace qw::transfer {

inline constexpr std::size_t kMaxFileName = 128;

// What the status window and the log call the file at `path`: the URL it
// was fetched from, else the path; at most kMaxFileName bytes.
inline std::string ShownFileName(const TransferRequest& r, const std::string& path) {
    return (!r.sourceUrl.empty() && path == r.file ? r.sourceUrl : path).substr(0, kMaxFileName);
}

struct EngineRecord {
    std::string fileName;  // current file, full path
    uint64_t fileSize = 0;  // 0 when unknown
    uint64_t bytesTransferred = 0;
    int blockErrors = 0;
    int totalErrors = 0;
    int blockSize = 0;
    uint8_t blockCheck = 0;
    std::string status;
    int lastError = 0;
    int handshakeRetry = 10;
    bool interrupted = false;  // the user cut a file or the batch short
    uint64_t RemainingBytes() const { return fileSize > bytesTransferred ? fileSize - bytesTransferred : 0; }
};

enum class LogEvent : uint8_t { kReceiveStart, kTransmitStart, kSuccess, kFailure, kSkip };

// The driver's procedures.
struct EngineHooks {
    // At every state change and at least every second.
    std::function<void()> status;
    // At each file's start, success, failure and skip.
    std::function<void(LogEvent)> log;
    // A received file reached its place (its full path).
    std::function<void(const std::string&)> received;
    // Text for the terminal screen (a server's answer).
    std::function<void(std::string_view)> show;
    // The next key the user typed, or -1 (the stop-and-wait Kermit's
    // interrupt keys).
    std::function<int()> key;
    // A received file could not be written: 'I' go on without the piece,
    // 'R' write it again, 'A' give up.
    std::function<char(std::string_view)> askWriteError;
    // Bytes for the printer (a file received under the name "LPT:"); false
    // when they could not be printed.
    std::function<bool(std::string_view)> print;
};

struct EngineContext {
    TransferPort& port;
    EngineRecord& record;
    EngineHooks& hooks;
    const TransferRequest& request;
    // Where received files go and what happens to an existing one.
    ReceivedFiles& files;
};

class Engine {
public:
    virtual ~Engine() = default;
    // Sends the file or every file of the mask.
    virtual void Send(const std::string& fileOrMask) = 0;
    // Receives; `file` is the name chosen for a protocol without names.
    virtual void Receive(const std::string& file) = 0;
};

// What every engine holds and how it reports: the port, the progress
// record and the driver's hooks.
class EngineBase : public Engine {
protected:
    explicit EngineBase(EngineContext& c) : c_(c), port_(c.port), rec_(c.record) {}
    void SetStatus(std::string_view s) {
        rec_.status = std::string(s);
        Status();
    }
    void Status() {
        if (c_.hooks.status) c_.hooks.status();
    }
    void Log(LogEvent e) {
        if (c_.hooks.log) c_.hooks.log(e);
    }
    // The files of a mask to send; none: "File error" with the reason,
    // logged as a failure.
    std::optional<MaskFiles> FilesToSend(const std::string& mask) {
        MaskFiles files = FilesOfMask(mask);
        if (!files.paths.empty()) return files;
        rec_.lastError = files.error;
        rec_.status = "File error";
        Log(LogEvent::kFailure);
        return std::nullopt;
    }

    EngineContext& c_;
    TransferPort& port_;
    EngineRecord& rec_;
};

// Makes the engine of a protocol code, or nullptr when the program has none.
using EngineFactory = std::function<std::unique_ptr<Engine>(EngineContext&)>;

}  // namespace qw::transfer
