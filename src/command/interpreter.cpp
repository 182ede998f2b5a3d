#include "command/interpreter.h"

#include <cstring>

#include "command/host_files.h"
#include "command/text.h"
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

std::string Refusal(const Invocation& inv) {
    return "HOST COMMAND REFUSED: " + std::string(inv.entry ? inv.entry->word : std::string_view("command"));
}

}  // namespace

Interpreter::Interpreter(KeyMapPort& keys, UserPort& user, ProgramFacts facts)
    : keys_(keys), user_(user), facts_(std::move(facts)) {
    RegisterInterpreterCommands(*this);
    RegisterSessionCommands(*this);
    RegisterFileCommands(*this);
    RegisterProgramWords(*this);
    RegisterSettingWords(*this);
    RegisterFindWords(*this);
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

bool Interpreter::HostTrusted() const {
    return st_.trustHost || (record_ && settings::Get(*record_, kTrustHostCommands) == 1);
}

bool Interpreter::HostLimited(const Invocation& inv) const { return inv.FromHost() && !HostTrusted(); }

HostFolders Interpreter::Folders() const { return {st_.downloadDir, st_.homeDir, st_.configDir}; }

std::optional<std::string> Interpreter::FileToWrite(const Invocation& inv, std::string_view name) {
    if (!HostLimited(inv)) return std::string(name);
    return HostFileToWrite(Refusal(inv), name);
}

std::optional<std::string> Interpreter::FileToSend(const Invocation& inv, std::string_view name) {
    if (!HostLimited(inv)) return platform::FindFile(std::string(name)).value_or(std::string(name));
    return HostFileToSend(Refusal(inv), name);
}

namespace {

// Whether creating or changing `path` stays inside `dir` (a real path): its
// folder, every link followed, lies there, and so does the file when it is a
// link (a link that leads nowhere would be followed by the create).
bool StaysInside(const std::string& path, const std::string& dir) {
    auto folder = platform::RealPath(platform::DirName(path));
    if (!folder || !platform::IsWithin(*folder, dir)) return false;
    if (!platform::IsSymbolicLink(path)) return true;
    auto target = platform::RealPath(path);
    return target && platform::IsWithin(*target, dir);
}

}  // namespace

std::string Interpreter::DownloadLock() const {
    if (!record_ || settings::Get(*record_, settings::kDownloadDirMode) != 2) return {};
    std::string dir = settings::Get(*record_, settings::kDownloadDir);
    if (dir.empty()) return {};
    return platform::RealPath(dir).value_or(dir);
}

std::optional<std::string> Interpreter::FileToChange(const Invocation& inv, std::string_view name, bool& outsideLock) {
    outsideLock = false;
    std::optional<std::string> file = FileToWrite(inv, name);
    if (!file) return std::nullopt;
    std::string path = platform::NormalizeSeparators(*file);
    const uint8_t mode = record_ ? settings::Get(*record_, settings::kDownloadDirMode) : 0;
    const std::string dir = record_ ? settings::Get(*record_, settings::kDownloadDir) : std::string();
    if (mode == 0 || dir.empty()) return path;
    if (path.find('/') == std::string::npos) path = platform::JoinPath(dir, path);
    if (mode == 2 && !StaysInside(platform::MakeAbsolute(path), DownloadLock())) {
        outsideLock = true;
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> Interpreter::FileToChange(const Invocation& inv, std::string_view name) {
    bool outsideLock = false;
    std::optional<std::string> path = FileToChange(inv, name, outsideLock);
    if (outsideLock) user_.Status("OUTPUT FILES ALLOWED ONLY IN: " + DownloadLock());
    return path;
}

std::optional<std::string> Interpreter::HostFileToWrite(std::string_view refusal, std::string_view name) {
    HostPath p = command::HostFileToWrite(Folders(), name);
    if (!p.path) user_.Status(std::string(refusal) + " " + std::string(name) + ": " + p.problem);
    return p.path;
}

std::optional<std::string> Interpreter::HostFileToSend(std::string_view refusal, std::string_view name) {
    HostPath p = command::HostFileToRead(Folders(), name);
    if (!p.path) {
        user_.Status(std::string(refusal) + " " + std::string(name) + ": " + p.problem);
        return std::nullopt;
    }
    if (st_.filesAllowedOut.count(*p.path)) return p.path;
    if (!user_.YesNo("The host asks for the file " + *p.path + ". Send it?")) {
        user_.Status(std::string(refusal) + " " + *p.path);
        return std::nullopt;
    }
    st_.filesAllowedOut.insert(*p.path);
    return p.path;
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
        case HostRule::kDownloadDir:
        case HostRule::kAsk:
            return true;  // the handler takes each name through FileToWrite or FileToSend
    }
    return false;
}

uint32_t Interpreter::Execute(std::string_view line, uint16_t key, Source source) {
    Invocation inv{ArgReader(std::string(line)), source, key};
    std::string word = AsciiUpper(inv.args.NextWord());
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
    if (e->upperCase) inv.args = ArgReader(AsciiUpper(inv.args.Line()), inv.args.Position());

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
