#pragma once
// Files to send that a URL names (http, https, ftp): the document is read
// whole through the program's URL session into a private file in the
// program's own folder, sent from there under the URL's last name, and
// removed afterwards.
#include <functional>
#include <string>
#include <string_view>

#include "command/interpreter.h"
#include "transfer/transfer_options.h"

namespace qw::transfer {

// "http://", "https://" or "ftp://", in any case.
bool IsFetchableUrl(std::string_view name);

// The name the document goes out under: the last component of the URL's
// path (without its query or fragment), "%" escapes decoded; "index.html"
// when the path names none.
std::string UrlFileName(std::string_view url);

// The URL as the program shows and logs it: a password in it left out.
std::string UrlWithoutPassword(std::string_view url);

// Reads a URL's document into `write` a piece at a time (the interpreter's
// readUrl); false when it cannot be read or `write` refused a piece.
using UrlReader = std::function<bool(const std::string& url, const std::function<bool(std::string_view)>& write)>;

class FetchedFile {
public:
    FetchedFile() = default;
    FetchedFile(const FetchedFile&) = delete;
    FetchedFile& operator=(const FetchedFile&) = delete;
    ~FetchedFile() { Remove(); }

    // Reads the URL into a new file in `dir` (made when missing). False,
    // with nothing left behind, when it cannot be read or written, or when
    // `stop` (asked at every piece) says so.
    bool Fetch(const UrlReader& read, const std::string& url, const std::string& dir,
               const std::function<bool()>& stop = {});
    const std::string& Path() const { return path_; }
    // The URL's last name (UrlFileName).
    const std::string& Name() const { return name_; }
    // The URL it came from, without its password (UrlWithoutPassword).
    const std::string& Url() const { return url_; }
    // Removes the file now; a stream open on it still reads it to the end.
    void Remove();

private:
    std::string path_;
    std::string name_;
    std::string url_;
};

// The request (whose file names the URL) sends the fetched copy, announced
// under the URL's last name and shown and logged under the URL. The command
// line, as the log keeps it, leaves the URL's password out too.
void SendFetched(TransferRequest& req, const FetchedFile& fetched, std::string& cmdLine);

// The file a send command names when it is a URL: fetched into `fetched`,
// in the program's own folder, for the user or for a host the user trusts;
// refused for any other host. False (nothing fetched, the reason on the
// status line) when refused or when the document cannot be read.
bool FetchToSend(command::Interpreter& interp, const command::Invocation& inv, const std::string& url,
                 FetchedFile& fetched);

}  // namespace qw::transfer
