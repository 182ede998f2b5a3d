#include "transfer/url_source.h"

#include <algorithm>
#include <cstdio>

#include "platform/files.h"
#include "text/case.h"
#include "text/hex.h"
#include "transfer/received_file.h"

namespace qw::transfer {

bool IsFetchableUrl(std::string_view name) {
    const std::string head = text::AsciiUpper(name.substr(0, 8));
    return head.rfind("HTTP://", 0) == 0 || head.rfind("HTTPS://", 0) == 0 || head.rfind("FTP://", 0) == 0;
}

std::string UrlFileName(std::string_view url) {
    const std::size_t scheme = url.find("://");
    std::string_view rest = url.substr(scheme == std::string_view::npos ? 0 : scheme + 3);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t slash = rest.find('/');
    // The part before the first "/" is the server, no name.
    const std::string path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
    std::string name = LastComponent(text::PercentDecoded(LastComponent(path)));
    std::erase_if(name, [](char c) { return uint8_t(c) < 32 || c == 127; });
    return name.empty() || name == "." || name == ".." ? "index.html" : name;
}

std::string UrlWithoutPassword(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::string(url);
    const std::size_t host = scheme + 3;
    const std::size_t end = std::min(url.find_first_of("/?#", host), url.size());
    const std::size_t at = url.substr(0, end).rfind('@');
    if (at == std::string_view::npos || at < host) return std::string(url);
    const std::size_t colon = url.substr(0, at).find(':', host);
    if (colon == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, colon)) + std::string(url.substr(at));
}

bool FetchedFile::Fetch(const UrlReader& read, const std::string& url, const std::string& dir,
                        const std::function<bool()>& stop) {
    Remove();
    if (!read || (!platform::DirectoryExists(dir) && !platform::MakeDirectories(dir))) return false;
    const std::string name = UrlFileName(url);
    // The temporary name shows which document it holds, in plain characters.
    std::string shown;
    for (const char c : name)
        if (shown.size() < 40 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                  c == '.' || c == '_' || c == '-'))
            shown += c;
    int error = 0;
    std::FILE* out = platform::CreatePrivateFile(dir, "url-", "-" + shown, path_, error);
    if (!out) return false;
    const bool readOk = read(url, [&](std::string_view piece) {
        if (stop && stop()) return false;
        return std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
    });
    const bool closed = std::fclose(out) == 0;
    if (!readOk || !closed) {
        Remove();
        return false;
    }
    name_ = name;
    url_ = UrlWithoutPassword(url);
    return true;
}

void FetchedFile::Remove() {
    if (!path_.empty()) platform::RemoveFile(path_);
    path_.clear();
    name_.clear();
    url_.clear();
}

void SendFetched(TransferRequest& req, const FetchedFile& fetched, std::string& cmdLine) {
    if (const std::size_t at = cmdLine.find(req.file); at != std::string::npos)
        cmdLine.replace(at, req.file.size(), fetched.Url());
    req.file = fetched.Path();
    req.sentAs = fetched.Name();
    req.sourceUrl = fetched.Url();
}

bool FetchToSend(command::Interpreter& interp, const command::Invocation& inv, const std::string& url,
                 FetchedFile& fetched) {
    // The host makes the program fetch nothing unless the user trusts it.
    if (interp.HostLimited(inv)) {
        interp.User().Status("HOST COMMAND REFUSED: " +
                             std::string(inv.entry ? inv.entry->word : std::string_view("command")));
        return false;
    }
    command::CommandState& st = interp.State();
    if (fetched.Fetch(interp.readUrl, url, st.configDir, [&st] { return st.grandAbort; })) return true;
    interp.User().Status("FILE NOT FOUND: " + url);
    return false;
}

}  // namespace qw::transfer
