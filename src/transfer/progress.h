#pragma once
// The "Protocol Status" window's contents and the views that show them: the
// Qt window of the desktop front end, or one line on the standard error.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "transfer/engine.h"

namespace qw::transfer {

struct ProgressFields {
    uint8_t protocol = 0;
    EngineRecord record;
    uint64_t elapsedMs = 0;
};

// Elapsed time as the window shows it, "m:ss", from 1/18.2-second ticks.
std::string FormatElapsed(uint64_t ticks);
inline uint64_t MillisToTicks(uint64_t ms) { return ms / 55; }
// The meter's percentage, rounded; 0 when the size is unknown.
int PercentDone(const EngineRecord& r);
// Seconds left at the rate so far, or -1 when it cannot be told.
long SecondsLeft(const EngineRecord& r, uint64_t elapsedMs);
// Bytes per second so far.
uint64_t BytesPerSecond(const EngineRecord& r, uint64_t elapsedMs);
// The window's fields in order, as label and text.
std::vector<std::pair<std::string, std::string>> ProgressLines(const ProgressFields& f);

class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void Open(const ProgressFields& f) = 0;
    virtual void Show(const ProgressFields& f) = 0;
    virtual void Close() = 0;
    // Cancel was pressed since Open.
    virtual bool CancelPressed() = 0;
};

// One line on the standard error, rewritten in place.
class ConsoleProgress final : public ProgressView {
public:
    void Open(const ProgressFields& f) override;
    void Show(const ProgressFields& f) override;
    void Close() override;
    bool CancelPressed() override { return false; }
    static std::string Line(const ProgressFields& f);

private:
    bool open_ = false;
    std::size_t lastLength_ = 0;
};

}  // namespace qw::transfer
