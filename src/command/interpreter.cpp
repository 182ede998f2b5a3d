#include "command/text.h"
#include "command/interpreter.h"

#include <cctype>
#include <cstring>

#include "platform/files.h"

namespace qw::command {
namespace {

// The system's own message texts of the 0x2000000x codes.
const char* SystemResultText(uint32_t code) {
    switch (code & ~0x30000000u) {
        case 0: return "";
        case 1: return "Unknown function";
        case 2: return "";
        case 3: return "Function failed";
        default: return "";
    }
}

// Collapses "." and ".." so a name cannot climb out of its folder.
std::optional<std::string> Normalize(const std::string& path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(i, slash - i);
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    std::string out;
    for (auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

}  // namespace

Interpreter::Interpreter(KeyMapPort& keys, UserPort& user, ProgramFacts facts)
    : keys_(keys), user_(user), facts_(std::move(facts)) {
    RegisterInterpreterCommands(*this);
    RegisterSessionCommands(*this);
}

void Interpreter::SetRecord(settings::Record* record) {
    record_ = record;
}

void Interpreter::Register(Action action, Handler handler) {
    if (action < Action::kCount) handlers_[size_t(action)] = std::move(handler);
}

bool Interpreter::HasHandler(Action action) const {
    return action < Action::kCount && bool(handlers_[size_t(action)]);
}

void Interpreter::SetLineReply(std::string text) {
    if (text.size() > kMaxLineReply) text.resize(kMaxLineReply);
    st_.lineReply = std::move(text);
}

void Interpreter::SetRawReply(std::string text) {
    if (text.size() > kMaxRawReply) text.resize(kMaxRawReply);
    st_.rawReply = std::move(text);
}

bool Interpreter::DivertToErrorKey() {
    if (st_.errorKey == 0 || !keys_.HasDefinition(st_.errorKey)) return false;
    keys_.StartRun(st_.errorKey);
    return true;
}

void Interpreter::Failed(Invocation& inv) {
    if (DivertToErrorKey()) {
        inv.ok = true;
        inv.result = kResultDiverted;
        return;
    }
    inv.ok = false;
    inv.result = kResultFailed;
}

std::string Interpreter::ReportFailure(uint32_t result) {
    std::string text;
    if (result == 0 || (result & 0x20000000u)) text = SystemResultText(result);
    else text = std::strerror(int(result));
    return text.empty() ? "INVALID FUNCTION" : text;
}

void Interpreter::ReportIfFailed() {
    if (!st_.ok) user_.Message(ReportFailure(st_.result));
}

std::optional<std::string> Interpreter::ResolveHostPath(std::string_view name) const {
    if (st_.downloadDir.empty()) return std::nullopt;
    std::string dir = platform::NormalizeSeparators(st_.downloadDir);
    std::string n = platform::NormalizeSeparators(name);
    if (n.empty() || n.find('\0') != std::string::npos) return std::nullopt;
    auto full = Normalize(n[0] == '/' ? n : dir + "/" + n);
    auto base = Normalize(dir);
    if (!full || !base) return std::nullopt;
    std::string prefix = *base == "/" ? "/" : *base + "/";
    if (full->rfind(prefix, 0) != 0 || *full == *base) return std::nullopt;
    return full;
}

bool Interpreter::HostTrusted() const {
    return st_.trustHost || (record_ && settings::Get(*record_, kTrustHostCommands) == 1);
}

std::string Interpreter::FileFor(const Invocation& inv, const std::string& name) const {
    if (!inv.FromHost() || HostTrusted()) return name;
    return ResolveHostPath(name).value_or(std::string());
}

bool Interpreter::HostMayRun(Invocation& inv) {
    if (HostTrusted()) return true;
    std::string word(inv.entry->word);
    switch (inv.entry->hostRule) {
        case HostRule::kAllowed:
            return true;
        case HostRule::kRefused:
            user_.Status("HOST COMMAND REFUSED: " + word);
            return false;
        case HostRule::kDownloadDir: {
            ArgReader peek(inv.args.Line(), inv.args.Position());
            while (!peek.AtEnd()) {
                std::string arg = peek.NextWord();
                std::string up = Upper(arg);
                // The words of these commands that name no file (CAPTURE's among them).
            if (up == "ON" || up == "OFF" || up == "LONG" || up == "CLOSE" || up == "CODED" || up == "WPRN" ||
                arg.empty() || arg[0] == '-')
                continue;
                if (!ResolveHostPath(arg)) {
                    user_.Status("HOST COMMAND REFUSED: " + word + " outside the download folder");
                    return false;
                }
            }
            return true;
        }
        case HostRule::kAsk: {
            ArgReader peek(inv.args.Line(), inv.args.Position());
            std::string file = peek.NextWord();
            if (file.empty()) return true;  // nothing local named
            if (st_.filesAllowedOut.count(file)) return true;
            if (user_.YesNo("The host asks for the file " + file + ". Send it?")) {
                st_.filesAllowedOut.insert(file);
                return true;
            }
            user_.Status("HOST COMMAND REFUSED: " + word + " " + file);
            return false;
        }
    }
    return false;
}

uint32_t Interpreter::Execute(std::string_view line, uint16_t key, Source source) {
    Invocation inv{ArgReader(std::string(line)), source, key};
    std::string word = Upper(inv.args.NextWord());
    if (word.empty()) {
        st_.ok = true;
        st_.result = kResultOk;
        return st_.result;
    }
    const CommandEntry* e = LookupWord(word);
    if (!e) {
        st_.ok = false;
        st_.result = kResultUnknown;
        return st_.result;
    }
    inv.entry = e;
    st_.lastAction = e->action;
    if (e->upperCase) inv.args = ArgReader(Upper(inv.args.Line()), inv.args.Position());

    if (source == Source::kHost && !HostMayRun(inv)) {
        inv.ok = false;
        inv.result = kResultFailed;
    } else if (const Handler& h = handlers_[size_t(e->action)]) {
        h(*this, inv);
    } else {
        inv.ok = false;  // no code for this word in this build
        inv.result = kResultFailed;
    }
    st_.ok = inv.ok;
    st_.result = inv.result;
    return st_.result;
}

std::string Interpreter::Substitute(const Invocation& inv, std::string_view text) const {
    if (inv.FromHost() && !HostTrusted()) return std::string(text);
    return command::Substitute(text, facts_);
}

std::string Interpreter::SubstituteForSend(const Invocation& inv, std::string_view text) const {
    if (inv.FromHost() && !HostTrusted()) return std::string(text);
    return command::SubstituteWide(text, facts_, variables_);
}

}  // namespace qw::command
