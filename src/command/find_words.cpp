// FIND/S and FINDNEXT/S: the names in a folder that match a pattern, one
// reply at a time.

#include "command/interpreter.h"
#include "command/text.h"
#include "platform/files.h"

namespace qw::command {
namespace {

}  // namespace

// FIND/S and DIR match letters in either case, as the names that hosts ask
// for were written for a system that ignores it.
bool NameMatches(std::string_view pattern, std::string_view name, bool ignoreCase) {
    auto same = [ignoreCase](char a, char b) { return ignoreCase ? AsciiUpper(a) == AsciiUpper(b) : a == b; };
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

namespace {

void ReplyNext(Interpreter& interp, Invocation& inv) {
    std::vector<std::string>& found = interp.State().findMatches;
    if (found.empty()) {
        if (interp.DivertToErrorKey()) {
            inv.result = kResultDiverted;
            return;
        }
        return interp.SetLineReply("\\\\");
    }
    interp.SetLineReply(found.front());
    found.erase(found.begin());
}

void DoFind(Interpreter& interp, Invocation& inv) {
    std::string pattern = platform::NormalizeSeparators(interp.Substitute(inv, inv.args.RestOfLine()));
    if (pattern.empty()) return inv.Invalid();
    std::string folder = ".";
    if (const size_t slash = pattern.rfind('/'); slash != std::string::npos) {
        folder = slash == 0 ? "/" : pattern.substr(0, slash);
        pattern.erase(0, slash + 1);
    }
    if (pattern.empty() || pattern == "*.*") pattern = "*";
    // The host looks only into the download folder.
    if (interp.HostLimited(inv)) {
        const std::string downloads = interp.State().downloadDir;
        const std::string inside = folder.front() == '/' ? folder : platform::JoinPath(downloads, folder);
        auto real = platform::RealPath(inside);
        auto top = platform::RealPath(downloads);
        if (downloads.empty() || !real || !top || !platform::IsWithin(*real, *top)) {
            interp.User().Status("HOST COMMAND REFUSED: FIND/S " + folder);
            interp.State().findMatches.clear();
            return ReplyNext(interp, inv);
        }
        folder = *real;
    }
    std::vector<std::string>& found = interp.State().findMatches;
    found.clear();
    for (const platform::DirectoryEntry& e : platform::ListDirectory(folder))
        if (NameMatches(pattern, e.name)) found.push_back(e.isDirectory ? e.name + "\\" : e.name);
    ReplyNext(interp, inv);
}

}  // namespace

void RegisterFindWords(Interpreter& interp) {
    interp.Register(Action::kFindS, DoFind);
    interp.Register(Action::kFindnextS, [](Interpreter& i, Invocation& inv) {
        if (!inv.args.AtEnd()) return inv.Invalid();
        ReplyNext(i, inv);
    });
}

}  // namespace qw::command
