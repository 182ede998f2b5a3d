#pragma once
// libcurl's multi interface run from the program's one thread: a transfer
// moves a little at each turn, and between turns the window's events are
// delivered, so nothing waits on the network while the window is frozen.
// Private to the FTP library.
#include <curl/curl.h>

#include <functional>
#include <map>
#include <string>

namespace qw::ftp {

// How a long operation keeps the program alive and learns that it should stop.
struct Waiting {
    std::function<void()> pump;         // delivers the window's pending events
    std::function<bool()> cancelled;    // the abort request, or Cancel pressed
};

// The library is there and speaks FTP (and, for URL files, HTTP).
bool CurlAvailable();

class CurlRunner {
public:
    CurlRunner();
    ~CurlRunner();
    CurlRunner(const CurlRunner&) = delete;
    CurlRunner& operator=(const CurlRunner&) = delete;
    bool Ok() const { return multi_ != nullptr; }

    void Start(CURL* easy);
    // One turn: moves what is ready, waits up to `waitMs` for more, then
    // pumps. True once `easy` has ended (removed, its code in `result`).
    bool Turn(CURL* easy, CURLcode& result, int waitMs = 20);
    void Stop(CURL* easy);
    // Runs `easy` to its end; CURLE_ABORTED_BY_CALLBACK when cancelled.
    CURLcode Run(CURL* easy, const Waiting& waiting);

private:
    CURLM* multi_ = nullptr;
    // Handles that ended while another one was being turned.
    std::map<CURL*, CURLcode> ended_;
};

// The options every handle of the program gets: no signals, bounded waits
// for a server that stops answering, and only the protocols given.
void CommonOptions(CURL* easy, const char* protocols);

// A path for a URL: every byte but the unreserved ones and "/" escaped.
std::string EscapePath(std::string_view path);

}  // namespace qw::ftp
