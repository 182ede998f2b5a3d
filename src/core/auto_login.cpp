#include "command/text.h"
#include "core/auto_login.h"

#include <cctype>

namespace qw::core {

using command::AsciiLower;

namespace {

constexpr size_t kTailLength = 80;

std::vector<std::string> SplitPrompts(const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= list.size()) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos) bar = list.size();
        if (bar > start) out.push_back(AsciiLower(list.substr(start, bar - start)));
        start = bar + 1;
    }
    return out;
}

}  // namespace

void AutoLogin::Arm(const std::string& loginPrompts, const std::string& passwordPrompts,
                    const std::string& user, const std::string& password, bool nameGiven) {
    loginPrompts_ = SplitPrompts(loginPrompts);
    passwordPrompts_ = SplitPrompts(passwordPrompts);
    user_ = user;
    password_ = password;
    tail_.clear();
    state = nameGiven ? kWaitPassword : kWaitLogin;
}

bool AutoLogin::EndsWith(const std::string& prompt) const {
    return !prompt.empty() && tail_.size() >= prompt.size() &&
           tail_.compare(tail_.size() - prompt.size(), prompt.size(), prompt) == 0;
}

std::optional<std::string> AutoLogin::OnByte(char c) {
    if (state == kIdle) return std::nullopt;
    tail_ += char(std::tolower(static_cast<unsigned char>(c)));
    if (tail_.size() > kTailLength) tail_.erase(0, tail_.size() - kTailLength);

    bool passwordPrompt = false;
    for (const auto& p : passwordPrompts_) passwordPrompt = passwordPrompt || EndsWith(p);
    if (passwordPrompt) {
        // The login is past its name either way: a later "Last login:" of the
        // host's greeting is no prompt to answer.
        state = kIdle;
        tail_.clear();
        if (password_.empty()) return std::nullopt;  // the user types it
        // A stored "|" alone stands for an empty password: send only the CR.
        return (password_ == "|" ? std::string() : password_) + "\r";
    }
    if (state == kWaitLogin) {
        for (const auto& p : loginPrompts_) {
            if (EndsWith(p)) {
                state = password_.empty() ? kIdle : kWaitPassword;
                tail_.clear();
                return user_ + "\r";
            }
        }
    }
    return std::nullopt;
}

}  // namespace qw::core
