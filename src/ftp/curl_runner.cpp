#include "ftp/curl_runner.h"

#include <cstring>

#include "text/hex.h"

namespace qw::ftp {
namespace {

bool GlobalInit() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

}  // namespace

bool CurlAvailable() {
    if (!GlobalInit()) return false;
    const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
    if (!v || !v->protocols) return false;
    for (const char* const* p = v->protocols; *p; ++p)
        if (std::strcmp(*p, "ftp") == 0) return true;
    return false;
}

CurlRunner::CurlRunner() {
    if (GlobalInit()) multi_ = curl_multi_init();
}

CurlRunner::~CurlRunner() {
    if (multi_) curl_multi_cleanup(multi_);
}

void CurlRunner::Start(CURL* easy) { curl_multi_add_handle(multi_, easy); }

void CurlRunner::Stop(CURL* easy) {
    ended_.erase(easy);
    curl_multi_remove_handle(multi_, easy);
}

bool CurlRunner::Turn(CURL* easy, CURLcode& result, int waitMs) {
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_, &queued)) {
        if (m->msg != CURLMSG_DONE) continue;
        // Another handle's end is kept for its own turn.
        ended_[m->easy_handle] = m->data.result;
        curl_multi_remove_handle(multi_, m->easy_handle);
    }
    if (auto it = ended_.find(easy); it != ended_.end()) {
        result = it->second;
        ended_.erase(it);
        return true;
    }
    curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
    return false;
}

CURLcode CurlRunner::Run(CURL* easy, const Waiting& waiting) {
    Start(easy);
    CURLcode result = CURLE_OK;
    while (!Turn(easy, result)) {
        if (waiting.pump) waiting.pump();
        if (waiting.cancelled && waiting.cancelled()) {
            Stop(easy);
            return CURLE_ABORTED_BY_CALLBACK;
        }
    }
    return result;
}

void CommonOptions(CURL* easy, const char* protocols) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    // A transfer that moves nothing for a minute has stalled.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "QuillWin");
}

std::string EscapePath(std::string_view path) {
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            out += char(c);
        } else {
            out += '%';
            text::AppendHexByte(out, c);
        }
    }
    return out;
}

}  // namespace qw::ftp
