#pragma once
// The spine's ports onto the keyboard and the command interpreter, and the
// interpreter's ports back onto the keyboard and the user.
#include <deque>
#include <functional>
#include <string>

#include "command/interpreter.h"
#include "core/services.h"
#include "keyboard/key_event.h"
#include "keyboard/keyboard_state.h"
#include "platform/dialogs.h"

namespace qw::core {

class KeyboardSubsystem final : public KeyboardPort {
public:
    explicit KeyboardSubsystem(keyboard::KeyboardState& kb) : kb_(kb) {}

    // The window's key presses become key words here; the main loop takes
    // them one at a time.
    keyboard::KeyTranslator& Translator() { return tr_; }

    int PumpKeyEvent() override;
    bool KeyEventWaiting() const override { return !tr_.words.empty(); }
    bool HasKey() const override;
    bool TakeKey(std::string& bytes) override;
    void DefineKey(char key, const std::string& bytes) override;
    bool HasDefinition(char key) const override;
    void StartKeyRun(char key) override;
    bool KeyRunActive() const override;
    bool ScrollLockHold() const override;
    void ResetRun() override;

    keyboard::KeyboardState& State() { return kb_; }

private:
    keyboard::KeyboardState& kb_;
    keyboard::KeyTranslator tr_;
};

// The interpreter's view of the key map: the error key, RECORD, key prompts.
class KeyMapOfKeyboard final : public command::KeyMapPort {
public:
    // `pump` runs one turn of the window's events while a prompt waits; it
    // returns false when no key can come any more (no window, no key run).
    // The prompt shows on the screen's status line.
    KeyMapOfKeyboard(keyboard::KeyboardState& kb, ScreenPort& screen, std::function<bool()> pump)
        : kb_(kb), screen_(screen), pump_(std::move(pump)) {}
    bool HasDefinition(uint16_t key) const override;
    void StartRun(uint16_t key) override;
    void DefineUser(uint16_t key, const std::string& bytes, bool textFlag) override;
    std::optional<uint16_t> PromptKey(std::string_view prompt) override;

private:
    keyboard::KeyboardState& kb_;
    ScreenPort& screen_;
    std::function<bool()> pump_;
};

// The interpreter's status line and message boxes.
class UserOfProgram final : public command::UserPort {
public:
    UserOfProgram(platform::Dialogs& dialogs, ScreenPort& screen) : dialogs_(dialogs), screen_(screen) {}
    void Status(std::string_view text) override { screen_.StatusMessage(text); }
    void Message(std::string_view text) override { dialogs_.Message("QuillWin", text); }
    bool YesNo(std::string_view text) override { return dialogs_.Ask("QuillWin", text, {"Yes", "No"}) == 0; }

private:
    platform::Dialogs& dialogs_;
    ScreenPort& screen_;
};

// The spine's command port: lines run through the interpreter as the user's;
// a Unicode reply leaves in the host character set of `aux`.
class CommandSubsystem final : public CommandPort {
public:
    CommandSubsystem(command::Interpreter& interp, AuxiliaryPort& aux) : interp_(interp), aux_(aux) {}
    uint32_t Run(const std::string& line) override;
    std::string TakeReplies() override;
    bool Recording() const override { return interp_.Recorder().Recording(); }

private:
    command::Interpreter& interp_;
    AuxiliaryPort& aux_;
};

}  // namespace qw::core

namespace qw::comm {
struct Connection;
}

namespace qw::core {

// The spine's port onto the connection layer.
class ConnectionSubsystem final : public ConnectionPort {
public:
    explicit ConnectionSubsystem(comm::Connection& c) : c_(c) {}
    int Open(bool atStartup) override;
    std::string ResultText(int result) const override;
    void Poll() override;
    bool IsOpen() const override;
    bool Send(std::string_view bytes) override;
    uint64_t NextDue() const override;
    void Close() override;
    bool SecureLoginDone() const override { return secureLogin; }
    bool secureLogin = false;  // telnet authentication took over the login

private:
    comm::Connection& c_;
};

}  // namespace qw::core
