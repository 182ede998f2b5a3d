#include "ftp/ftp_session.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "ftp/curl_runner.h"
#include "ftp/ftp_target.h"
#include "platform/files.h"

namespace qw::ftp {
namespace {

constexpr size_t kMaxResponse = 256;
constexpr size_t kMaxListing = 16u << 20;
constexpr size_t kBlock = 16384;

// What one operation's callbacks share.
struct Operation {
    std::string lastLine;   // the server's last reply line
    std::string pwdReply;   // the "257" reply, when one came
    platform::StagedFile* sink = nullptr;
    std::string* text = nullptr;  // a listing
    std::ifstream* source = nullptr;
    int fileError = 0;
    uint64_t done = 0;
    TransferStatus status;
    TransferHooks* hooks = nullptr;
    uint64_t start = 0;
    uint64_t lastShown = 0;
};

size_t OnHeader(char* p, size_t size, size_t n, void* ud) {
    auto* op = static_cast<Operation*>(ud);
    std::string line(p, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) return size * n;
    if (line.size() > kMaxResponse) line.resize(kMaxResponse);
    if (line.compare(0, 4, "257 ") == 0) op->pwdReply = line;
    op->lastLine = std::move(line);
    return size * n;
}

size_t OnWrite(char* p, size_t size, size_t n, void* ud) {
    auto* op = static_cast<Operation*>(ud);
    const size_t len = size * n;
    if (op->sink) {
        errno = 0;
        if (!op->sink->Append(std::string_view(p, len))) {
            op->fileError = errno ? errno : EIO;
            return 0;
        }
    } else if (op->text) {
        if (op->text->size() + len > kMaxListing) return 0;
        op->text->append(p, len);
    }
    op->done += len;
    return len;
}

size_t OnRead(char* p, size_t size, size_t n, void* ud) {
    auto* op = static_cast<Operation*>(ud);
    op->source->read(p, std::streamsize(std::min(size * n, kBlock)));
    if (op->source->bad()) {
        op->fileError = EIO;
        return CURL_READFUNC_ABORT;
    }
    const size_t got = size_t(op->source->gcount());
    op->done += got;
    return got;
}

uint64_t Now(const Operation& op) { return op.hooks->millis ? op.hooks->millis() : 0; }

int OnProgress(void* ud, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* op = static_cast<Operation*>(ud);
    if (!op->hooks->view) return 0;
    if (op->status.total == 0 && dltotal > 0) op->status.total = uint64_t(dltotal);
    op->status.done = op->source ? uint64_t(ulnow) : uint64_t(dlnow);
    const uint64_t now = Now(*op);
    // The window is told a few times a second, not at every block.
    if (now - op->lastShown >= 100 || op->status.done == op->status.total) {
        op->lastShown = now;
        op->status.elapsedMs = now - op->start;
        op->hooks->view->Show(op->status);
    }
    return 0;
}

struct Easy {
    CURL* h = curl_easy_init();
    curl_slist* quote = nullptr;
    ~Easy() {
        if (h) curl_easy_cleanup(h);
        if (quote) curl_slist_free_all(quote);
    }
};

bool CompletionReply(CURL* h) {
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    return code == 226 || code == 250;
}

}  // namespace

struct FtpSession::Impl {
    CurlRunner runner;
    Operation op;
    Easy* easy = nullptr;

    // A handle for the session's login; the runner's connection cache keeps
    // the control connection between operations.
    void Prepare(Easy& e, const std::string& url, TransferHooks& hooks, const FtpLogin& login) {
        op = Operation{};
        op.hooks = &hooks;
        op.start = Now(op);
        easy = &e;
        CommonOptions(e.h, "ftp");
        curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e.h, CURLOPT_USERNAME, login.user.empty() ? "anonymous" : login.user.c_str());
        curl_easy_setopt(e.h, CURLOPT_PASSWORD, login.password.c_str());
        if (!login.passive) curl_easy_setopt(e.h, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(e.h, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(e.h, CURLOPT_HEADERDATA, &op);
        curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, OnWrite);
        curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &op);
        curl_easy_setopt(e.h, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(e.h, CURLOPT_XFERINFODATA, &op);
        curl_easy_setopt(e.h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e.h, CURLOPT_BUFFERSIZE, long(kBlock * 4));
    }

