#pragma once
#include <cstddef>
#include <cstdint>

namespace qw::comm {

// The 8192-byte ring that every received host byte passes through. Equal
// indexes mean empty; one byte always stays free, so at most 8191 bytes wait.
struct ReceiveRing {
    static constexpr uint32_t kSize = 8192;
    static constexpr uint32_t kMask = kSize - 1;
    uint8_t data[kSize] = {};
    uint32_t write = 0;
    uint32_t read = 0;
    // A receive stopped because the free space ran out.
    bool full = false;

    uint32_t Unread() const { return (write - read) & kMask; }
    bool Empty() const { return write == read; }
    // The contiguous free stretch at the write index: up to the physical end
    // of the ring, or up to one byte before the read index.
    size_t FreeStretch() const {
        if (write >= read) return read == 0 ? kSize - 1 - write : kSize - write;
        return read - write - 1;
    }
    uint8_t* WritePtr() { return data + write; }
    void Commit(size_t n) { write = uint32_t(write + n) & kMask; }
    // The contiguous unread run at the read index.
    size_t ReadableRun() const { return write >= read ? write - read : kSize - read; }
    uint8_t Peek() const { return data[read]; }
    uint8_t Take() {
        uint8_t b = data[read];
        read = (read + 1) & kMask;
        return b;
    }
    void Consume(size_t n) { read = uint32_t(read + n) & kMask; }
    void Flush() { read = write; }
};

}  // namespace qw::comm
