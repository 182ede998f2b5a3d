#include "app/host_function_ports.h"

#include "keyboard/keys_file.h"
#include "keyboard/type_ahead_ring.h"
#include "platform/files.h"
#include "transfer/transfer_options.h"

namespace qw::core {

// ---- printing ----------------------------------------------------------------

void PassthroughOfPrintStream::Start(std::string_view stop) {
    // One stop pattern per start: the print stream's controller-off slot
    // carries it whatever the start was.
    print::StartPassthrough(state_, pass_, print::PassthroughMode::kController, {"", std::string(stop)});
}

engine::PassthroughPort::Fed PassthroughOfPrintStream::Feed(std::span<const uint8_t> bytes, bool moreWaiting) {
    const print::FeedResult r = print::FeedPassthrough(
        state_, pass_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), moreWaiting, hooks);
    return {r.consumed, r.finished || !pass_.active};
}

// ---- keys ------------------------------------------------------------------------

bool HostKeysOfKeyboard::Define(uint16_t code, std::span<const uint8_t> bytes) {
    return keyboard::Define(k_.map, code, bytes, false, keyboard::KeyLayer::kHost);
}

std::vector<std::pair<uint16_t, std::string>> HostKeysOfKeyboard::HostDefinitions() const {
    std::vector<std::pair<uint16_t, std::string>> out;
    for (const keyboard::KeyDefinition& d : k_.map.entries)
        if (d.layer == keyboard::KeyLayer::kHost) out.emplace_back(d.code, std::string(d.data.begin(), d.data.end()));
    return out;
}

void HostKeysOfKeyboard::LoadKeysFile(const std::string& name) {
    for (const std::string& dir : dirs_) {
        std::optional<std::string> path = platform::FindFile(platform::JoinPath(dir, name));
        if (!path) continue;
        // Merged: the user's own keys file stays the current one.
        std::string current = k_.keysFileName;
        if (keyboard::LoadKeysFile(k_.map, current, *path, false)) return;
    }
    if (status) status("UNABLE TO READ KEYFILE: " + name);
}

// ---- files -----------------------------------------------------------------------

bool GrowingFile::Open(const std::string& path) {
    Close();
    if (!file_.Open(path)) return false;
    path_ = path;
    return true;
}

bool GrowingFile::Append(std::string_view bytes, std::string* error) {
    if (path_.empty()) {
        *error = "NO OUTPUT FILE OPEN";
        return false;
    }
    if (file_.Size() + bytes.size() > kMaxSize) {
        *error = "OUTPUT FILE TOO LARGE: " + path_;
        return false;
    }
    if (!file_.Append(bytes)) {
        *error = "UNABLE TO WRITE FILE: " + path_;
        return false;
    }
    return true;
}

void GrowingFile::Close() {
    file_.Finish();
    path_.clear();
}

namespace {
constexpr std::string_view kRefused = "HOST FILE REFUSED:";
}  // namespace

bool HostFilesInDownloadDir::OpenOutput(const std::string& name) {
    output_.Close();
    std::optional<std::string> path = interp_.HostFileToWrite(kRefused, name);
    // A new file: what the host sends replaces what was there.
    return path && output_.Open(*path);
}

bool HostFilesInDownloadDir::OpenInput(const std::string& name) {
    std::optional<std::string> path = interp_.HostFileToSend(kRefused, name);
    if (!path) return false;
    inputPath_ = *path;
    return true;
}

bool HostFilesInDownloadDir::WriteOutput(std::string_view bytes, std::string* error) {
    return output_.Append(bytes, error);
}

void HostFilesInDownloadDir::CloseOutput() { output_.Close(); }

void HostFilesInDownloadDir::ShowTransferStatus() {
    if (!status) return;
    if (output_.IsOpen())
        status("OUTPUT FILE: " + output_.Path() + "  " + std::to_string(output_.Size()) + " BYTES");
    else if (!inputPath_.empty())
        status("INPUT FILE: " + inputPath_);
    else
        status("NO FILE OPEN");
}

// ---- messages --------------------------------------------------------------

void HostMessagesOfProgram::AuxDebug(std::string_view line) {
    if (!settings::Get(record_, settings::kAuxDebug)) return;
    auxDebugText += line;
    // The window shows the last part of a long run.
    constexpr std::size_t kKeep = 256 * 1024;
    if (auxDebugText.size() > kKeep) auxDebugText.erase(0, auxDebugText.size() - kKeep);
    if (showAuxDebug) showAuxDebug(line);
}

// ---- the auxiliary port ------------------------------------------------------

bool AuxOfSettings::Open() {
    if (comm::AuxIsOpen(device_)) return true;
    const std::string name = settings::Get(record_, settings::kAuxPortName);
    const comm::AuxParameters params{comm::AuxLineOfRecord(record_)};
    return comm::AuxOpen(device_, name, &params);
}

void AuxOfSettings::Close() {
    inputMode_ = false;
    comm::AuxClose(device_);
}

std::string AuxOfSettings::Read() {
    const std::size_t n = comm::AuxAvailable(device_);
    return n ? comm::AuxRead(device_, n) : std::string();
}

bool AuxOfSettings::Write(std::string_view bytes) { return comm::AuxWrite(device_, bytes); }

