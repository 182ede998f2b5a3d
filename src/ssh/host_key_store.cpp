#include "ssh/host_key_store.h"

#include "platform/files.h"

namespace qw::ssh {

std::string HostKeyValueName(std::string_view keyType, int port, std::string_view host) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out(keyType);
    out += '@';
    out += std::to_string(port);
    out += ':';
    for (size_t i = 0; i < host.size(); ++i) {
        uint8_t c = uint8_t(host[i]);
        if (c <= ' ' || c == '%' || c == '*' || c == '?' || c == '\\' || c >= 127 || (i == 0 && c == '.')) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

HostKeyStore LoadHostKeyStore(const std::string& path) {
    HostKeyStore store;
    store.path = path;
    auto data = platform::ReadFile(path);
    if (!data) return store;
    std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find('\n', i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(i, end - i);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t blank = line.find(' ');
        if (blank != std::string_view::npos && blank > 0 && blank + 1 < line.size())
            store.values[std::string(line.substr(0, blank))] = std::string(line.substr(blank + 1));
        i = end + 1;
    }
    return store;
}

std::vector<std::pair<std::string, std::string>> StoredHostKeys(const HostKeyStore& store, int port,
                                                                std::string_view host) {
    std::string suffix = HostKeyValueName("", port, host);  // "@port:host"
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, text] : store.values) {
        size_t at = name.find('@');
        if (at != std::string::npos && at > 0 && std::string_view(name).substr(at) == suffix)
            out.emplace_back(name.substr(0, at), text);
    }
    return out;
}

HostKeyMatch CheckHostKey(const HostKeyStore& store, const std::string& name, const std::string& keyText) {
    auto it = store.values.find(name);
    if (it == store.values.end()) return HostKeyMatch::Absent;
    return it->second == keyText ? HostKeyMatch::Same : HostKeyMatch::Different;
}

bool StoreHostKey(HostKeyStore& store, const std::string& name, const std::string& keyText) {
    store.values[name] = keyText;
    if (store.path.empty()) return true;
    std::string text;
    for (const auto& [k, v] : store.values) text += k + " " + v + "\n";
    size_t slash = store.path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) platform::MakeDirectories(store.path.substr(0, slash));
    return platform::WriteFileAtomic(store.path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace qw::ssh
