#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

// The engine's two links with the rest of the program: where host bytes come
// from and where replies go.

namespace qw::engine {

// Host bytes waiting to be interpreted. The connection layer's receive ring
// implements it in the program; tools and tests use MemoryInput. "Nothing
// waiting" is an empty span, never a byte value.
class HostInput {
public:
    virtual ~HostInput() = default;
    // The bytes waiting now, in one contiguous piece (possibly fewer than
    // all that wait). Valid until the next Consume.
    virtual std::span<const uint8_t> Peek() = 0;
    // The first n bytes of the last Peek have been used.
    virtual void Consume(std::size_t n) = 0;
    // Serial and modem links: let the local driver send again (XON). The
    // interpreter calls it on a control byte only while OutputHeld() says
    // something is held, so links that never hold pay nothing per byte.
    bool OutputHeld() const { return outputHeld_; }
    virtual void ResumeOutput() { outputHeld_ = false; }

protected:
    // A link that stopped the local driver says so here.
    void HoldOutput() { outputHeld_ = true; }

private:
    bool outputHeld_ = false;
};

// A fixed byte string, handed out in pieces of at most `chunk` bytes.
class MemoryInput final : public HostInput {
public:
    explicit MemoryInput(std::span<const uint8_t> bytes, std::size_t chunk = SIZE_MAX)
        : bytes_(bytes), chunk_(chunk ? chunk : 1) {}
    std::span<const uint8_t> Peek() override {
        return bytes_.subspan(pos_, std::min(chunk_, bytes_.size() - pos_));
    }
    void Consume(std::size_t n) override { pos_ += std::min(n, bytes_.size() - pos_); }
    bool Done() const { return pos_ >= bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    std::size_t chunk_;
    std::size_t pos_ = 0;
};

// Where replies to the host go (identification, reports, answerback): the
// main loop's transmit step sends them.
class ReplySink {
public:
    virtual ~ReplySink() = default;
    // One reply, complete; false when it could not be queued.
    virtual bool SendReply(std::string_view bytes) = 0;
};

// Replies kept whole and in order until the transmit step takes them.
class PendingReplies final : public ReplySink {
public:
    // Hosts that flood requests must not grow this without bound: once it
    // holds kLimit bytes, further replies are refused whole.
    bool SendReply(std::string_view bytes) override {
        if (bytes.empty()) return true;
        if (bytes_ + bytes.size() > kLimit) return false;
        queue_.emplace_back(bytes);
        bytes_ += bytes.size();
        return true;
    }
    // The oldest replies, whole and in order: as many as fit `budget` bytes
    // together, and the first one even when it alone is longer.
    std::string Take(std::size_t budget) {
        std::string out;
        while (!queue_.empty() && (out.empty() || out.size() + queue_.front().size() <= budget)) {
            out += queue_.front();
            bytes_ -= queue_.front().size();
            queue_.pop_front();
        }
        return out;
    }
    bool Empty() const { return queue_.empty(); }
    static constexpr std::size_t kLimit = 64 * 1024;

private:
    std::deque<std::string> queue_;
    std::size_t bytes_ = 0;
};

}  // namespace qw::engine