std::optional<std::string> AuxOfSettings::InputBytes() {
    if (!inputMode_ || !comm::AuxIsOpen(device_)) return std::nullopt;
    std::string bytes = Read();
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

void AuxOfSettings::Configure(const std::string& name, long speed) {
    settings::Set(record_, settings::kAuxPortName, name);
    if (speed > 0) settings::Set(record_, settings::kAuxPortSpeed, uint32_t(speed));
}

// ---- the whole -----------------------------------------------------------------

HostFunctionsOfProgram::HostFunctionsOfProgram(const Parts& p, std::function<void()> pump,
                                               std::function<bool()> ending)
    : commands(*p.interp, *p.clock),
      printing(*p.print),
      keys(*p.keyboard, p.keysFileDirs),
      files(*p.interp),
      messages(*p.record, *p.dialogs),
      parts_(p),
      transfers_([link = p.link](std::string_view t) { comm::TraceNote(*link, t); }),
      aux_(*p.record, auxDevice) {
    auxDevice.open = p.link->openSerial;
    auxDevice.clock = p.clock;
    // The AUX diagnostics go to the message line while "AUX-DEBUG" is on.
    auxDevice.diagnostic = [this](const std::string& text) {
        if (settings::Get(*parts_.record, settings::kAuxDebug) && status_) status_(text);
    };
    engine::HostWaits waits;
    waits.clock = p.clock;
    waits.pump = std::move(pump);
    waits.aborted = [this, ending = std::move(ending)] {
        return parts_.interp->State().grandAbort || (ending && ending()) ||
               (passthroughByHand_ && !keyboard::RingEmpty(parts_.keyboard->ring));
    };
    waits.starting = [this] { parts_.interp->State().grandAbort = false; };
    if (p.frames)
        framedText_ = std::make_unique<transfer::FramedTextReceiver>(
            *p.frames, files, messages, [this] { return settings::Get(*parts_.record, settings::kC332TildeDecoding) != 0; });
    invoked_ = std::make_unique<engine::HostInvoked>(
        std::move(waits),
        engine::HostInvoked::Ports{&commands, &printing, &keys, p.transfers ? p.transfers : &transfers_, &aux_,
                                   &files, &messages, framedText_.get()});
}

void HostFunctionsOfProgram::PassthroughByHand(engine::Interpreter& in) {
    engine::ScanMatch m;
    m.token = uint16_t(engine::Token::PRINT_CONTROLLER_ON);
    const bool stopWas = in.stopRequested;
    passthroughByHand_ = true;
    invoked_->HostToken(in, engine::Token::PRINT_CONTROLLER_ON, m, {});
    invoked_->RunPending(in);
    passthroughByHand_ = false;
    in.stopRequested = stopWas;
    keyboard::RingTake(parts_.keyboard->ring);  // the key that ended it goes nowhere else
}

void HostFunctionsOfProgram::SetStatus(std::function<void(std::string_view)> status) {
    status_ = status;
    keys.status = status;
    files.status = status;
    messages.status = status;
    printing.hooks.notice = std::move(status);
}

std::size_t HostFunctionsOfProgram::Receive(engine::Interpreter& in, const std::function<bool()>& stop) {
    using namespace settings;
    const Record& r = *parts_.record;
    engine::HostFunctionsConfig& c = invoked_->config;
    c.dc1Commands = Get(r, kHostCommandsDc1);
    c.fsCommands = Get(r, kHostCommandsFs);
    c.dc2Print = Get(r, kCtrlRPassthrough);
    c.ctrlXPrint = Get(r, kCtrlXPassthrough);
    c.receiveQuiet = Get(r, kReceiveQuiet);
    c.kermitAutoReceive = Get(r, kKermitAutoReceive) != 0;
    c.zmodemAutoReceive = transfer::ReadZmodemSettings(r).autoReceive;
    return invoked_->Receive(in, stop);
}

}  // namespace qw::core

namespace qw::core {

bool HostFunctionsOfProgram::StartCapture(engine::Interpreter& in, uint8_t destination, const std::string& path) {
    StopCapture(in);
    const uint8_t setting = settings::Get(*parts_.record, settings::kCaptureControls);
    const engine::CaptureMode mode = setting <= 2 ? engine::CaptureMode(setting) : engine::CaptureMode::kFormatted;
    auto text = [this](std::u16string_view line) {
        if (encode) return encode(line);
        std::string out;
        for (char16_t u : line) out += u < 256 ? char(u) : '?';
        return out;
    };
    if (destination == 2) {
        print::PrintState* ps = parts_.print;
        capture.passText = [ps, text](std::u16string_view line) { return print::PrintCaptureLine(*ps, text(line)); };
        capture.passBytes = [ps](std::string_view bytes) { return print::PrintText(*ps, bytes); };
    } else if (destination == 3) {
        if (!captureFile_.Open(path)) {
            if (status_) status_("UNABLE TO OPEN CAPTURE FILE: " + path);
            return false;
        }
        capture.passText = [this, text](std::u16string_view line) {
            std::string error;
            return captureFile_.Append(text(line) + "\r\n", &error);
        };
        capture.passBytes = [this](std::string_view bytes) {
            std::string error;
            return captureFile_.Append(bytes, &error);
        };
    } else {
        return false;
    }
    capture.failed = [this] {
        captureFile_.Close();
        parts_.dialogs->Message("QuillWin", print::kCaptureFailed);
    };
    in.capture = &capture;
    engine::SetCapture(in, destination, mode);
    return true;
}

void HostFunctionsOfProgram::StopCapture(engine::Interpreter& in) {
    if (in.capture == &capture) engine::SetCapture(in, 0, capture.mode);
    captureFile_.Close();
}

}  // namespace qw::core
