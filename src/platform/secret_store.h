#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qw::platform {

// A desktop secret store (the Secret Service of the desktop session), used to
// keep passwords out of files. Entries are keyed by a settings file and a
// host.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual bool Store(std::string_view settingsFile, std::string_view host,
                       std::string_view secret) = 0;
    virtual std::optional<std::string> Lookup(std::string_view settingsFile,
                                              std::string_view host) = 0;
    virtual bool Remove(std::string_view settingsFile, std::string_view host) = 0;
};

// The session's secret store, or nullptr when none is running (or the
// program was built without support for it).
std::unique_ptr<SecretStore> OpenDesktopSecretStore();

}  // namespace qw::platform
