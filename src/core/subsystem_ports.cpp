#include "core/subsystem_ports.h"

#include "keyboard/key_dispatch.h"
#include "keyboard/key_map.h"
#include "keyboard/key_runs.h"

namespace qw::core {

int KeyboardSubsystem::PumpKeyEvent() {
    std::optional<keyboard::KeyCode> code = keyboard::ReadKey(tr_);
    if (!code) return -1;
    keyboard::PumpKey(kb_, *code, true);
    return *code;
}

bool KeyboardSubsystem::HasKey() const {
    return !keyboard::RingEmpty(kb_.ring) || keyboard::AnyRunActive(kb_.runs);
}

bool KeyboardSubsystem::TakeKey(std::string& bytes) {
    bytes.clear();
    return keyboard::TransmitKeys(kb_, bytes);
}

void KeyboardSubsystem::DefineKey(char key, const std::string& bytes) {
    keyboard::Define(kb_.map, keyboard::KeyCode(static_cast<unsigned char>(key)),
                     std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                     true, keyboard::KeyLayer::kUser);
}

bool KeyboardSubsystem::HasDefinition(char key) const {
    return keyboard::IsDefined(kb_.map, keyboard::KeyCode(static_cast<unsigned char>(key)));
}

void KeyboardSubsystem::StartKeyRun(char key) {
    keyboard::StartRun(kb_.runs, kb_.map, keyboard::KeyCode(static_cast<unsigned char>(key)), false);
}

bool KeyboardSubsystem::KeyRunActive() const { return keyboard::AnyRunActive(kb_.runs); }
bool KeyboardSubsystem::ScrollLockHold() const { return keyboard::IsHold(kb_); }
void KeyboardSubsystem::ResetRun() { keyboard::FlushKeyboard(kb_); }

bool KeyMapOfKeyboard::HasDefinition(uint16_t key) const { return keyboard::IsDefined(kb_.map, key); }

void KeyMapOfKeyboard::StartRun(uint16_t key) {
    keyboard::DiscardRuns(kb_.runs);
    keyboard::StartRun(kb_.runs, kb_.map, key, false);
}

void KeyMapOfKeyboard::DefineUser(uint16_t key, const std::string& bytes, bool textFlag) {
    keyboard::Define(kb_.map, key,
                     std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                     textFlag, keyboard::KeyLayer::kUser);
}

std::optional<uint16_t> KeyMapOfKeyboard::PromptKey(std::string_view prompt) {
    screen_.StatusMessage(prompt);
    std::optional<uint16_t> key;
    for (;;) {
        if (auto k = keyboard::ReadPromptKey(kb_); k && !k->unicode) {
            key = uint16_t(k->value);
            break;
        }
        if (!pump_ || !pump_()) break;
    }
    screen_.StatusMessage("");
    if (!key || *key == keyboard::key::kEsc) return std::nullopt;
    return key;
}

std::string CommandSubsystem::TakeReplies() {
    command::CommandState& st = interp_.State();
    std::string out;
    if (!st.lineReply.empty()) out += st.lineReply + "\r";
    out += st.rawReply;
    if (!st.wideReply.empty()) out += aux_.EncodeForHost(st.wideReply);
    st.lineReply.clear();
    st.rawReply.clear();
    st.wideReply.clear();
    return out;
}

uint32_t CommandSubsystem::Run(const std::string& line) {
    // A pending command from a menu or dialog: on any failure the main loop
    // shows only "INVALID FUNCTION".
    interp_.Execute(line, 0, command::Source::kUser);
    return interp_.State().ok ? 1 : 0;
}

}  // namespace qw::core

#include "comm/connection.h"

namespace qw::core {

int ConnectionSubsystem::Open(bool) { return comm::OpenConnection(c_, true); }

std::string ConnectionSubsystem::ResultText(int result) const {
    std::string text = comm::ConnectErrorText(result, c_.lastError);
    if (!c_.openFailure.empty()) text += ": " + c_.openFailure;
    // Which name was not found: a mistyped scheme or port shows in it.
    else if (result == comm::kOpenUnknownHost && !c_.settings.hostName.empty()) text += ": " + c_.settings.hostName;
    return text;
}

void ConnectionSubsystem::Poll() { comm::PollConnection(c_); }
bool ConnectionSubsystem::IsOpen() const { return comm::IsConnected(c_); }
bool ConnectionSubsystem::Send(std::string_view bytes) { return comm::SendString(c_, bytes); }
uint64_t ConnectionSubsystem::NextDue() const { return comm::PollDueAt(c_); }
void ConnectionSubsystem::Close() { comm::CloseConnection(c_); }

}  // namespace qw::core
