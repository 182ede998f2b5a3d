#include "platform/secret_store.h"

#include <cstdlib>

#ifdef QW_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace qw::platform {

#ifdef QW_HAVE_LIBSECRET
namespace {

const SecretSchema* PasswordSchema() {
    static const SecretSchema schema = {
        "quillwin.SettingsPassword",
        SECRET_SCHEMA_NONE,
        {
            {"settings-file", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// The Secret Service of the desktop session, through libsecret. Errors are
// dropped without a word: they may carry what was being stored.
class ServiceSecretStore final : public SecretStore {
public:
    bool Store(std::string_view file, std::string_view host, std::string_view secret) override {
        std::string f(file), h(host), s(secret), label = "QuillWin password for " + h;
        GError* error = nullptr;
        gboolean ok = secret_password_store_sync(PasswordSchema(), SECRET_COLLECTION_DEFAULT,
                                                 label.c_str(), s.c_str(), nullptr, &error,
                                                 "settings-file", f.c_str(), "host", h.c_str(),
                                                 nullptr);
        if (error) g_error_free(error);
        return ok;
    }
    std::optional<std::string> Lookup(std::string_view file, std::string_view host) override {
        std::string f(file), h(host);
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(PasswordSchema(), nullptr, &error,
                                                   "settings-file", f.c_str(), "host",
                                                   h.c_str(), nullptr);
        if (error) g_error_free(error);
        if (!found) return std::nullopt;
        std::string out(found);
        secret_password_free(found);
        return out;
    }
    bool Remove(std::string_view file, std::string_view host) override {
        std::string f(file), h(host);
        GError* error = nullptr;
        gboolean ok = secret_password_clear_sync(PasswordSchema(), nullptr, &error,
                                                 "settings-file", f.c_str(), "host", h.c_str(),
                                                 nullptr);
        if (error) g_error_free(error);
        return ok;
    }
};

}  // namespace

std::unique_ptr<SecretStore> OpenDesktopSecretStore() {
    // Without a session bus there is no desktop session to keep secrets in.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return nullptr;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error) g_error_free(error);
    if (!service) return nullptr;
    g_object_unref(service);
    return std::make_unique<ServiceSecretStore>();
}

#else

std::unique_ptr<SecretStore> OpenDesktopSecretStore() { return nullptr; }

#endif

}  // namespace qw::platform
