#pragma once
// Passthrough ("transparent") printing: after the host's start sequence the
// host's bytes go to the printer, not the screen, until the stop sequence.
// The receive step feeds the bytes in; nothing here waits for more.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/print_stream.h"

namespace qw::print {

enum class PassthroughMode : uint8_t {
    kAutoPrint = 0,   // stopped by the type's auto-print-off sequence
    kController = 1,  // stopped by the printer-controller-off sequence
    kDc4 = 2,         // stopped by DC4
    kEither = 3,      // stopped by either of the first two
};

// The terminal type's stop sequences (ANSI: ESC [ ? 4 i and ESC [ 4 i).
struct StopSequences {
    std::string autoPrintOff;
    std::string controllerOff;
};

inline constexpr std::size_t kMaxHeldBytes = 10;

struct PassthroughHooks {
    bool sevenBit = false;               // the line carries 7 bits: strip bit 7
    std::optional<uint8_t> stands128;    // a byte that the printer takes as 128
    int printMacroKey = 0;               // PRINTMACRO; 0 none
    // Runs the user's definition of `key` and says whether there was one.
    std::function<bool(int key)> runKeyDefinition;
    // PASSTHRU-CP with the desktop printer and the wizard: host bytes to
    // UTF-8 (keeps its own state across calls for multi-byte sequences).
    std::function<std::string(std::string_view)> decode;
    // The "Suppressing transparent print" notice.
    std::function<void(std::string_view)> notice;
};

struct PassthroughPrint {
    bool active = false;
    PassthroughMode mode = PassthroughMode::kController;
    std::vector<std::string> stops;
    std::string held;        // bytes that may begin a stop sequence
    std::string buffer;      // data not yet printed
    bool suppressed = false; // a print failed: discard until the stop sequence
};

inline constexpr const char* kSuppressingPrint = "Suppressing transparent print";

// Starts passthrough print in `mode`; sends the printing initialization file
// first when no job is open and the wizard is not collecting.
void StartPassthrough(PrintState& state, PassthroughPrint& pass, PassthroughMode mode,
                      const StopSequences& stops);

struct FeedResult {
    std::size_t consumed = 0;  // bytes used; the rest belong to the screen again
    bool finished = false;
};

// Feeds host bytes; `moreWaiting` says whether more are already waiting.
FeedResult FeedPassthrough(PrintState& state, PassthroughPrint& pass, std::string_view bytes,
                           bool moreWaiting, const PassthroughHooks& hooks);

// The program-wide abort: prints what is buffered and ends the print.
void AbortPassthrough(PrintState& state, PassthroughPrint& pass, const PassthroughHooks& hooks);

}  // namespace qw::print
