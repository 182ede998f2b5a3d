#include "platform/fd_watch.h"

#include <algorithm>

namespace qw::platform {

int FdWatchRegistry::Watch(int fd, unsigned events, Callback callback) {
    int id = nextId_++;
    slots_.push_back(Slot{Entry{id, fd, events}, std::move(callback), 0});
    Rebuild();
    return id;
}

void FdWatchRegistry::SetEvents(int id, unsigned events) {
    if (Slot* s = Find(id); s && s->entry.events != events) {
        s->entry.events = events;
        s->ready &= events | kFdHangup;
        Rebuild();
    }
}

void FdWatchRegistry::Unwatch(int id) {
    auto it = std::find_if(slots_.begin(), slots_.end(),
                           [id](const Slot& s) { return s.entry.id == id; });
    if (it == slots_.end()) return;
    slots_.erase(it);
    Rebuild();
    if (onUnwatch) onUnwatch();
}

bool FdWatchRegistry::Watching(int id) const { return Find(id) != nullptr; }

void FdWatchRegistry::MarkReady(int id, unsigned events) {
    if (Slot* s = Find(id)) s->ready |= events;
}

bool FdWatchRegistry::AnyReady() const {
    return std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.ready != 0; });
}

bool FdWatchRegistry::DispatchReady() {
    // Collect first: callbacks may change the registry under us.
    std::vector<int> due;
    for (const Slot& s : slots_)
        if (s.ready) due.push_back(s.entry.id);
    bool ran = false;
    for (int id : due) {
        Slot* s = Find(id);
        if (!s || !s->ready) continue;
        unsigned ready = s->ready;
        s->ready = 0;
        Callback cb = s->callback;  // the slot may go away while it runs
        cb(ready);
        ran = true;
    }
    return ran;
}

FdWatchRegistry::Slot* FdWatchRegistry::Find(int id) {
    for (Slot& s : slots_)
        if (s.entry.id == id) return &s;
    return nullptr;
}

const FdWatchRegistry::Slot* FdWatchRegistry::Find(int id) const {
    for (const Slot& s : slots_)
        if (s.entry.id == id) return &s;
    return nullptr;
}

void FdWatchRegistry::Rebuild() {
    entries_.clear();
    for (const Slot& s : slots_) entries_.push_back(s.entry);
    ++generation_;
}

}  // namespace qw::platform