    CURLcode Run(Easy& e, TransferHooks& hooks) {
        if (hooks.starting) hooks.starting();
        Waiting w;
        w.pump = hooks.pump;
        w.cancelled = [&hooks] { return (hooks.abort && hooks.abort()) || (hooks.view && hooks.view->CancelPressed()); };
        return runner.Run(e.h, w);
    }
};

FtpSession::FtpSession(FtpLogin login, TransferHooks hooks)
    : login_(std::move(login)), hooks_(std::move(hooks)), impl_(std::make_unique<Impl>()) {}

FtpSession::~FtpSession() = default;

std::string FtpSession::UrlFor(const std::string& dir, const std::string& name) const {
    std::string url = "ftp://" + login_.host + ":" + std::to_string(login_.port) + "/";
    if (!dir.empty() && dir[0] == '/') {
        // "%2F" is the root: the path is taken from there, not from the login directory.
        url += "%2F";
        if (dir.size() > 1) url += EscapePath(dir.substr(1));
        url += "/";
    } else if (!dir.empty()) {
        url += EscapePath(dir) + "/";
    }
    return url + EscapePath(name);
}

FtpResult FtpSession::Finish(int code) {
    FtpResult r;
    r.code = code;
    if (code != 0 && code != kCancelled) {
        r.response = impl_->op.lastLine;
        if (impl_->op.fileError && code != impl_->op.fileError) r.code = impl_->op.fileError;
        r.reason = impl_->op.fileError ? std::string(std::strerror(impl_->op.fileError))
                                       : std::string(curl_easy_strerror(CURLcode(code)));
    }
    return r;
}

namespace {
FtpResult Refused(int code, std::string reason) {
    FtpResult r;
    r.code = code;
    r.reason = std::move(reason);
    return r;
}
int CodeOf(CURLcode c) { return c == CURLE_ABORTED_BY_CALLBACK ? kCancelled : int(c); }
}  // namespace

FtpResult FtpSession::Connect() {
    if (!impl_->runner.Ok()) return Refused(CURLE_FAILED_INIT, "the FTP library could not start");
    if (HasControlCharacter(login_.user) || HasControlCharacter(login_.password) || HasControlCharacter(login_.host))
        return Refused(CURLE_URL_MALFORMAT, "a control character in the login");
    Easy e;
    impl_->Prepare(e, UrlFor("", ""), hooks_, login_);
    e.quote = curl_slist_append(nullptr, "PWD");
    curl_easy_setopt(e.h, CURLOPT_QUOTE, e.quote);
    curl_easy_setopt(e.h, CURLOPT_NOBODY, 1L);
    const CURLcode c = impl_->Run(e, hooks_);
    if (c == CURLE_OK) {
        home_ = QuotedDirectory(impl_->op.pwdReply);
        cwd_ = home_;
    }
    return Finish(CodeOf(c));
}

FtpResult FtpSession::Download(const std::string& remote, const std::string& local, bool binary) {
    if (!impl_->runner.Ok()) return Refused(CURLE_FAILED_INIT, "the FTP library could not start");
    if (HasControlCharacter(remote)) return Refused(CURLE_URL_MALFORMAT, "a control character in the name");
    platform::StagedFile file;
    errno = 0;
    if (!file.Open(local)) return Refused(errno ? errno : EACCES, std::strerror(errno ? errno : EACCES));
    Easy e;
    impl_->Prepare(e, UrlFor(cwd_, remote), hooks_, login_);
    Operation& op = impl_->op;
    op.sink = &file;
    op.status.from = "ftp://" + remote;
    op.status.to = local;
    if (!binary) curl_easy_setopt(e.h, CURLOPT_TRANSFERTEXT, 1L);
    if (hooks_.view) hooks_.view->Open(op.status);
    CURLcode c = impl_->Run(e, hooks_);
    if (hooks_.view) hooks_.view->Close();
    if (c == CURLE_OK) {
        // A transfer that ends early is no file: the size the server gave
        // must have come (a text transfer changes line ends, so only binary
        // ones can be held to it), and the server must say it is complete.
        curl_off_t size = -1;
        curl_easy_getinfo(e.h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        if ((binary && size >= 0 && uint64_t(size) != op.done) || !CompletionReply(e.h)) c = CURLE_PARTIAL_FILE;
    }
    if (c != CURLE_OK) {
        file.Discard();
        return Finish(CodeOf(c));
    }
    errno = 0;
    if (!file.Finish()) {
        op.fileError = errno ? errno : EIO;
        return Finish(op.fileError);
    }
    return Finish(0);
}

FtpResult FtpSession::Upload(const std::string& local, const std::string& remote, bool binary) {
    if (!impl_->runner.Ok()) return Refused(CURLE_FAILED_INIT, "the FTP library could not start");
    if (HasControlCharacter(remote)) return Refused(CURLE_URL_MALFORMAT, "a control character in the name");
    // Only a regular file: a pipe or a device would hold the program up.
    if (!platform::FileExists(local)) return Refused(ENOENT, std::strerror(ENOENT));
    std::ifstream in(local, std::ios::binary);
    if (!in) return Refused(EACCES, std::strerror(EACCES));
    in.seekg(0, std::ios::end);
    const auto size = uint64_t(std::max<std::streamoff>(0, in.tellg()));
    in.seekg(0);
    Easy e;
    impl_->Prepare(e, UrlFor(cwd_, remote), hooks_, login_);
    Operation& op = impl_->op;
    op.source = &in;
    op.status.from = local;
    op.status.to = "ftp://" + remote;
    op.status.total = size;
    curl_easy_setopt(e.h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e.h, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(e.h, CURLOPT_READDATA, &op);
    curl_easy_setopt(e.h, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    if (!binary) curl_easy_setopt(e.h, CURLOPT_TRANSFERTEXT, 1L);
    if (hooks_.view) hooks_.view->Open(op.status);
    CURLcode c = impl_->Run(e, hooks_);
    if (hooks_.view) hooks_.view->Close();
    if (c == CURLE_OK && (op.done != size || !CompletionReply(e.h))) c = CURLE_SEND_ERROR;
    return Finish(CodeOf(c));
}

FtpResult FtpSession::Delete(const std::string& remote) {
    if (!impl_->runner.Ok()) return Refused(CURLE_FAILED_INIT, "the FTP library could not start");
    if (remote.empty() || HasControlCharacter(remote))
        return Refused(CURLE_URL_MALFORMAT, "no usable name to delete");
    // The quoted command runs before any change of directory: the name goes
    // with the directory it is in.
    std::string path = remote;
    if (remote[0] != '/' && !cwd_.empty()) path = JoinRemote(cwd_, remote);
    Easy e;
    impl_->Prepare(e, UrlFor("", ""), hooks_, login_);
    e.quote = curl_slist_append(nullptr, ("DELE " + path).c_str());
    curl_easy_setopt(e.h, CURLOPT_QUOTE, e.quote);
    curl_easy_setopt(e.h, CURLOPT_NOBODY, 1L);
    return Finish(CodeOf(impl_->Run(e, hooks_)));
}

FtpResult FtpSession::List(std::vector<RemoteEntry>& entries) {
    if (!impl_->runner.Ok()) return Refused(CURLE_FAILED_INIT, "the FTP library could not start");
    std::string text;
    Easy e;
    impl_->Prepare(e, UrlFor(cwd_, ""), hooks_, login_);
    impl_->op.text = &text;
    const CURLcode c = impl_->Run(e, hooks_);
    if (c == CURLE_OK) entries = ParseListing(text);
    return Finish(CodeOf(c));
}

FtpResult FtpSession::ChangeDirectory(const std::string& dir) {
    if (dir.empty() || HasControlCharacter(dir)) return Refused(CURLE_URL_MALFORMAT, "no usable directory");
    const std::string before = cwd_;
    cwd_ = JoinRemote(cwd_, dir);
    std::vector<RemoteEntry> ignored;
    // A directory that can be listed is one the server lets us into.
    FtpResult r = List(ignored);
    if (!r.Ok()) cwd_ = before;
    return r;
}

std::vector<RemoteEntry> ParseListing(std::string_view listing) {
    std::vector<RemoteEntry> out;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string_view::npos) end = listing.size();
        std::string_view line = listing.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.starts_with("total ")) continue;
        // The fields and where each begins.
        std::vector<std::pair<size_t, std::string_view>> f;
        for (size_t i = 0; i < line.size();) {
            while (i < line.size() && line[i] == ' ') ++i;
            if (i >= line.size()) break;
            size_t j = line.find(' ', i);
            if (j == std::string_view::npos) j = line.size();
            f.emplace_back(i, line.substr(i, j - i));
            i = j;
        }
        RemoteEntry e;
        const char kind = line[0];
        if (f.size() >= 9 && std::string_view("-dlbcps").find(kind) != std::string_view::npos) {
            e.name = std::string(line.substr(f[8].first));
            e.directory = kind == 'd';
            if (kind == 'l') {
                if (size_t arrow = e.name.find(" -> "); arrow != std::string::npos) e.name.resize(arrow);
            }
            e.size = std::strtoull(std::string(f[4].second).c_str(), nullptr, 10);
        } else if (f.size() >= 4 && f[0].second.size() >= 8 && f[0].second[2] == '-') {
            e.name = std::string(line.substr(f[3].first));
            e.directory = f[2].second == "<DIR>";
            if (!e.directory) e.size = std::strtoull(std::string(f[2].second).c_str(), nullptr, 10);
        } else {
            e.name = std::string(line);
        }
        if (e.name.empty() || e.name == "." || e.name == ".." || HasControlCharacter(e.name)) continue;
        out.push_back(std::move(e));
    }
    return out;
}

std::string QuotedDirectory(std::string_view reply) {
    const size_t open = reply.find('"');
    if (open == std::string_view::npos) return {};
    std::string dir;
    for (size_t i = open + 1; i < reply.size(); ++i) {
        if (reply[i] == '"') {
            if (i + 1 < reply.size() && reply[i + 1] == '"') {
                dir += '"';
                ++i;
                continue;
            }
            return dir;
        }
        dir += reply[i];
    }
    return {};  // no closing quote: not a directory the server named
}

std::string JoinRemote(const std::string& cwd, const std::string& dir) {
    std::string path = dir[0] == '/' ? std::string("/") : cwd;
    size_t i = 0;
    while (i < dir.size()) {
        size_t j = dir.find('/', i);
        if (j == std::string::npos) j = dir.size();
        const std::string part = dir.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && !path.empty() && path != "/" && !path.ends_with("..")) {
            const size_t slash = path.find_last_of('/');
            path = slash == 0 ? "/" : slash == std::string::npos ? std::string() : path.substr(0, slash);
            continue;
        }
        if (part == ".." && path == "/") continue;
        if (!path.empty() && path.back() != '/') path += '/';
        path += part;
    }
    return path;
}

}  // namespace qw::ftp
