#pragma once
// One FTP session on libcurl: the login, the host's current directory, and
// the transfers, listings and deletions that reuse its control connection.
// Every operation runs a nested loop that keeps the window alive (Waiting).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ftp/transfer_status.h"

namespace qw::ftp {

struct Waiting;

struct FtpLogin {
    std::string host;
    int port = 21;
    std::string user;
    std::string password;
    bool passive = false;
};

// An operation's end: 0 success, -1 cancelled, else a file-system error
// number or the library's error number. `response` is the server's last
// reply line when the operation failed (at most 256 bytes).
struct FtpResult {
    int code = 0;
    std::string response;
    std::string reason;  // the library's own words for `code`
    bool Ok() const { return code == 0; }
};
inline constexpr int kCancelled = -1;

struct RemoteEntry {
    std::string name;
    bool directory = false;
    uint64_t size = 0;
};

// What a transfer reports to its status window and who may cancel it.
struct TransferHooks {
    StatusView* view = nullptr;                 // null: no window (receive quiet, no desktop)
    std::function<void()> pump;                 // the window's events
    std::function<bool()> abort;                // the program-wide abort request
    std::function<void()> starting;             // an operation starts: an old abort request is gone
    std::function<uint64_t()> millis;           // a monotonic clock
};

class FtpSession {
public:
    FtpSession(FtpLogin login, TransferHooks hooks);
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Logs in and reads the directory the login leads to (the home).
    FtpResult Connect();
    // `remote` is relative to the current directory (the login directory
    // until ChangeDirectory); the local file is written beside its place
    // and takes it only when the whole file came.
    FtpResult Download(const std::string& remote, const std::string& local, bool binary);
    FtpResult Upload(const std::string& local, const std::string& remote, bool binary);
    FtpResult Delete(const std::string& remote);
    FtpResult List(std::vector<RemoteEntry>& entries);
    // "..", a name in the current directory, or an absolute path.
    FtpResult ChangeDirectory(const std::string& dir);
    const std::string& CurrentDirectory() const { return cwd_; }
    const std::string& Home() const { return home_; }
    const FtpLogin& Login() const { return login_; }

private:
    struct Impl;
    FtpResult Finish(int code);
    std::string UrlFor(const std::string& dir, const std::string& name) const;
    FtpLogin login_;
    TransferHooks hooks_;
    std::unique_ptr<Impl> impl_;
    std::string home_;
    std::string cwd_;  // absolute once known; empty: the login directory
};

// Reads the LIST lines of a UNIX-style or DOS-style server; "." and ".."
// are left out.
std::vector<RemoteEntry> ParseListing(std::string_view listing);
// The directory of a "257" reply: the text between its first pair of
// quotes, a doubled quote standing for one.
std::string QuotedDirectory(std::string_view reply);
// `dir` taken from `cwd`: ".." goes up, an absolute path replaces it, a
// name goes down.
std::string JoinRemote(const std::string& cwd, const std::string& dir);

}  // namespace qw::ftp
