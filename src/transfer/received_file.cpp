#include "transfer/received_file.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "command/interpreter.h"
#include "transfer/transfer_codes.h"
#include "transfer/transfer_options.h"

namespace qw::transfer {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kWindow = 8192;
// Bytes held back from the file so that YMODEM's announced size can still
// cut the padding of the last block.
constexpr std::size_t kHeldBack = 1024;

}  // namespace

std::string LastComponent(std::string_view name) {
    const std::size_t cut = name.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

FileChoice ReceivedFiles::ForPeerName(std::string_view peerName) const {
    const std::string name = LastComponent(peerName);
    FileChoice c;
    if (name.empty() || name == "." || name == "..") {
        c.error = kErrRefusedName;
        c.problem = "not a plain name";
        return c;
    }
    const command::HostPath where = command::HostFileToWrite(folders_, name);
    if (!where.path) {
        c.error = kErrRefusedName;
        c.problem = where.problem;
        return c;
    }
    c.path = *where.path;
    return Existing(std::move(c));
}

FileChoice ReceivedFiles::ForUserPath(const std::string& path) const {
    FileChoice c;
    c.path = path;
    return Existing(std::move(c));
}

FileChoice ReceivedFiles::Existing(FileChoice c) const {
    if (!platform::FileExists(c.path) || action_ == kOverwrite || action_ == kResume) return c;
    if (action_ == kFailIfExists) return {{}, kErrExists, "the file exists"};
    // The incoming file takes a "$" name. Only a name that holds nothing yet
    // will do: "$" replaces one character after another until one is free,
    // so no other file is ever truncated in its place.
    const std::string dir = platform::DirName(c.path);
    std::string base = platform::BaseName(c.path);
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (base[i] == '$') continue;
        base[i] = '$';
        const platform::InsidePath at = platform::ResolveInside(dir, base);
        if (at.problem == platform::InsideProblem::kNone && !platform::FileExists(at.path) &&
            !platform::DirectoryExists(at.path))
            return {at.path, kErrRenamed, {}};
    }
    return {{}, kErrRenameFailed, "no free name for the incoming file"};
}

bool ReceiveSink::Open(const std::string& path) {
    Discard();
    written_ = 0;
    cut_.reset();
    path_ = path;
    return file_.Open(path);
}

int ReceiveSink::Flush() {
    if (window_.size() <= kHeldBack) return 0;
    const std::size_t n = window_.size() - kHeldBack;
    if (!file_.Append(std::string_view(reinterpret_cast<const char*>(window_.data()), n))) return kErrShortWrite;
    window_.erase(window_.begin(), window_.begin() + long(n));
    return 0;
}

std::string LineEnds::ToFile(std::string_view wire) {
    std::string out;
    out.reserve(wire.size());
    for (const char ch : wire) {
        if (pendingCr && ch != '\n') out += '\r';
        pendingCr = ch == '\r';
        if (!pendingCr) out += ch;
    }
    return out;
}

std::string LineEnds::Rest() {
    const bool cr = pendingCr;
    pendingCr = false;
    return cr ? "\r" : "";
}

std::string LineEnds::ToWire(std::string_view file) {
    std::string out;
    out.reserve(file.size() + file.size() / 16);
    for (const char ch : file) {
        if (ch == '\n' && !lastCr) out += '\r';
        lastCr = ch == '\r';
        out += ch;
    }
    return out;
}

void ReceiveSink::DropUnwritten() {
    if (window_.size() > kHeldBack) window_.erase(window_.begin(), window_.end() - long(kHeldBack));
}

int ReceiveSink::Write(const uint8_t* data, std::size_t n) {
    if (!file_.IsOpen()) return kErrNotOpen;
    window_.insert(window_.end(), data, data + n);
    written_ += n;
    return window_.size() >= kWindow + kHeldBack ? Flush() : 0;
}

void ReceiveSink::Truncate(uint64_t size) {
    if (size >= written_) return;
    const uint64_t excess = written_ - size;
    if (excess > window_.size()) return;  // already in the file: kept
    window_.resize(window_.size() - std::size_t(excess));
    written_ = size;
}

int ReceiveSink::Finish(uint64_t mtime) {
    if (!file_.IsOpen()) return kErrNotOpen;
    const bool wrote = window_.empty() ||
                       file_.Append(std::string_view(reinterpret_cast<const char*>(window_.data()), window_.size()));
    window_.clear();
    if (!wrote) {
        file_.Discard();
        return kErrShortWrite;
    }
    if (!file_.Finish()) return kErrShortWrite;
    if (mtime) {
        std::error_code ec;
        const auto when = fs::file_time_type::clock::from_sys(
            std::chrono::system_clock::time_point(std::chrono::seconds(mtime)));
        fs::last_write_time(path_, when, ec);
    }
    return 0;
}

void ReceiveSink::Discard() {
    window_.clear();
    file_.Discard();
}

bool SendSource::Open(const std::string& path) {
    failed_ = false;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    in_.open(path, std::ios::binary);
    if (!in_) return false;
    size_ = fs::file_size(path, ec);
    const auto t = fs::last_write_time(path, ec);
    if (!ec) {
        const auto sys = fs::file_time_type::clock::to_sys(t);
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
        mtime_ = secs > 0 ? uint64_t(secs) : 0;
    }
    return true;
}

std::size_t SendSource::Read(uint8_t* dest, std::size_t n) {
    if (!in_) return 0;
    in_.read(reinterpret_cast<char*>(dest), std::streamsize(n));
    const std::size_t got = std::size_t(in_.gcount());
    if (in_.bad()) failed_ = true;
    return got;
}

bool SendSource::Seek(uint64_t pos) {
    if (pos > size_ || !in_.is_open()) return false;
    in_.clear();
    in_.seekg(std::streamoff(pos));
    return bool(in_);
}

MaskFiles FilesOfMask(const std::string& given) {
    MaskFiles r;
    const std::string mask = platform::NormalizeSeparators(given);
    if (mask.empty()) {
        r.error = kErrNoMask;
        return r;
    }
    const std::string base = platform::BaseName(mask);
    if (base.find_first_of("*?") == std::string::npos) {
        const std::optional<std::string> found = platform::FindFile(mask);
        if (found) r.paths.push_back(*found);
        else r.error = platform::DirectoryExists(platform::DirName(mask)) ? kErrNoMatch : kErrNoDirectory;
        return r;
    }
    const std::string dir = platform::DirName(mask);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        r.error = kErrNoDirectory;
        return r;
    }
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file(ec) && command::NameMatches(base, name, false))
            r.paths.push_back(mask.find('/') == std::string::npos ? name : platform::JoinPath(dir, name));
    }
    std::sort(r.paths.begin(), r.paths.end());
    if (r.paths.empty()) r.error = kErrNoMatch;
    return r;
}

}  // namespace qw::transfer
