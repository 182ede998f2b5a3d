#include "transfer/port.h"

#include <tuple>

#include "comm/connection.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "transfer/transfer_codes.h"

namespace qw::transfer {

int TransferPort::WaitChar(int ms) {
    int c = GetChar();
    if (c >= 0) return c;
    const uint64_t end = NowMillis() + uint64_t(ms > 0 ? ms : 0);
    for (;;) {
        c = GetChar();
        if (c >= 0) return c;
        if (Aborted()) return kAbortedWait;
        const uint64_t now = NowMillis();
        if (now >= end || !LinkUp()) return kTimedOut;
        Yield(int(std::min<uint64_t>(end - now, 50)));
    }
}

void TransferPort::DrainInput(int quietMs, int maxMs) {
    const uint64_t until = NowMillis() + uint64_t(maxMs);
    uint64_t quietSince = NowMillis();
    while (NowMillis() < until && NowMillis() - quietSince < uint64_t(quietMs)) {
        if (GetChar() >= 0) quietSince = NowMillis();
        else Yield(20);
    }
}

ConnectionTransferPort::ConnectionTransferPort(comm::Connection& link, platform::EventPump& pump,
                                               platform::Clock& clock, std::function<bool()> aborted)
    : link_(link), pump_(pump), clock_(clock), aborted_(std::move(aborted)) {
    staged_.reserve(kStagingSize);
}

ConnectionTransferPort::~ConnectionTransferPort() {
    if (inPos_) comm::ConsumeInput(link_, inPos_);
}

void ConnectionTransferPort::Fill() {
    if (inPos_ < inLen_) return;
    if (inLen_) comm::ConsumeInput(link_, inLen_);
    inPos_ = 0;
    std::tie(run_, inLen_) = comm::PeekInput(link_);
}

int ConnectionTransferPort::GetChar() {
    if (inPos_ >= inLen_) Fill();
    return inPos_ < inLen_ ? run_[inPos_++] : -1;
}

int ConnectionTransferPort::PeekChar() {
    if (inPos_ >= inLen_) Fill();
    return inPos_ < inLen_ ? run_[inPos_] : -1;
}

std::size_t ConnectionTransferPort::InputUsed() { return comm::InputCount(link_) - inPos_; }

int ConnectionTransferPort::Put(const uint8_t* data, std::size_t n) {
    if (n == 0) return kErrEmptyBlock;
    while (n > 0) {
        const std::size_t room = kStagingSize - staged_.size();
        if (room == 0) {
            if (int e = FlushOutput()) return e;
            continue;
        }
        const std::size_t take = std::min(room, n);
        staged_.insert(staged_.end(), data, data + take);
        data += take;
        n -= take;
    }
    return 0;
}

int ConnectionTransferPort::FlushOutput() {
    if (staged_.empty()) return 0;
    const bool ok = comm::SendBuffer(link_, staged_.data(), staged_.size());
    staged_.clear();
    return ok ? 0 : kErrSendRefused;
}

void ConnectionTransferPort::DiscardInput() {
    inPos_ = inLen_ = 0;
    comm::FlushInput(link_);
}

void ConnectionTransferPort::Yield(int waitMs) {
    FlushOutput();
    if (inPos_ >= inLen_ && !comm::HasInput(link_, 0) && waitMs > 0) pump_.WaitForEvents(waitMs);
    pump_.PumpPending();
    comm::PollConnection(link_);
}

uint64_t ConnectionTransferPort::NowMillis() { return clock_.MonotonicMillis(); }

bool ConnectionTransferPort::LinkUp() { return comm::IsConnected(link_) || inPos_ < inLen_ || comm::HasInput(link_, 0); }

void ConnectionTransferPort::SleepMillis(int ms) {
    if (ms <= 0) return;
    FlushOutput();
    const uint64_t end = NowMillis() + uint64_t(ms);
    // Sleeping keeps the window alive: the pump runs in short slices.
    while (NowMillis() < end && !Aborted()) {
        pump_.PumpPending();
        clock_.SleepMillis(unsigned(std::min<uint64_t>(end - NowMillis(), 20)));
    }
}

}  // namespace qw::transfer
