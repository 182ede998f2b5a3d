#include "core/program.h"

#include <algorithm>

#include "keyboard/key_codes.h"

namespace qw::core {

void Program::SetPendingCommand(std::string line) {
    if (line.size() > kMaxPendingCommand) line.resize(kMaxPendingCommand);
    st_.pendingCommand = std::move(line);
}

void Program::QueueString(std::string text) {
    if (text.size() > kMaxPendingString) text.resize(kMaxPendingString);
    st_.pendingString += text;
    if (st_.pendingString.size() > kMaxPendingString) st_.pendingString.resize(kMaxPendingString);
}

void Program::QueueLine(std::string line) {
    if (line.size() > kMaxPendingLine) line.resize(kMaxPendingLine);
    st_.pendingLine = std::move(line);
}

void Program::QueueWide(std::u16string text) { st_.pendingWide += text; }

bool Program::RequestEnd(uint8_t state) {
    if (state == kRunning) return false;
    if (state != kQuitAfterDrop && !s_.settings->ExitCheck(true)) return false;
    st_.runState = state;
    return true;
}

void Program::ArmAutoLogin() {
    SpineSettings v = s_.settings->Values();
    uint8_t kind = v.connectionKind;
    bool skip = (kind == kKindTelnet && s_.connection->SecureLoginDone()) || kind == kKindSsh ||
                kind == kKindSerial || !v.autoLogin || s_.keyboard->KeyRunActive() ||
                (v.userName.empty() && v.password.empty());
    // rlogin hands the host the user name itself: only a password is left
    // to answer.
    const bool nameGiven = kind == kKindRlogin;
    if (skip || (nameGiven && v.password.empty())) {
        st_.autoLogin.Disarm();
        return;
    }
    st_.autoLogin.Arm(v.loginPrompts, v.passwordPrompt, v.userName, v.password, nameGiven);
}

void Program::OnReceivedPrintable(char c) {
    if (auto answer = st_.autoLogin.OnByte(c)) QueueString(*answer);
}

void Program::NoteSendFailure() {
    st_.lastStatusMessage = "UNABLE TO TRANSMIT";
    s_.screen->StatusMessage(st_.lastStatusMessage);
}

// The connection layer takes at most kMaxSendBytes a send: longer text goes
// in consecutive pieces, so none of it is cut off.
bool Program::SendText(const std::string& text) {
    for (size_t i = 0; i < text.size(); i += kMaxSendBytes) {
        if (!s_.connection->Send(std::string_view(text).substr(i, kMaxSendBytes))) {
            NoteSendFailure();
            return false;
        }
    }
    return true;
}

// One byte chosen by the transmit step: TAB by the tab rule, CR as the line
// end when auto line feed is on, and the line bookkeeping after a CR.
bool Program::SendByte(char c) {
    SpineSettings v = s_.settings->Values();
    std::string bytes(1, c);
    if (c == '\t') bytes = s_.keyboard->TabBytes();
    else if (c == '\r' && v.autoLineFeed) bytes = v.lineEnd;
    bool ok = SendText(bytes);
    if (c == '\r') {
        st_.lineSent = true;
        if (v.halfDuplexLine) st_.hostReady = false;
        st_.inputDelay = {};
        st_.lineSentChange = s_.screen->ChangeCount();
        st_.lineSentPrompts = s_.screen->PromptCount();
    }
    return ok;
}

void Program::HostAnswered() {
    st_.lineSent = false;
    st_.hostReady = true;
    st_.inputDelay = {};
}

// Only half-duplex line mode waits for the host after a line. Its prompt (a
// BEL) ends the wait at once; otherwise its answer does, once the host has
// been quiet for the input delay, so a prompt without a BEL is waited for
// too, and a host that answers at all never leaves the keyboard stuck.
void Program::FollowHostAnswer(const SpineSettings& v) {
    if (!st_.lineSent && st_.hostReady) return;
    if (!v.halfDuplexLine || s_.screen->PromptCount() != st_.lineSentPrompts) return HostAnswered();
    if (s_.screen->ChangeCount() != st_.lineSentChange) {
        st_.lineSentChange = s_.screen->ChangeCount();
        st_.inputDelay = clock_.AfterTenths(v.inputDelayTenths);
    }
    if (clock_.Passed(st_.inputDelay)) HostAnswered();
}

bool Program::KeyboardLocked(const SpineSettings& v) const { return v.keyboardLock && !s_.screen->HostReady(); }

void Program::LockAfterReturn(const SpineSettings& v, std::string_view sent) {
    if (v.lockAfterReturn && sent.find('\r') != std::string_view::npos) s_.screen->SetHostReady(false);
}

// While the host holds the keyboard, each byte it sends starts the time-out
// again; when it runs out: a beep, the keyboard unlocked and the last line
// sent again, as RETRANSMIT does.
void Program::CheckLockTimeout(bool locked) {
    if (!locked || st_.lockTimeoutTenths == 0) {
        st_.lockTimeout = {};
        return;
    }
    if (!st_.lockTimeout.armed || s_.screen->ChangeCount() != st_.lockSeenChange) {
        st_.lockTimeout = clock_.AfterTenths(st_.lockTimeoutTenths);
        st_.lockSeenChange = s_.screen->ChangeCount();
    } else if (clock_.Passed(st_.lockTimeout)) {
        st_.lockTimeout = {};
        s_.screen->Bell();
        s_.screen->SetHostReady(true);
        if (onLockTimeout) onLockTimeout();
        else st_.retransmitRequest = true;
    }
}

bool Program::TransmitStep() {
    SpineSettings v = s_.settings->Values();
    CheckLockTimeout(KeyboardLocked(v));
    FollowHostAnswer(v);
    // Replies answer the host whatever else waits, each one whole: the
    // emulation's that fit one send go now, the others at the next steps
    // (the screen keeps them, within its bound); the commands' follow.
    if (std::string r = s_.screen->TakeReplies(kMaxSendBytes) + s_.commands->TakeReplies(); !r.empty())
        SendText(r);
    bool blocked = !st_.hostReady || KeyboardLocked(v) || st_.waitFor.armed || st_.sendDelay.armed;
    bool sent = false;
    if (blocked) {
        if (st_.waitFor.armed && clock_.Passed(st_.waitFor)) {
            st_.waitFor = {};
            if (onWaitForExpired && onWaitForExpired()) {
                // the error key took the failure
            } else if (v.connectFailureKey && s_.keyboard->HasDefinition(v.connectFailureKey)) {
                s_.keyboard->StartKeyRun(v.connectFailureKey);
            }
        }
        if (st_.sendDelay.armed && clock_.Passed(st_.sendDelay)) st_.sendDelay = {};
    } else {
        if (st_.retransmitRequest) {
            st_.retransmitRequest = false;
            sent = true;
            if (SendText(st_.lastLineSent)) SendByte('\r');
        } else if (auto line = s_.aux->NextTransmitFileLine()) {
            sent = true;
            SendText(*line);
        } else if (!st_.pendingString.empty()) {
            std::string text;
            text.swap(st_.pendingString);
            sent = true;
            if (text.size() == 1) SendByte(text[0]);
            else SendText(text);
        } else if (!st_.pendingWide.empty()) {
            std::string bytes = s_.aux->EncodeForHost(st_.pendingWide);
            st_.pendingWide.clear();
            sent = true;
            for (size_t i = 0; i < bytes.size(); i += kWidePieceBytes)
                if (!SendText(bytes.substr(i, kWidePieceBytes))) break;  // the rest is dropped
        } else if (!st_.pendingLine.empty()) {
            st_.lastLineSent.swap(st_.pendingLine);
            st_.pendingLine.clear();
            sent = true;
            if (SendText(st_.lastLineSent)) SendByte('\r');
        } else if (auto paste = s_.aux->NextPasteLine()) {
            sent = true;
            std::string line = *paste;
            bool endsWithCr = !line.empty() && line.back() == '\r';
            if (endsWithCr) line.pop_back();
            if (SendText(line) && endsWithCr) SendByte('\r');
        } else if (auto block = s_.screen->NextBlockLine()) {
            sent = true;
            SendText(*block);
        } else if (auto piece = s_.keyboard->NextMacroPiece()) {
            sent = true;
            if (piece->size() == 1) SendByte((*piece)[0]);
            else SendText(*piece);
            LockAfterReturn(v, *piece);
        } else if (auto aux = s_.aux->AuxTwoWayBytes()) {
            sent = true;
            SendText(*aux);
        } else if (s_.keyboard->HasKey()) {
            std::string bytes;
            const bool fromDefinition = s_.keyboard->KeyRunActive();
            sent = s_.keyboard->TakeKey(bytes);
            if (bytes.size() == 1) SendByte(bytes[0]);
            else SendText(bytes);
            if (fromDefinition) LockAfterReturn(v, bytes);
        }
    }
    if (!sent) IdleWork();
    RefreshStatus();
    ShowIndicators(v);
    return sent;
}

StatusIndicators Program::Indicators(const SpineSettings& v) const {
    StatusIndicators i;
    i.page = s_.screen->ShownPage();
    i.aux = s_.aux->AuxTwoWay();
    i.keyboardLocked = KeyboardLocked(v) || !st_.hostReady;
    i.held = s_.keyboard->ScrollLockHold();
    i.recordingMacro = s_.commands->Recording();
    return i;
}

// The window hears of the indicators when one of them changes. The transmit
// step runs in every turn of the loop and in the nested loops of long
// operations, so a change shows within a turn.
void Program::ShowIndicators(const SpineSettings& v) {
    const StatusIndicators now = Indicators(v);
    if (st_.shownIndicators == now) return;
    st_.shownIndicators = now;
    s_.window->ShowIndicators(now);
}

void Program::IdleWork() {
    if (st_.idleBell.armed && clock_.Passed(st_.idleBell)) {
        s_.screen->Bell();
        st_.idleBell = clock_.After(kIdleBellTicks);
    }
    s_.aux->PrintFlushTimer();
}

// The status line follows at most once a tick.
void Program::RefreshStatus() {
    const uint32_t now = clock_.Now();
    if (now == st_.lastStatusTick) return;
    if (st_.statusRefreshRequested) {
        s_.screen->RefreshStatus(st_.fullStatusRefresh);
        st_.statusRefreshRequested = false;
        st_.fullStatusRefresh = false;
    }
    st_.lastStatusTick = now;
}

bool Program::ExitOnCheckOwed() const {
    return !st_.exitOn.empty() && s_.screen->ChangeCount() != st_.exitOnCheckedChange;
}

bool Program::ReceiveWanted() const {
    return !s_.keyboard->ScrollLockHold() &&
           !(s_.screen->ReceptionSuppressed() && s_.screen->BytesWaiting() <= kSuppressedBytes);
}

uint64_t Program::NextDue(bool sent) const {
    // Work at hand: received bytes the last receive step left, replies
    // that did not fit its send, a command, key events the window handed over.
    if ((s_.screen->BytesWaiting() > 0 && ReceiveWanted()) || s_.screen->RepliesWaiting() ||
        !st_.pendingCommand.empty() || s_.keyboard->KeyEventWaiting())
        return 0;
    uint64_t due = kNothingDue;
    // Queued text goes out a piece a tick, as before; the status line and
    // the search for the --exit-on text follow at the next tick.
    if (sent || st_.statusRefreshRequested || ExitOnCheckOwed()) due = clock_.NextTickAt();
    // Each deadline is due the moment Passed turns true, and only where the
    // loop looks at it then.
    auto at = [&](const Deadline& d, bool looked) {
        if (d.armed && looked) due = std::min(due, d.atMillis + 1);
    };
    at(st_.waitFor, true);
    at(st_.sendDelay, true);
    at(st_.inputDelay, true);
    at(st_.idleBell, !sent);
    at(st_.runTimeLimit, true);
    at(st_.exitAfter, true);
    at(st_.lockTimeout, true);
    return std::min({due, s_.connection->NextDue(), s_.aux->NextDue()});
}

// Nothing more to do this turn: sleep until an event comes or something is
// due. Something due that its part did not take is looked at again after a
// millisecond, never in a spin.
void Program::Rest(bool sent) {
    const uint64_t due = NextDue(sent);
    if (due == 0) return;
    if (due == kNothingDue) return s_.window->WaitForEvents(-1);
    const uint64_t now = clock_.Millis();
    const uint64_t wait = due > now ? due - now : 1;
    s_.window->WaitForEvents(int(std::min<uint64_t>(wait, 1u << 30)));
}

void Program::RunPendingCommand() {
    std::string line;
    line.swap(st_.pendingCommand);
    st_.statusRefreshRequested = true;  // keyboard-lock indicator
    uint32_t result = s_.commands->Run(line);
    if (result == 0) {
        st_.lastStatusMessage = "INVALID FUNCTION";
        s_.screen->StatusMessage(st_.lastStatusMessage);
    }
    st_.statusRefreshRequested = true;
    st_.fullStatusRefresh = true;
}

void Program::CheckRunControls() {
    if (st_.exitAfter.armed && clock_.Passed(st_.exitAfter)) st_.runState = kQuit;
    // The screen is searched at most once a tick: a flood changes it
    // thousands of times a second, and a search costs more than the bytes.
    if (ExitOnCheckOwed() && clock_.Now() != st_.exitOnCheckedTick) {
        st_.exitOnCheckedChange = s_.screen->ChangeCount();
        st_.exitOnCheckedTick = clock_.Now();
        for (int r = 1; r <= s_.screen->Rows(); ++r) {
            if (s_.screen->RowText(r).find(st_.exitOn) != std::string::npos) {
                st_.runState = kQuit;
                break;
            }
        }
    }
}

void Program::Step() {
    s_.connection->Poll();
    int key = -1;
    for (;;) {
        const bool sent = !s_.aux->WaitingForLaunchedProgram() && TransmitStep();
        Rest(sent);
        st_.pumpingFromMainLoop = true;
        s_.window->Pump(true);
        st_.pumpingFromMainLoop = false;
        if (!st_.pendingCommand.empty()) RunPendingCommand();
        key = s_.keyboard->PumpKeyEvent();
        // F4 and F6 are taken together with the key event that follows them.
        const bool heldKey = key == keyboard::key::kF4 || key == keyboard::key::kF6;
        bool again = key >= 0 && heldKey && st_.hostReady && !st_.lineSent && !st_.waitFor.armed &&
                     !st_.sendDelay.armed;
        if (!again || st_.runState != kRunning) break;
    }
    // A key just typed goes out before the host's next bytes are read, so
    // typing keeps its pace under a flood.
    if (key >= 0 && s_.keyboard->HasKey() && !s_.aux->WaitingForLaunchedProgram()) TransmitStep();
    if (ReceiveWanted()) s_.screen->ReceiveLoop();
    if (st_.deferredBell) {
        s_.screen->Bell();
        st_.deferredBell = false;
    }
    if (st_.runTimeLimit.armed && clock_.Passed(st_.runTimeLimit)) st_.runState = kQuitAfterDrop;
    CheckRunControls();
}

void Program::Run() {
    while (st_.runState == kRunning) {
        Step();
        if (onStep) onStep();
        if (s_.window->Closed()) st_.runState = kQuit;
        if (st_.runState == kQuitAfterDrop) s_.settings->ExitCheck(false);
    }
    Shutdown();
}

void Program::Shutdown() {
    if (st_.runState == kStay) {
        s_.screen->ResetWriter();
        s_.screen->RefreshStatus(true);
        return;
    }
    s_.window->Clear();
    s_.aux->CloseCaptureFiles();
    s_.aux->ClosePrinting();
    s_.connection->Close();
    s_.aux->ClosePrinterDevice();
    s_.aux->CloseAux();
    s_.aux->EndConversations();
    s_.aux->ReleaseVariables();
    s_.screen->ReleaseSavedRects();
}

}  // namespace qw::core
