#include "command/text.h"
#include "command/variables.h"

#include <cstdlib>

namespace qw::command {
namespace {

std::string Cut(std::string s) {
    if (s.size() > kMaxVariableText) s.resize(kMaxVariableText);
    return s;
}

std::optional<std::string> Call(const std::function<std::string()>& f) {
    if (!f) return std::nullopt;
    return f();
}

std::optional<std::string> Environment(const ProgramFacts& facts, const std::string& name) {
    if (facts.environment) return facts.environment(name);
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

template <typename Lookup>
std::string SubstituteWith(std::string_view text, Lookup lookup) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') {
            size_t close = text.find('}', i + 2);
            if (close != std::string_view::npos) {
                std::string name = AsciiUpper(Trim(text.substr(i + 2, close - i - 2)));
                out += lookup(name).value_or(std::string());
                i = close + 1;  // the value is not substituted again
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

}  // namespace

std::optional<std::string> VariableStore::Find(std::string_view upperName) const {
    for (const auto& [name, value] : slots_)
        if (!name.empty() && name == upperName) return value;
    return std::nullopt;
}

std::optional<std::string> VariableStore::Set(std::string_view line) {
    std::string upper = AsciiUpper(std::string(line));
    // "SET SHOW" exactly: the word SHOW and nothing but blanks after it.
    if (upper.size() >= 8 && upper.compare(4, 4, "SHOW") == 0 && Trim(upper.substr(8)).empty()) {
        std::string text = "Current variables are: \r";
        for (const auto& [name, value] : slots_)
            if (!name.empty()) text += "   " + name + "=" + value + "\r";
        if (text.size() > 255) text.resize(255);
        return text;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string name = Cut(AsciiUpper(Trim(eq > 4 ? line.substr(4, eq - 4) : std::string_view())));
    std::string value = Cut(Trim(line.substr(eq + 1)));
    for (auto& slot : slots_) {
        if (!slot.first.empty() && slot.first == name) {
            if (value.empty()) slot = {};  // deleted: the slot stays for reuse
            else slot.second = value;
            return std::nullopt;
        }
    }
    if (name.empty() || value.empty()) return std::nullopt;
    for (auto& slot : slots_) {
        if (slot.first.empty()) {
            slot = {name, value};
            return std::nullopt;
        }
    }
    slots_.emplace_back(name, value);
    return std::nullopt;
}

std::optional<std::string> BuiltInValue(const ProgramFacts& f, const std::string& name, bool wide) {
    if (name.rfind("QUL_", 0) != 0) return std::nullopt;
    if (name == "QUL_PROGRAM") return std::string("QUILLWIN");
    if (name == "QUL_IP") return Call(f.localIp);
    if (name == "QUL_USERNAME") return Call(f.userName);
    if (name == "QUL_PASSWORD") {
        auto pw = Call(f.password);
        if (pw && *pw == "|") return std::string();
        return pw;
    }
    if (name == "QUL_HOSTNAME") {
        auto h = Call(f.hostName);
        if (h) {
            // "host:port" loses its port; a bracketed IPv6 address keeps its colons.
            size_t colon = h->rfind(':');
            bool bracketed = !h->empty() && (*h)[0] == '[';
            if (bracketed) {
                size_t close = h->find(']');
                *h = h->substr(1, close == std::string::npos ? std::string::npos : close - 1);
            } else if (colon != std::string::npos && h->find(':') == colon) {
                h->resize(colon);
            }
        }
        return h;
    }
    if (name == "QUL_LAST_RECD") return Call(f.lastReceived);
    if (name == "QUL_TITLE") {
        auto t = Call(f.title);
        if (t && t->size() > 80) t->resize(80);
        return t;
    }
    if (name == "QUL_CURDIR") return Call(f.currentDir);
    if (name == "QUL_DOWNDIR") {
        auto d = Call(f.downloadDir);
        while (d && d->size() > 1 && (d->back() == '/' || d->back() == '\\')) d->pop_back();
        return d;
    }
    if (name == "QUL_COMPUTERNAME") {
        auto n = Call(f.computerName);
        return (n && !n->empty()) ? n : std::optional<std::string>("QUL_COMPUTERNAME");
    }
    if (name == "QUL_WINNAME") {
        auto n = Call(f.loginName);
        return (n && !n->empty()) ? n : std::optional<std::string>("QUL_WINNAME");
    }
    if (name == "QUL_TCPNAME") return f.tcpName ? f.tcpName() : std::string("N/A");
    if (name == "QUL_LAST_LAUNCH") return Call(f.lastLaunch);
    if (name == "QUL_MY_DOCS") return Call(f.documentsDir);
    if (name == "QUL_DESKTOP") return Call(f.desktopDir);
    if (name == "QUL_PROGRAM_DIR") {
        auto d = Call(f.programDir);
        while (d && d->size() > 1 && d->back() == '/') d->pop_back();
        return d;
    }
    if (name == "QUL_CURSOR_X" && f.cursorX) return std::to_string(f.cursorX());
    if (name == "QUL_CURSOR_Y" && f.cursorY) return std::to_string(f.cursorY());
    if (name == "QUL_HIGHLIGHT" && !wide) return Call(f.highlight).value_or(std::string());
    // QUL_WINDIR, QUL_SYSDIR, QUL_COMMON_DOCS and QUL_PROGRAM_FILES name
    // folders this system does not have: they are looked up like other names.
    return std::nullopt;
}

std::string Substitute(std::string_view text, const ProgramFacts& facts) {
    return SubstituteWith(text, [&](const std::string& name) -> std::optional<std::string> {
        if (auto v = BuiltInValue(facts, name, false)) return v;
        return Environment(facts, name);
    });
}

std::string SubstituteWide(std::string_view text, const ProgramFacts& facts, const VariableStore& vars) {
    return SubstituteWith(text, [&](const std::string& name) -> std::optional<std::string> {
        if (auto v = BuiltInValue(facts, name, true)) return v;
        if (auto v = vars.Find(name)) return v;
        return Environment(facts, name);
    });
}

}  // namespace qw::command
