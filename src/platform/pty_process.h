#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qw::platform {

// What to run on a pseudo-terminal.
struct PtyRequest {
    // Run through /bin/sh -c as written; empty runs the user's login shell.
    std::string commandLine;
    int rows = 24;
    int columns = 80;
    std::string term;  // TERM for the child; empty leaves the inherited one
    // The terminal's erase character (VERASE), so that the line editing of
    // the child matches what the Backspace key sends; 0 keeps the system's.
    uint8_t erase = 0;
    // The child's text is UTF-8: the line editing erases whole characters
    // (IUTF8) instead of one byte of them.
    bool utf8 = false;
};

// A child process on the slave side of a pseudo-terminal; the program holds
// the master. Reads and writes never block; errors use platform/socket.h's
// net_error numbering.
class PtyProcess {
public:
    virtual ~PtyProcess() = default;
    virtual int Fd() const = 0;
    // 0 when the child's side is closed (the child ended).
    virtual long Read(uint8_t* buf, size_t n, int* error) = 0;
    virtual long Write(const uint8_t* data, size_t n, int* error) = 0;
    // Tells the child the new window size (it gets SIGWINCH).
    virtual bool Resize(int rows, int columns) = 0;
    virtual int Pid() const = 0;
    // Hangs up, ends the child if it does not go by itself, and reaps it.
    virtual void Close() = 0;
    // After Close: the child's exit status when it ended by itself, else -1
    // (it was ended by a signal, or never reaped).
    virtual int ExitStatus() const { return -1; }
};

// Starts the request; nullptr with *error set to a short text on failure.
std::unique_ptr<PtyProcess> StartPtyProcess(const PtyRequest& request, std::string* error);

}  // namespace qw::platform
