#pragma once
// The port adapter: the only way an engine reaches the connection. Output is
// staged and handed to the link in one write at every yield; input is the
// connection's receive ring, 8 bits, nothing stripped.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace qw::comm {
struct Connection;
}
namespace qw::platform {
class Clock;
class EventPump;
}  // namespace qw::platform

namespace qw::transfer {

class TransferPort {
public:
    virtual ~TransferPort() = default;
    // The next received byte, or -1 when none is waiting (no wait).
    virtual int GetChar() = 0;
    // The next received byte left unread, or -1 when none is waiting.
    virtual int PeekChar() = 0;
    // Received bytes waiting.
    virtual std::size_t InputUsed() = 0;
    // Received bytes that lie in one piece, for a reader that takes many at
    // once (none: read with GetChar); they stay until Consume takes them.
    virtual std::pair<const uint8_t*, std::size_t> PeekRun() { return {nullptr, 0}; }
    virtual void Consume(std::size_t) {}
    // Stages bytes; 0, or the framework's error code.
    virtual int Put(const uint8_t* data, std::size_t n) = 0;
    // Hands what is staged to the link; 0 or 2921.
    virtual int FlushOutput() = 0;
    virtual void DiscardOutput() = 0;
    virtual void DiscardInput() = 0;
    // Cancel pressed or the program-wide abort.
    virtual bool Aborted() = 0;
    // Flushes, lets the window system run and waits up to `waitMs` for input.
    virtual void Yield(int waitMs) = 0;
    virtual uint64_t NowMillis() = 0;
    virtual void SleepMillis(int ms) = 0;
    // False once the link is gone: nothing more will come.
    virtual bool LinkUp() { return true; }

    // Waits up to `ms` for a byte: the byte, or -1 on timeout, or -2 aborted.
    int WaitChar(int ms);
    // Passes what the peer still sends until the line has been quiet for
    // `quietMs`, or `maxMs` have passed.
    void DrainInput(int quietMs, int maxMs);
};

inline constexpr int kTimedOut = -1;
inline constexpr int kAbortedWait = -2;
inline constexpr std::size_t kStagingSize = 2080;

// The port over the program's connection.
class ConnectionTransferPort final : public TransferPort {
public:
    ConnectionTransferPort(comm::Connection& link, platform::EventPump& pump, platform::Clock& clock,
                           std::function<bool()> aborted);
    // What the engine did not read stays in the ring for the screen.
    ~ConnectionTransferPort() override;
    int GetChar() override;
    int PeekChar() override;
    std::size_t InputUsed() override;
    std::pair<const uint8_t*, std::size_t> PeekRun() override {
        if (inPos_ >= inLen_) Fill();
        return {run_ + inPos_, inLen_ - inPos_};
    }
    void Consume(std::size_t n) override { inPos_ += std::min(n, inLen_ - inPos_); }
    int Put(const uint8_t* data, std::size_t n) override;
    int FlushOutput() override;
    void DiscardOutput() override { staged_.clear(); }
    void DiscardInput() override;
    bool Aborted() override { return aborted_ && aborted_(); }
    void Yield(int waitMs) override;
    uint64_t NowMillis() override;
    void SleepMillis(int ms) override;
    bool LinkUp() override;

private:
    void Fill();
    comm::Connection& link_;
    platform::EventPump& pump_;
    platform::Clock& clock_;
    std::function<bool()> aborted_;
    std::vector<uint8_t> staged_;
    // The ring's bytes are read where they lie and taken from it a run at a
    // time, so that nothing read ahead is lost when the transfer ends.
    const uint8_t* run_ = nullptr;
    std::size_t inPos_ = 0, inLen_ = 0;
};

}  // namespace qw::transfer
