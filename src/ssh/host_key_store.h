#pragma once
// The store of known SSH host keys: one value per host, port and key type,
// kept in the file "SshHostKeys" of the user's configuration folder. Each
// line is a value name, a blank and the key's text form.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qw::ssh {

struct HostKeyStore {
    std::string path;  // the file; empty keeps the store in memory only
    std::map<std::string, std::string> values;
};

constexpr std::string_view kHostKeyFileName = "SshHostKeys";

// The value name: key type, "@", port, ":", and the host with every byte
// <= blank, "%", "*", "?", "\", 127 and >= 128, and a leading ".", written
// as "%" and two hexadecimal digits.
std::string HostKeyValueName(std::string_view keyType, int port, std::string_view host);

// Reads the file (a missing file is an empty store). Malformed lines are
// skipped, so one bad line never loses the others.
HostKeyStore LoadHostKeyStore(const std::string& path);

// Every key stored for a host and port: (key type, key text).
std::vector<std::pair<std::string, std::string>> StoredHostKeys(const HostKeyStore& store, int port,
                                                                std::string_view host);

enum class HostKeyMatch { Same, Absent, Different };
HostKeyMatch CheckHostKey(const HostKeyStore& store, const std::string& name, const std::string& keyText);

// Stores (or replaces) a value and saves the file atomically. Returns false
// when the file could not be written; the value is kept in memory anyway.
bool StoreHostKey(HostKeyStore& store, const std::string& name, const std::string& keyText);

}  // namespace qw::ssh
