#include "ftp/url_file.h"

#include "ftp/curl_runner.h"
#include "ftp/ftp_target.h"

namespace qw::ftp {
namespace {

constexpr std::size_t kBuffer = 16384;

// The one session of URL files: its connections are kept for the next file.
CurlRunner& UrlSession() {
    static CurlRunner runner;
    return runner;
}

}  // namespace

bool IsUrl(std::string_view name) { return name.find("://") != std::string_view::npos; }

struct UrlFile::Impl {
    CURL* easy = nullptr;
    std::string buffer;       // bytes received, not yet handed out
    std::size_t consumed = 0; // bytes of `buffer` already handed out (kept for a short seek back)
    bool done = false;
    bool paused = false;
    std::size_t want = 0;  // what the reader waits for
    CURLcode result = CURLE_OK;
    std::function<void()> pump;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Impl() {
        if (easy) {
            if (!done) UrlSession().Stop(easy);
            curl_easy_cleanup(easy);
        }
    }
    std::size_t Held() const { return buffer.size() - consumed; }
};

namespace {
size_t OnUrlData(char* p, size_t size, size_t n, void* ud) {
    auto* impl = static_cast<UrlFile::Impl*>(ud);
    // Enough is held: the transfer waits until the reader takes some.
    if (impl->Held() >= std::max(kBuffer, impl->want)) {
        impl->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    impl->buffer.append(p, size * n);
    return size * n;
}
}  // namespace

UrlFile::UrlFile() = default;
UrlFile::~UrlFile() = default;

bool UrlFile::IsOpen() const { return impl_ != nullptr; }

bool UrlFile::Open(const std::string& url, std::function<void()> pump) {
    Close();
    error_.clear();
    if (HasControlCharacter(url)) {
        error_ = "a control character in the URL";
        return false;
    }
    if (!UrlSession().Ok()) {
        error_ = "the URL library could not start";
        return false;
    }
    impl_ = std::make_unique<Impl>();
    impl_->pump = std::move(pump);
    impl_->easy = curl_easy_init();
    CURL* e = impl_->easy;
    CommonOptions(e, "http,https,ftp");
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnUrlData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, impl_.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, impl_->errorText);
    UrlSession().Start(e);
    // The first bytes, or the failure, before the file counts as open.
    if (!Fill(1) && impl_->result != CURLE_OK) {
        error_ = impl_->errorText[0] ? impl_->errorText : curl_easy_strerror(impl_->result);
        Close();
        return false;
    }
    return true;
}

bool UrlFile::Fill(std::size_t want) {
    Impl& m = *impl_;
    m.want = want;
    while (m.Held() < want && !m.done) {
        if (m.paused) {
            m.paused = false;
            curl_easy_pause(m.easy, CURLPAUSE_CONT);
        }
        if (UrlSession().Turn(m.easy, m.result, 10)) m.done = true;
        else if (m.pump) m.pump();
    }
    if (m.done && m.result != CURLE_OK) return false;
    return m.Held() >= want;
}

bool UrlFile::Read(std::size_t n, std::string& out, bool acceptShort) {
    out.clear();
    if (!impl_) return false;
    // Bytes handed out long ago are dropped once they fill a buffer's worth.
    if (impl_->consumed >= kBuffer) {
        impl_->buffer.erase(0, impl_->consumed);
        impl_->consumed = 0;
    }
    const bool full = Fill(n);
    if (!full && (impl_->result != CURLE_OK || !acceptShort)) {
        if (impl_->result != CURLE_OK) error_ = impl_->errorText[0] ? impl_->errorText : curl_easy_strerror(impl_->result);
        else error_ = "the file ended early";
        return false;
    }
    const std::size_t take = std::min(n, impl_->Held());
    out.assign(impl_->buffer, impl_->consumed, take);
    impl_->consumed += take;
    position_ += take;
    return true;
}

bool UrlFile::Seek(uint64_t position) {
    if (!impl_) return false;
    if (position < position_) {
        const uint64_t back = position_ - position;
        if (back > impl_->consumed) return false;
        impl_->consumed -= std::size_t(back);
        position_ = position;
        return true;
    }
    std::string skipped;
    while (position_ < position) {
        if (!Read(std::size_t(std::min<uint64_t>(position - position_, kBuffer)), skipped, true) || skipped.empty())
            return false;
    }
    return true;
}

void UrlFile::Close() {
    impl_.reset();
    position_ = 0;
}

std::optional<std::string> ReadUrl(const std::string& url, std::size_t limit, std::function<void()> pump,
                                   std::string* error) {
    UrlFile f;
    if (!f.Open(url, std::move(pump))) {
        if (error) *error = f.Error();
        return std::nullopt;
    }
    std::string all, piece;
    for (;;) {
        if (!f.Read(kBuffer, piece, true)) {
            if (error) *error = f.Error();
            return std::nullopt;
        }
        if (piece.empty()) return all;
        all += piece;
        if (all.size() > limit) {
            if (error) *error = "larger than " + std::to_string(limit) + " bytes";
            return std::nullopt;
        }
    }
}

}  // namespace qw::ftp
