#include "settings/password.h"

#include "platform/entropy.h"

namespace qw::settings {

std::optional<PasswordKey> FreshPasswordKey() {
    PasswordKey key{};
    for (auto& k : key) {
        // Rejection keeps the bytes uniform over 1-255.
        do {
            if (!platform::SystemEntropy(&k, 1)) return std::nullopt;
        } while (k == 0);
    }
    return key;
}

std::string ScramblePassword(std::string_view clear, PasswordKey key) {
    if (clear.empty()) return {};
    for (auto& k : key)
        if (k == 0) k = 1;
    if (clear.size() > 251) clear = clear.substr(0, 251);
    std::string out;
    out.reserve(clear.size() + 4);
    for (std::size_t i = 1; i <= clear.size(); ++i)
        out += char(uint8_t(uint8_t(clear[i - 1]) + key[i % 4]));
    for (uint8_t k : key) out += char(k);
    return out;
}

std::string UnscramblePassword(std::string_view stored) {
    if (stored.size() < 4) return {};
    std::size_t n = stored.size() - 4;
    PasswordKey key;
    for (std::size_t j = 0; j < 4; ++j) key[j] = uint8_t(stored[n + j]);
    std::string out;
    out.reserve(n);
    for (std::size_t i = 1; i <= n; ++i)
        out += char(uint8_t(uint8_t(stored[i - 1]) - key[i % 4]));
    return out;
}

}  // namespace qw::settings
