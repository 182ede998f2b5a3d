#pragma once
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "platform/secret_store.h"

namespace qw::platform {

// A clock that moves only when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(uint64_t start = 0) : now(start) {}
    uint64_t MonotonicMillis() override { return now; }
    void SleepMillis(unsigned ms) override { now += ms; }
    uint64_t now;
};

// Answers questions from a queue; with the queue empty it refuses (-1).
// Every message and question is kept for the tests to read.
class QueueDialogs final : public Dialogs {
public:
    void Message(std::string_view caption, std::string_view text) override;
    int Ask(std::string_view caption, std::string_view text,
            const std::vector<std::string>& answers) override;
    int ChooseFromList(std::string_view title, const std::vector<std::string>& items) override;
    int Choose(const ListChoice& choice) override;
    std::optional<std::string> AskSaveFileName(std::string_view caption, std::string_view fileType,
                                               std::string_view pattern,
                                               std::string_view proposed) override;
    std::optional<std::string> AskOpenFileName(std::string_view caption, std::string_view fileType,
                                               std::string_view pattern,
                                               std::string_view proposed) override {
        return AskSaveFileName(caption, fileType, pattern, proposed);
    }
    std::optional<std::string> AskFolder(std::string_view caption, std::string_view proposed) override {
        return AskSaveFileName(caption, {}, {}, proposed);
    }
    std::optional<std::string> AskText(std::string_view caption, std::string_view prompt,
                                       std::string_view proposed) override;
    std::optional<std::string> AskSecret(std::string_view, std::string_view) override {
        if (secrets.empty()) return std::nullopt;
        std::string s = secrets.front();
        secrets.pop_front();
        return s;
    }

    std::deque<int> answers;
    std::deque<std::string> fileNames;  // answers of the file and folder dialogs; empty refuses
    std::deque<std::string> texts;      // answers of AskText; empty refuses
    std::deque<std::string> secrets;    // answers of AskSecret; empty refuses
    std::vector<std::string> shown;  // "caption: text" of every message and question
    std::vector<ListChoice> choices;  // every Choose, as asked
};

// An event pump with no events; waiting sleeps on the given clock.
class HeadlessPump final : public EventPump {
public:
    explicit HeadlessPump(Clock& clock) : clock_(clock) {}
    bool PumpPending() override { return false; }
    void WaitForEvents(int timeoutMs) override {
        if (timeoutMs > 0) clock_.SleepMillis(unsigned(timeoutMs));
    }

private:
    Clock& clock_;
};

// A secret store in memory; `available` false makes every call fail.
class MemorySecretStore final : public SecretStore {
public:
    bool Store(std::string_view file, std::string_view host, std::string_view secret) override {
        if (!available) return false;
        entries[{std::string(file), std::string(host)}] = std::string(secret);
        return true;
    }
    std::optional<std::string> Lookup(std::string_view file, std::string_view host) override {
        auto it = entries.find({std::string(file), std::string(host)});
        if (!available || it == entries.end()) return std::nullopt;
        return it->second;
    }
    bool Remove(std::string_view file, std::string_view host) override {
        return available && entries.erase({std::string(file), std::string(host)}) > 0;
    }
    bool available = true;
    std::map<std::pair<std::string, std::string>, std::string> entries;
};

}  // namespace qw::platform
