#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace qw::platform {

// Readiness a watch asks for and a pump reports.
enum FdEvent : unsigned {
    kFdRead = 1,     // data (or end of stream) can be read
    kFdWrite = 2,    // a write would not block; a non-blocking connect finished
    kFdUrgent = 4,   // urgent (out-of-band) data is pending
    kFdHangup = 8,   // the peer hung up or the descriptor failed (reported, never asked)
};

// The descriptors the program wants to hear about, with a callback each.
//
// Nothing here waits: a pump owns one registry and serves it.
//  - The poll pump (platform/posix/poll_pump.h) polls every entry in
//    WaitForEvents(ms), remembers what was ready with MarkReady, and runs the
//    callbacks in PumpPending through DispatchReady.
//  - A toolkit pump does the same with its own notifiers: keep one read, one
//    write and one exception notifier per entry of Entries() (re-read them
//    when Generation() changes), call MarkReady from the notifier's signal and
//    DispatchReady from PumpPending. The callbacks then run only inside
//    PumpPending, on the UI thread, like every other event.
// Callbacks may add, change or remove watches (their own included); a watch
// removed before its turn is not called.
class FdWatchRegistry {
public:
    using Callback = std::function<void(unsigned readyEvents)>;
    struct Entry {
        int id;
        int fd;
        unsigned events;
    };

    // Watches fd for the given FdEvent bits; returns the watch id (> 0).
    // A watch whose events are 0 is paused: nothing, not even a hang-up, is
    // reported for it until its events are set again.
    int Watch(int fd, unsigned events, Callback callback);
    void SetEvents(int id, unsigned events);
    void Unwatch(int id);
    bool Watching(int id) const;

    const std::vector<Entry>& Entries() const { return entries_; }
    // Changes whenever a watch is added, removed or changed.
    uint64_t Generation() const { return generation_; }

    // Records readiness for a later DispatchReady (bits accumulate).
    void MarkReady(int id, unsigned events);
    bool AnyReady() const;
    // Runs the callbacks of every watch marked ready; true when any ran.
    bool DispatchReady();
    // Called when a watch has been removed, before Unwatch returns: a
    // toolkit pump drops its notifiers at once, before the descriptor closes.
    std::function<void()> onUnwatch;

private:
    struct Slot {
        Entry entry;
        Callback callback;
        unsigned ready = 0;
    };
    Slot* Find(int id);
    const Slot* Find(int id) const;
    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
    int nextId_ = 1;
    uint64_t generation_ = 0;
    void Rebuild();
};

}  // namespace qw::platform
