#include "transfer/driver.h"

#include "platform/files.h"
#include "text/case.h"
#include "transfer/transfer_log.h"

namespace qw::transfer {
namespace {

constexpr uint64_t kRefreshMs = 250;

struct Run {
    Run(TransferDriver& driver, uint8_t code) : d(driver), protocol(code) {}
    TransferDriver& d;
    uint8_t protocol;
    ProgressView* view = nullptr;  // the window, unless Receive Quiet is on
    EngineRecord record;
    TransferLog log;
    std::string result{kResultSuccess};
    bool cancelled = false;
    uint64_t started = 0;
    uint64_t lastShown = 0;
    std::string lastStatus;
    std::string lastFile;

    ProgressFields Fields() const { return {protocol, record, d.nowMillis() - started}; }

    bool Aborted() {
        if (!cancelled && view && view->CancelPressed()) {
            cancelled = true;
            record.status = "Cancel requested, aborting";
            Refresh(true);
        }
        return cancelled || (d.grandAbort && d.grandAbort());
    }

    void Refresh(bool force) {
        const uint64_t now = d.nowMillis();
        if (!force && record.status == lastStatus && now - lastShown < kRefreshMs) return;
        lastShown = now;
        lastStatus = record.status;
        if (view) view->Show(Fields());
    }

    void Status() {
        log.Status(record);
        Refresh(false);
    }

    void Log(LogEvent e) {
        log.Event(e, record);
        if (e == LogEvent::kFailure && result == kResultSuccess) result = kResultFileFailed;
        if (e == LogEvent::kSkip) result = kResultSkipped;
        Refresh(true);
    }
};

}  // namespace

TransferOutcome RunTransfer(TransferDriver& d, bool send, TransferRequest req, std::string_view cmdLine) {
    if (d.running) return {std::string(kResultNoEngine), {}};
    const std::string dest = d.destinationDir ? d.destinationDir() : std::string();
    // Which file: the dialog when none was named (XMODEM's receive carries
    // no names, so it asks too).
    if (req.file.empty() && (send || IsXmodem(req.protocol))) {
        if (!d.dialogs) return {std::string(send ? kResultNoFile : kResultNoEngine), {}};
        const std::optional<std::string> chosen =
            d.dialogs->AskSaveFileName(send ? "Send File" : "Receive File", "All files (*.*)", "*", dest);
        if (!chosen || chosen->empty()) return {std::string(kResultCancelled), {}};
        req.file = *chosen;
    }
    if (send && req.protocol != kAscii) {
        const MaskFiles files = FilesOfMask(req.file);
        if (files.paths.empty()) return {std::string(kResultNoFile), {}};
    } else if (send && !platform::FindFile(req.file)) {
        return {std::string(kResultNoFile), {}};
    }
    const EngineFactory& factory = req.protocol < d.engines.size() ? d.engines[req.protocol] : d.engines[0];
    if (!factory || !d.openPort || (d.linkOpen && !d.linkOpen())) return {std::string(kResultNoEngine), {}};

    d.running = true;
    Run run(d, req.protocol);
    run.record.status = "Initializing";
    if (req.options.handshakeRetry > 0) run.record.handshakeRetry = req.options.handshakeRetry;
    std::unique_ptr<TransferPort> port = d.openPort([&run] { return run.Aborted(); });
    EngineHooks hooks;
    hooks.status = [&run] { run.Status(); };
    hooks.log = [&run](LogEvent e) { run.Log(e); };
    hooks.received = [&run, &d](const std::string& path) {
        run.lastFile = path;
        const std::string ext = path.size() >= 4 ? text::AsciiUpper(path.substr(path.size() - 4)) : "";
        if (ext == ".GIF" && d.showPicture && d.showReceivedGif && d.showReceivedGif()) d.showPicture(path);
    };
    hooks.show = d.showText;
    hooks.key = d.takeKey;
    hooks.print = d.printText;
    hooks.askWriteError = d.askWriteError ? d.askWriteError : [&d](std::string_view text) {
        if (!d.dialogs) return 'A';
        const int i = d.dialogs->Ask("QuillWin", text, {"&Ignore", "&Retry", "&Abort"});
        return i == 0 ? 'I' : i == 1 ? 'R' : 'A';
    };
    const command::HostFolders folders = d.folders ? d.folders() : command::HostFolders{};
    ReceivedFiles files(folders, req.options.writeFailAction);

    if (send && req.options.askHostName && d.dialogs) {
        const std::optional<std::string> as = d.dialogs->AskText("As Name", "Enter host file name", "");
        if (!as || as->empty()) req.options.askHostName = false;
        else req.hostName = req.options.includeDirectory ? *as : LastComponent(*as);
    }
    if (req.options.log) {
        const std::string logDir = dest.empty() ? platform::CurrentDirectory() : dest;
        run.log.Open(platform::JoinPath(logDir, kLogFileName), req.protocol, send, cmdLine);
    }
    EngineContext ctx{*port, run.record, hooks, req, files};
    std::unique_ptr<Engine> engine = factory(ctx);
    if (!engine) {
        run.log.Close();
        d.running = false;
        return {std::string(kResultNoEngine), {}};
    }
    run.started = d.nowMillis();
    if (!(d.quiet && d.quiet())) run.view = d.progress;
    if (run.view) run.view->Open(run.Fields());
    // XMODEM, YMODEM and ZMODEM need all eight bits of every byte; Kermit
    // prefixes the eighth and the ASCII sender sends text.
    const std::function<void()> restoreLine =
        req.protocol >= kXmodem && d.binaryLine ? d.binaryLine() : std::function<void()>();
    if (send) engine->Send(req.file);
    else engine->Receive(req.file);
    port->FlushOutput();
    if (restoreLine) restoreLine();
    if (run.view) run.view->Close();
    run.log.Close();
    engine.reset();
    d.running = false;
    if (run.cancelled) run.result = kResultCancelled;
    if (!send && !run.lastFile.empty()) d.lastReceived = run.lastFile;
    return {run.result, run.lastFile, run.record.interrupted};
}

}  // namespace qw::transfer
