#pragma once
// Files named by URLs (http, https, ftp): a read-only stream of bytes,
// read through one session that lives as long as the program, with a
// 16384-byte buffer that moves forward only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw::ftp {

// A name that contains "://".
bool IsUrl(std::string_view name);

class UrlFile {
public:
    UrlFile();
    ~UrlFile();
    UrlFile(const UrlFile&) = delete;
    UrlFile& operator=(const UrlFile&) = delete;

    // Opens the URL; false (an I/O error) when it cannot be read: a scheme
    // other than http, https and ftp, a server that refuses, a failed
    // answer (an HTTP status of 400 or more). `pump` runs while it waits.
    bool Open(const std::string& url, std::function<void()> pump = {});
    // Up to `n` bytes into `out`; fewer only at the end, and then only when
    // `acceptShort` (else false, an I/O error). False on a failed read.
    bool Read(std::size_t n, std::string& out, bool acceptShort = true);
    // The bytes handed out so far.
    uint64_t Position() const { return position_; }
    // Forward by reading; backwards only within what is still buffered.
    bool Seek(uint64_t position);
    void Close();
    bool IsOpen() const;
    std::string Error() const { return error_; }

    struct Impl;  // the transfer and its buffer; the library's callback reaches it

private:
    bool Fill(std::size_t want);
    std::unique_ptr<Impl> impl_;
    uint64_t position_ = 0;
    std::string error_;
};

// A whole file named by a URL, up to `limit` bytes (more is an error).
std::optional<std::string> ReadUrl(const std::string& url, std::size_t limit, std::function<void()> pump = {},
                                   std::string* error = nullptr);

}  // namespace qw::ftp
