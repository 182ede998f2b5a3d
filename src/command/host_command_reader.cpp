#include "command/host_command_reader.h"

namespace qw::command {

namespace {

void AskToSuppress(Interpreter& interp) {
    if (interp.User().YesNo("Error in command from host.  Suppress commands from host?")) {
        interp.State().suppressHost = true;
        interp.User().Status("Suppressing commands from host");
    }
}

}  // namespace

void RunHostCommand(Interpreter& interp, const std::string& text) {
    interp.Execute(text, 0, Source::kHost);
    const CommandState& st = interp.State();
    if (!st.ok && (st.result == kResultOk || st.result == kResultUnknown)) AskToSuppress(interp);
}

bool HostCommandReader::Begin() {
    if (interp_.State().suppressHost) return false;
    active_ = true;
    overlong_ = false;
    text_.clear();
    deadline_ = clock_.MonotonicMillis() + kHostCommandMillis;
    return true;
}

bool HostCommandReader::Feed(uint8_t b) {
    if (!active_) return false;
    if (clock_.MonotonicMillis() > deadline_) {
        GiveUp();
        return false;
    }
    if (b == 0x13 || b == 0x1D || b == 0x1F) {
        if (b == 0x13 && resumeTransmission) resumeTransmission();
        std::string text;
        text.swap(text_);
        active_ = false;
        // A cut command is not the one the host sent: it fails unrun.
        if (overlong_) GiveUp();
        else RunHostCommand(interp_, text);
        return false;
    }
    if (text_.size() < kMaxHostCommand) text_ += char(b);
    else overlong_ = true;
    if (echo) echo(b);
    return true;
}

void HostCommandReader::Poll() {
    if (active_ && clock_.MonotonicMillis() > deadline_) GiveUp();
}

void HostCommandReader::GiveUp() {
    active_ = false;
    text_.clear();
    // A command that never ended counts as not understood.
    interp_.State().ok = false;
    interp_.State().result = kResultOk;
    AskToSuppress(interp_);
}

}  // namespace qw::command
