#include "transfer/ascii_send.h"

#include "text/case.h"

namespace qw::transfer {
namespace {

constexpr std::size_t kBlock = 60;
// Delays slept in one go before the window gets a turn.
constexpr int kDelaysPerTurn = 30;

class AsciiSender final : public Engine {
public:
    explicit AsciiSender(EngineContext& c) : c_(c) {}

    void Send(const std::string& file) override {
        EngineRecord& r = c_.record;
        const TransferSettings& o = c_.request.options;
        r.blockSize = int(kBlock);
        r.status = "Initializing";
        const std::string shown = ShownFileName(c_.request, file);
        r.fileName = o.upperCaseNames ? text::AsciiUpper(shown) : shown;
        SendSource src;
        const bool opened = src.Open(file);
        r.fileSize = src.Size();
        Status();
        Log(LogEvent::kTransmitStart);
        if (!opened) return End(kErrNotFound);
        r.status = "Sending data";
        Status();
        int delays = 0;
        uint8_t block[kBlock];
        for (;;) {
            const std::size_t n = src.Read(block, kBlock);
            if (src.Failed()) return End(kErrNotOpen);
            if (n == 0) break;
            for (std::size_t i = 0; i < n; ++i) {
                if (c_.port.Aborted()) return End(kErrAborted);
                std::string out;
                if (!TranslateAscii(o, block[i], out)) return Finish();
                if (!out.empty()) {
                    if (int e = c_.port.Put(reinterpret_cast<const uint8_t*>(out.data()), out.size())) return End(e);
                }
                ++r.bytesTransferred;
                const int wait = (o.charDelayMs > 0 ? o.charDelayMs : 0) + (block[i] == o.eolChar ? o.lineDelayMs : 0);
                if (wait > 0) {
                    c_.port.SleepMillis(wait);
                    if (++delays > kDelaysPerTurn) {
                        delays = 0;
                        c_.port.Yield(0);
                    }
                }
            }
            Status();
            c_.port.Yield(0);
        }
        Finish();
    }

    void Receive(const std::string&) override {
        c_.record.status = "Protocol error";
        End(kErrNotOpen);
    }

private:
    void Status() {
        if (c_.hooks.status) c_.hooks.status();
    }
    void Log(LogEvent e) {
        if (c_.hooks.log) c_.hooks.log(e);
    }
    void Finish() {
        c_.record.status = "Finishing (cleanup)";
        Status();
        if (int e = c_.port.FlushOutput()) return End(e);
        Log(LogEvent::kSuccess);
    }
    void End(int error) {
        c_.record.lastError = error;
        if (c_.record.status == "Sending data" || c_.record.status == "Initializing") c_.record.status = "Protocol error";
        Status();
        Log(LogEvent::kFailure);
    }
    EngineContext& c_;
};

}  // namespace

bool TranslateAscii(const TransferSettings& o, uint8_t b, std::string& out) {
    if (b == '\r') {
        if (o.crHandling == 0) out += '\r';
        else if (o.crHandling == 2) out += "\r\n";
    } else if (b == '\n') {
        if (o.lfHandling == 0) out += '\n';
        else if (o.lfHandling == 2) out += "\r\n";
    } else if (b == 26 && o.stopOnCtrlZ) {
        return false;
    } else {
        // Without "Stop on Ctrl-Z" the byte is data like any other.
        out += char(b);
    }
    return true;
}

std::unique_ptr<Engine> MakeAsciiEngine(EngineContext& ctx) { return std::make_unique<AsciiSender>(ctx); }

}  // namespace qw::transfer
