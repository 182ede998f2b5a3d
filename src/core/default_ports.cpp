#include "core/default_ports.h"

namespace qw::core {

void DefaultSettings::ApplyOverrides(const StartupOptions& o) {
    if (o.connectionKind != kKindNone) values.connectionKind = o.connectionKind;
    if (!o.terminalType.empty()) values.terminalType = o.terminalType;
    if (o.hostNamed) {
        if (values.connectionKind == kKindModem) values.phoneNumber = o.host;
        else values.hostName = o.host;
    }
    if (!o.credentials.empty()) {
        values.userName = o.UserName();
        values.password = o.Password();
    }
}

bool PlainKeyboard::TakeKey(std::string& bytes) {
    if (queue.empty()) return false;
    int code = queue.front();
    queue.erase(queue.begin());
    if (code > 0 && code < 256) {
        auto it = definitions.find(char(code));
        bytes = it != definitions.end() ? it->second : std::string(1, char(code));
    }
    return true;
}

void PlainKeyboard::StartKeyRun(char key) {
    auto it = definitions.find(key);
    if (it == definitions.end()) return;
    for (unsigned char c : it->second) queue.push_back(c);
}

}  // namespace qw::core
