#pragma once
// The dialogs of a run without a window.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"

namespace qw::platform {

// How a password or passphrase is asked without a window, after OpenSSH's
// convention: the SSH_ASKPASS program when SSH_ASKPASS_REQUIRE is "force"
// or "prefer", or when there is no terminal (and it is not "never");
// otherwise the terminal, without echo; otherwise nobody.
enum class SecretRoute { Askpass, Terminal, None };
SecretRoute ChooseSecretRoute(const char* askpass, const char* require, bool terminal);

// Runs `program` with the prompt as its one argument and takes the first
// line of its output; nullopt when it cannot run or ends unsuccessfully
// (the user cancelled).
std::optional<std::string> RunAskpass(const std::string& program, std::string_view prompt);

// Turns the echo of the terminal `in` off (what was typed before is
// dropped), writes the prompt to `out`, reads a line, and puts the echo back
// (also when a signal ends the program); nullopt at the end of input.
std::optional<std::string> ReadSecretFromTerminal(int in, int out, std::string_view prompt);

// Messages go to the standard error, questions and choices are refused
// (nobody answers them), and secrets are asked by the route above.
class ConsoleDialogs final : public Dialogs {
public:
    void Message(std::string_view caption, std::string_view text) override;
    int Ask(std::string_view caption, std::string_view text, const std::vector<std::string>& answers) override;
    int ChooseFromList(std::string_view title, const std::vector<std::string>& items) override;
    std::optional<std::string> AskSecret(std::string_view caption, std::string_view prompt) override;
    // Someone can be asked for a secret (the route is not None).
    bool CanAskSecret() const;
};

}  // namespace qw::platform
