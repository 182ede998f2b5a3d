#pragma once
// Commands the host sends inside its data stream: an introducer (DC1, FS or
// RS, when its setting is on), the command text, and an end byte (DC3, GS
// or US), all within about three seconds.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "command/interpreter.h"
#include "platform/clock.h"

namespace qw::command {

inline constexpr uint64_t kHostCommandMillis = 54 * 55;  // 54 ticks of 1/18.2 s
inline constexpr size_t kMaxHostCommand = 255;

class HostCommandReader {
public:
    HostCommandReader(Interpreter& interp, platform::Clock& clock) : interp_(interp), clock_(clock) {}

    // Shown at the cursor as the command text arrives (unless receive quiet).
    std::function<void(uint8_t)> echo;
    // Called when DC3 ended the command (transmission resumes as after XON).
    std::function<void()> resumeTransmission;

    // An introducer arrived. Returns false when host commands are suppressed.
    bool Begin();
    bool Active() const { return active_; }
    // One byte of the command; the command runs when an end byte arrives.
    // Returns true while the reader wants further bytes.
    bool Feed(uint8_t byte);
    // Checks the deadline; a command without its end byte is given up.
    void Poll();
    // F9: stop without running anything.
    void Interrupt() { active_ = false; text_.clear(); }

private:
    void GiveUp();
    Interpreter& interp_;
    platform::Clock& clock_;
    bool active_ = false;
    bool overlong_ = false;  // more than kMaxHostCommand bytes came
    uint64_t deadline_ = 0;
    std::string text_;
};

// Runs a command the host sent and, when it was not understood, asks
// whether to suppress further host commands.
void RunHostCommand(Interpreter& interp, const std::string& text);

}  // namespace qw::command
