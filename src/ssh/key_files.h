#pragma once
// Private key files: PuTTY key files (versions 2 and 3, and the program's
// own variant of version 2), SSH-1 RSA key files and OpenSSH private-key
// files.
#include <string>
#include <string_view>

#include "ssh/keys.h"

namespace qw::ssh {

enum class KeyFileFormat { Unknown, Putty1, Putty2, Putty3, QuillVariant, Ssh1, OpenSsh };

struct KeyFileInfo {
    KeyFileFormat format = KeyFileFormat::Unknown;
    bool encrypted = false;
    std::string comment;
    bool ssh1() const { return format == KeyFileFormat::Ssh1; }
};

enum class KeyLoadStatus { Loaded, WrongPassphrase, Unreadable };

struct LoadedKey {
    KeyLoadStatus status = KeyLoadStatus::Unreadable;
    PrivateKey key;
    std::string error;  // why the file could not be used (never holds a secret)
};

// Largest key file read; anything longer is not a key file.
constexpr size_t kMaxKeyFileSize = 64 * 1024;

KeyFileInfo InspectKeyText(std::string_view text);
KeyFileInfo InspectKeyFile(const std::string& path);

// True when the PuTTY-format file is encrypted; reports its comment too.
bool KeyNeedsPassphrase(const std::string& path, std::string* comment);
// Whether an SSH-1 key file is encrypted, and its comment; false when the
// file is not an SSH-1 key file.
bool Ssh1KeyInfo(const std::string& path, bool* encrypted, std::string* comment);

LoadedKey LoadPuttyKeyText(std::string_view text, std::string_view passphrase);
LoadedKey LoadPuttyKey(const std::string& path, std::string_view passphrase);
LoadedKey LoadSsh1KeyBytes(const Bytes& data, std::string_view passphrase);
// 1 loaded, -1 wrong passphrase, 0 unreadable.
int LoadSsh1Key(const std::string& path, std::string_view passphrase, PrivateKey& key);
LoadedKey LoadOpenSshKeyText(std::string_view text, std::string_view passphrase);

// Any SSH-2 key file the program reads, by its content.
LoadedKey LoadKeyText(std::string_view text, std::string_view passphrase);
LoadedKey LoadKeyFile(const std::string& path, std::string_view passphrase);

// Writes a version 2 PuTTY key file (plain, or encrypted when a passphrase
// is given), in PuTTY's form or the program's own variant.
std::string WritePuttyKeyV2(const PrivateKey& key, std::string_view passphrase, bool quillVariant = false);

}  // namespace qw::ssh
