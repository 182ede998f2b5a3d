#pragma once
// The numbers a transfer speaks in: protocol codes, the two-character result
// codes of the commands and the numeric errors shown in the progress window
// and the log.
#include <cstdint>
#include <string_view>

namespace qw::transfer {

enum Protocol : uint8_t {
    kNoProtocol = 0,
    kAscii = 1,
    kKermit = 2,
    kXmodem = 3,
    kXmodemCrc = 4,
    kXmodem1K = 5,
    kXmodem1KG = 6,
    kYmodem = 7,
    kYmodemG = 8,
    kZmodem = 9,
};

// The name shown in the progress window ("XMODEMCRC").
std::string_view ProtocolName(uint8_t code);
// The name written to the log ("XModem", "ASCII ").
std::string_view LogProtocolName(uint8_t code);
inline bool IsXmodem(uint8_t code) { return code >= kXmodem && code <= kXmodem1KG; }
inline bool IsYmodem(uint8_t code) { return code == kYmodem || code == kYmodemG; }

// Result codes of a transfer command.
inline constexpr std::string_view kResultSuccess = "00";
inline constexpr std::string_view kResultNoFile = "02";
inline constexpr std::string_view kResultSkipped = "04";
inline constexpr std::string_view kResultCancelled = "05";
inline constexpr std::string_view kResultFileFailed = "07";
inline constexpr std::string_view kResultNoEngine = "08";

// Errors of the framework and the engines.
enum Error : int {
    kErrNone = 0,
    kErrNotFound = 2,
    kErrShortWrite = 101,
    kErrNotOpen = 103,
    kErrSendRefused = 2921,
    kErrTimeout = 2923,
    kErrAborted = 2926,
    kErrPortBuffer = 8901,
    kErrRemoteCancel = 9901,
    kErrCancelled = 9902,
    kErrDuplicate = 9903,
    kErrBlockNumber = 9904,
    kErrNoDirectory = 9905,
    kErrNoMatch = 9906,
    kErrEndOfFile = 9908,
    kErrUnexpected = 9914,
    kErrCheck = 9915,
    kErrNoMask = 9916,
    kErrRenameFailed = 9919,
    kErrTooMany = 9920,
    kErrNoRoom = 12921,
    kErrNotDrained = 12923,
    kErrEmptyBlock = 18904,
    kErrRenamed = 19910,
    kErrExists = 19911,
    // Not the system's: a received name the rule for the host's files refuses.
    kErrRefusedName = 19912,
};

// Block check methods as the engine record keeps them.
enum BlockCheck : uint8_t { kCheckNone = 0, kCheckSum = 1, kCheckSum2 = 2, kCheckCrc16 = 3, kCheckCrc32 = 4, kCheckKermitCrc = 5 };
std::string_view BlockCheckName(uint8_t check);

}  // namespace qw::transfer
