#pragma once
// The scrambled password of the PASSWORD field (kPassword).
//
// Each time a password is set, four key bytes k0..k3 (each 1-255) are drawn;
// character i (counting from 1) is stored as (character + k[i mod 4]) mod 256
// and the key bytes follow the characters, so anyone holding the file can
// undo it: the scrambling only keeps the password off a casual glance. That
// is why settings_file.h writes a password to disk only when the user asked
// for it to be kept there.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qw::settings {

using PasswordKey = std::array<uint8_t, 4>;

// A fresh key from the system's random source; nullopt when it fails.
std::optional<PasswordKey> FreshPasswordKey();

// The stored form of `clear` (at most 251 characters are kept); an empty
// password is stored empty. Key bytes of 0 are taken as 1.
std::string ScramblePassword(std::string_view clear, PasswordKey key);
// The clear text of a stored value; shorter than 4 bytes reads as empty.
std::string UnscramblePassword(std::string_view stored);
// A stored password that reads back as "|" alone means "no password": at the
// password prompt only the CR is sent.
inline bool IsNoPassword(std::string_view clear) { return clear == "|"; }

}  // namespace qw::settings
