#pragma once
#include <optional>
#include <string>
#include <vector>

namespace qw::core {

// Answers the host's login and password prompts once, after a connection.
struct AutoLogin {
    enum State { kIdle = 0, kWaitLogin = 1, kWaitPassword = 2 };
    State state = kIdle;

    // Arms the matcher (state 1, or 2 when the link itself has given the
    // host the user name, as rlogin does). Prompts are "|"-separated
    // alternatives, matched without regard to case.
    void Arm(const std::string& loginPrompts, const std::string& passwordPrompts,
             const std::string& user, const std::string& password, bool nameGiven = false);
    void Disarm() { state = kIdle; tail_.clear(); }
    // Feeds one received printable byte; returns text to send when a prompt
    // has just been completed.
    std::optional<std::string> OnByte(char c);

private:
    bool EndsWith(const std::string& prompt) const;
    std::vector<std::string> loginPrompts_, passwordPrompts_;
    std::string user_, password_;
    std::string tail_;  // the last bytes received, lower-cased
};

}  // namespace qw::core
