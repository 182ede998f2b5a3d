#pragma once
// The files of a transfer: the one rule for every name a peer sends, what
// happens when the file already exists, and writing a received file so that
// nothing at its path is touched until the file is complete.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/host_files.h"
#include "platform/files.h"

namespace qw::transfer {

// The last component of a name a peer sent, whether it separates with "/"
// or "\".
std::string LastComponent(std::string_view name);

struct FileChoice {
    std::string path;  // the file to create (empty on an error)
    int error = 0;     // 0, 19910 (renamed: a warning), 19911, 9919 or the refusal
    std::string problem;  // why a name was refused
};

class ReceivedFiles {
public:
    // `folders.download` is where received files go.
    ReceivedFiles(command::HostFolders folders, uint8_t writeFailAction)
        : folders_(std::move(folders)), action_(writeFailAction) {}
    // A name the peer sent: its last component, inside the download folder
    // by the rule for the host's files, no link followed out of it.
    FileChoice ForPeerName(std::string_view peerName) const;
    // A path the user chose (the save dialog): taken as it stands.
    FileChoice ForUserPath(const std::string& path) const;
    const command::HostFolders& Folders() const { return folders_; }

private:
    FileChoice Existing(FileChoice c) const;
    command::HostFolders folders_;
    uint8_t action_;
};

// A received file: bytes go to a file beside the path that takes its place
// when the transfer of the file succeeds.
class ReceiveSink {
public:
    ReceiveSink() = default;
    ReceiveSink(const ReceiveSink&) = delete;
    ReceiveSink& operator=(const ReceiveSink&) = delete;
    // A file that was never finished is incomplete: it does not take the
    // path's place.
    ~ReceiveSink() { Discard(); }
    bool Open(const std::string& path);
    // 0, or the error of a short write.
    int Write(const uint8_t* data, std::size_t n);
    // Cuts what was written to `size` bytes (YMODEM's announced size).
    void Truncate(uint64_t size);
    // Puts the file in place with `mtime` (seconds since 1970, 0 none); 0 or
    // the error of the failed close.
    int Finish(uint64_t mtime);
    void Discard();
    // After a failed write: what waits is written again (0 or the error), or
    // given up.
    int RetryWrite() { return Flush(); }
    void DropUnwritten();
    uint64_t Written() const { return written_; }
    bool IsOpen() const { return file_.IsOpen(); }

private:
    int Flush();
    platform::StagedFile file_;
    std::string path_;
    std::vector<uint8_t> window_;
    uint64_t written_ = 0;
    std::optional<uint64_t> cut_;
};

// Line ends of a text transfer: the line carries CR LF, the file LF alone.
struct LineEnds {
    // CR LF becomes LF; a CR whose LF may come in the next piece waits.
    std::string ToFile(std::string_view wire);
    // What still waits at the end of the data (a lone CR).
    std::string Rest();
    // A LF without its CR gets one.
    std::string ToWire(std::string_view file);
    bool pendingCr = false;
    bool lastCr = false;
};

// A file to send: read in an 8192-byte window.
class SendSource {
public:
    bool Open(const std::string& path);
    // Up to `n` bytes; fewer at the end of the file, 0 after it.
    std::size_t Read(uint8_t* dest, std::size_t n);
    // Goes to `pos` (a peer asking for the file from there); false past the end.
    bool Seek(uint64_t pos);
    uint64_t Size() const { return size_; }
    uint64_t ModifiedSeconds() const { return mtime_; }
    bool Failed() const { return failed_; }

private:
    std::ifstream in_;
    uint64_t size_ = 0;
    uint64_t mtime_ = 0;
    bool failed_ = false;
};

// The files a mask names ("*" and "?" in its last component), in order;
// error 9916 without a mask, 9905 without its folder, 9906 without a match.
struct MaskFiles {
    std::vector<std::string> paths;
    int error = 0;
};
MaskFiles FilesOfMask(const std::string& mask);

}  // namespace qw::transfer
