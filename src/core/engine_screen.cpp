#include "core/engine_screen.h"

#include <algorithm>

#include "settings/charset_settings.h"
#include "engine/host_charset.h"
#include "engine/screen_text.h"

namespace qw::core {

// The ring only: host bytes reach it through the event pump, which the main
// loop runs before the receive step.
std::span<const uint8_t> RingInput::Peek() {
    return std::span<const uint8_t>(c_.ring.data + c_.ring.read, c_.ring.ReadableRun());
}

EngineScreen::EngineScreen(comm::Connection& link, const settings::Record& record, TickClock clock,
                           platform::DisplaySink& sink, WindowPort& window)
    : link_(link), record_(record), window_(window), clock_(clock), sink_(sink, link), input_(link) {
    screen_.sink = &sink_;
}

void EngineScreen::SizeReportingSink::Resize(int columns, int totalRows) {
    sink_.Resize(columns, totalRows);
    // The host counts the emulated rows, without the status line.
    comm::NotifyWindowSize(link_, columns, totalRows - 1);
}

void EngineScreen::ApplyConfig() {
    using namespace settings;
    engine::ScreenConfig& sc = screen_.config;
    sc.reviewLines = int(Get(record_, kReviewLines));
    sc.jumpScroll = Get(record_, kJumpScroll);
    uint8_t bs = Get(record_, kBackspaceChar);
    sc.backspaceKey = bs == 127 ? 127 : 8;
    engine::EngineConfig& ec = engine_.config;
    ec.ignoreNul = Get(record_, kIgnoreNul);
    ec.autoLineFeed = false;  // a received CR is a CR; auto line feed is for what is sent
    ec.bell = Get(record_, kBell) == 0 ? 0 : Get(record_, kBell) == 2 ? 2 : 1;
    ec.answerback = Get(record_, kAnswerbackEnabled) ? Get(record_, kAnswerback) : std::string();
    ec.marc8Escapes = Get(record_, kMarc8Escapes);
}

bool EngineScreen::InitMemory(long bytes, uint32_t) {
    ApplyConfig();
    if (!engine::InitScreenMemory(screen_, bytes > 0 ? std::size_t(bytes) : 0, 24)) return false;
    engine::InitInterpreter(engine_, screen_, &input_, &replies_, this);
    // The settings' display mode; the start-up type changes it only when its
    // defaults apply.
    uint8_t mode = settings::Get(record_, settings::kDisplayMode);
    engine_.displayMode = mode <= 5 ? mode : 5;
    ready_ = true;
    ApplyCharsets();
    ++changes_;
    if (!pendingStatus_.empty()) StatusMessage(pendingStatus_);
    return true;
}

void EngineScreen::ApplyCharsets() {
    if (!charsets) return;
    charset::ReadCharsetSettings(charsets->config, record_);
    // Before the screen exists the record keeps the choice; InitMemory
    // applies it.
    if (!ready_) return;
    engine::UseHostCharset(engine_, *charsets, settings::Get(record_, settings::kHostCharsetKind),
                           charset::ScreenCharset(record_));
}

bool EngineScreen::SelectTerminalType(const std::string& name) {
    // At start: the type's defaults only when no settings file was read, and
    // VT220 for a name the catalogue does not know.
    std::string_view chosen = engine::SelectStartupType(engine_, name, events && events->SettingsFileRead());
    ++changes_;
    return chosen == name;
}

void EngineScreen::ClearAndHome() {
    if (!ready_) return;
    engine::ClearScreen(screen_);
    engine::UpdateCursor(screen_);
    ++changes_;
    FollowGraphics();
}

void EngineScreen::ReceiveLoop() {
    if (!ready_) return;
    // Host bytes for a slice of time at most, so that the window and the
    // keyboard have their turn however fast the host sends.
    const uint64_t until = clock_.Millis() + kReceiveSliceMillis;
    engine_.feedPrintables = events && events->PrintablesWanted();
    if (engine_.feedPrintables && !engine_.onPrintable)
        engine_.onPrintable = [this](char c) { events->ReceivedPrintable(c); };
    screen_.bytesWaiting = int(link_.ring.Unread());
    auto sliceOver = [&] { return clock_.Millis() >= until; };
    std::size_t taken = hostFunctions ? hostFunctions->Receive(engine_, sliceOver) : engine::ReceiveStep(engine_, sliceOver);
    screen_.bytesWaiting = int(link_.ring.Unread());
    if (engine_.failedReplies != failedReplies_) {  // a reply found no room to wait
        failedReplies_ = engine_.failedReplies;
        StatusMessage("UNABLE TO TRANSMIT");
    }
    if (loadingSoftChars_ && engine_.continuation != engine::Continuation::DiscardString) {
        loadingSoftChars_ = false;  // the string has ended
        window_.EndSoftCharacters();
    }
    if (taken) {
        ++changes_;
        engine::UpdateCursor(screen_);
    }
    FollowGraphics();
}

void EngineScreen::FollowGraphics() {
    if (graphicsShown_ && !screen_.graphicsShown) {
        graphicsShown_ = false;
        window_.LeaveGraphics();
    }
}

void EngineScreen::Bell() {
    if (screen_.sink) screen_.sink->Beep();
}

void EngineScreen::Bell(engine::Interpreter&, int when) {
    if (when == 1) Bell();
    else if (when == 2) bellPending_ = true;
}

void EngineScreen::HostToken(engine::Interpreter& in, engine::Token token, const engine::ScanMatch& m,
                             std::span<const uint8_t> text) {
    if (token == engine::Token::SOFT_CHARS_LOAD) {
        // The character definitions follow as the control string's data.
        std::vector<int> params(m.params, m.params + std::min<int>(m.given, engine::kMaxParams));
        loadingSoftChars_ = window_.BeginSoftCharacters(params);
        return;
    }
    switch (token) {
    case engine::Token::GRAPHICS_ENTER:
        graphicsShown_ = true;
        return window_.EnterGraphics();
    case engine::Token::GRAPHICS_LEAVE:
        graphicsShown_ = false;
        return window_.LeaveGraphics();
    // Handed on only while the graphics screen is shown: they act on its image.
    case engine::Token::CLEAR_SCREEN: case engine::Token::ERASE_SCREEN_ALL: return window_.ClearGraphics();
    case engine::Token::CURSOR_POSITION: return window_.HomeGraphics();
    case engine::Token::DCS_REQUEST:
        // ESC P ... q: a picture for the graphics screen when it is shown.
        sixelData_ = !m.intermediate && screen_.graphicsShown;
        if (sixelData_) return;
        break;
    default:
        break;
    }
    if (hostFunctions) hostFunctions->Invoked().HostToken(in, token, m, text);
}

void EngineScreen::ControlStringData(engine::Interpreter&, std::span<const uint8_t> data) {
    if (loadingSoftChars_)
        for (uint8_t b : data) window_.SoftCharacterData(b);
    if (sixelData_)
        for (uint8_t b : data) window_.SixelData(b);
}

void EngineScreen::ControlStringEnd(engine::Interpreter&) {
    if (!sixelData_) return;
    sixelData_ = false;
    window_.EndSixel();
}

void EngineScreen::StatusMessage(std::string_view text) {
    if (window_.DrawsStatusLine()) return window_.ShowStatus(text);
    // Connecting runs before the screen memory exists: keep the last text.
    if (!ready_) {
        pendingStatus_ = std::string(text);
        return;
    }
    engine::MessageState saved = engine::SaveMessageState(screen_);
    std::u16string line;
    for (unsigned char c : text) line += char16_t(c);
    if (int(line.size()) < screen_.buf.columns) line.append(size_t(screen_.buf.columns) - line.size(), u' ');
    engine::GotoStatusLine(screen_, 1);
    engine::WriteWide(screen_, line.substr(0, size_t(screen_.buf.columns)), screen_.config.reverseColour);
    engine::RestoreMessageState(screen_, saved);
    engine::UpdateCursor(screen_);
    FollowGraphics();
}

void EngineScreen::RefreshStatus(bool) {
    if (bellPending_) {
        bellPending_ = false;
        Bell();
    }
}

// Before the screen memory exists (a start that ended early) every row is blank.
std::string EngineScreen::RowText(int row) const { return ready_ ? engine::ScreenRowText(screen_, row) : std::string(); }

void EngineScreen::ResetWriter() { engine::UpdateCursor(screen_); }

std::string EngineScreen::TakeReplies(std::size_t budget) { return replies_.Take(budget); }

}  // namespace qw::core
