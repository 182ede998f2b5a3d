#pragma once
// Recording of keystrokes and menu commands into a key definition.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qw::command {

inline constexpr uint16_t kKeyAltF = 289;  // the alias of the FUNCTION key

class MacroRecorder {
public:
    bool Recording() const { return recording_; }
    const std::string& Buffer() const { return buffer_; }

    // Every key code the user types while recording.
    void AppendKey(uint16_t code);
    // Every command a menu or dialog issues (except "RECORD OFF"). A
    // PASSWORD command is left out: the password never enters a macro.
    void AppendCommand(std::string_view command);
    // Appends the FUNCTION key alone ("Enter command..." while recording).
    void AppendFunctionKey();
    void Start();
    void Cancel();
    // Stops and hands back the buffer with the keystrokes that typed
    // "RECORD OFF" removed.
    std::string StopForPrompt();
    // Stops for "RECORD k": the keystrokes that typed the command are removed.
    std::string StopForKey(uint16_t key);

private:
    bool recording_ = false;
    std::string buffer_;
};

}  // namespace qw::command
