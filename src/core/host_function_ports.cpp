#include "core/host_function_ports.h"

#include "keyboard/keys_file.h"
#include "platform/files.h"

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

bool HostFilesInDownloadDir::OpenOutput(const std::string& name) {
    CloseOutput();
    std::optional<std::string> path = interp_.ResolveHostPath(name);
    if (!path || platform::DirectoryExists(*path)) return false;
    // A new file: what the host sends replaces what was there.
    if (!platform::WriteFileAtomic(*path, {})) return false;
    outputPath_ = *path;
    return true;
}

bool HostFilesInDownloadDir::OpenInput(const std::string& name) {
    std::optional<std::string> path = interp_.ResolveHostPath(name);
    if (!path || !platform::FileExists(*path)) return false;
    inputPath_ = *path;
    return true;
}

bool HostFilesInDownloadDir::WriteOutput(std::string_view bytes, std::string* error) {
    if (outputPath_.empty()) {
        *error = "NO OUTPUT FILE OPEN";
        return false;
    }
    if (output_.size() + bytes.size() > kMaxOutput) {
        *error = "OUTPUT FILE TOO LARGE: " + outputPath_;
        return false;
    }
    std::vector<uint8_t> next = output_;
    next.insert(next.end(), bytes.begin(), bytes.end());
    if (!platform::WriteFileAtomic(outputPath_, next)) {
        *error = "UNABLE TO WRITE FILE: " + outputPath_;
        return false;
    }
    output_ = std::move(next);
    return true;
}

void HostFilesInDownloadDir::CloseOutput() {
    outputPath_.clear();
    output_.clear();
}

void HostFilesInDownloadDir::ShowTransferStatus() {
    if (!status) return;
    if (!outputPath_.empty())
        status("OUTPUT FILE: " + outputPath_ + "  " + std::to_string(output_.size()) + " BYTES");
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
      aux_([link = p.link](std::string_view t) { comm::TraceNote(*link, t); }) {
    engine::HostWaits waits;
    waits.clock = p.clock;
    waits.pump = std::move(pump);
    waits.aborted = [this, ending = std::move(ending)] {
        return parts_.interp->State().grandAbort || (ending && ending());
    };
    waits.starting = [this] { parts_.interp->State().grandAbort = false; };
    invoked_ = std::make_unique<engine::HostInvoked>(
        std::move(waits),
        engine::HostInvoked::Ports{&commands, &printing, &keys, &transfers_, &aux_, &files, &messages});
}

void HostFunctionsOfProgram::SetStatus(std::function<void(std::string_view)> status) {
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
    c.zmodemAutoReceive = zmodemAutoReceive;
    return invoked_->Receive(in, stop);
}

}  // namespace qw::core
