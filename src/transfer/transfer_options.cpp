#include "transfer/transfer_options.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "text/case.h"
#include "transfer/transfer_codes.h"

namespace qw::transfer {
namespace {

// Offsets inside the record's transfer block.
enum : std::size_t {
    kLogOn = 0,
    kIncludeDir = 1,
    kAskHostName = 2,
    kFinishWait = 3,
    kWriteFail = 4,
    kUpperCase = 5,
    kBlockWait = 6,
    kZmodemWindowLow = 7,
    kZmodemWindowHigh = 8,
    kZmodemFileOption = 9,
    kZmodemOverride = 10,
    kZmodemSkip = 11,
    kKermitCheck = 12,
    kKermitMaxLength = 13,
    kKermitPadCount = 14,
    kKermitPadChar = 15,
    kKermitTerminator = 16,
    kKermitControl = 17,
    kKermitHighBit = 18,
    kKermitRepeat = 19,
    kKermitWindowing = 20,
    kKermitWindows = 21,
    kAsciiEol = 22,
    kAsciiCr = 23,
    kAsciiLf = 24,
    kAsciiStopZ = 25,
    kHandshakeRetry = 26,
};

// Paths here are longer than the names of the system the program came from,
// which kept 80 characters of a word: a word keeps as much as a file name.
constexpr std::size_t kMaxWord = 255;

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::string w;
        if (line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? line.size() : close;
            w = std::string(line.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? end : end + 1;
        } else {
            const std::size_t end = std::min(line.find(' ', i), line.size());
            w = std::string(line.substr(i, end - i));
            i = end;
        }
        if (w.size() > kMaxWord) w.resize(kMaxWord);
        words.push_back(std::move(w));
    }
    return words;
}

// The record's ZMODEM bytes.
enum : std::size_t { kZmodemRecover = 0, kZmodemAuto = 1, kZmodemWindowed = 2, kZmodemFinishRetry = 3, kZmodem8K = 4 };

}  // namespace

ZmodemSettings ReadZmodemSettings(const settings::Record& record) {
    const auto block = settings::Get(record, settings::kTransferBlock);
    const auto z = settings::Get(record, settings::kZmodemOptions);
    ZmodemSettings s;
    s.fileOption = block[kZmodemFileOption] <= 7 ? block[kZmodemFileOption] : 5;
    s.override = block[kZmodemOverride] != 0;
    s.skipIfExists = block[kZmodemSkip] != 0;
    s.windowSize = block[kZmodemWindowLow] | block[kZmodemWindowHigh] << 8;
    s.recover = z[kZmodemRecover] != 0;
    s.autoReceive = z[kZmodemAuto] != 0;
    s.windowed = z[kZmodemWindowed] != 0;
    s.finishRetry = z[kZmodemFinishRetry];
    s.blocks8K = z[kZmodem8K] != 0;
    return s;
}

void SetZmodemAutoReceive(settings::Record& record, bool on) {
    settings::Mutable(record, settings::kZmodemOptions)[kZmodemAuto] = on ? 1 : 0;
}

TransferSettings ReadTransferSettings(const settings::Record& record) {
    const auto block = settings::Get(record, settings::kTransferBlock);
    TransferSettings s;
    s.log = block[kLogOn] != 0;
    s.includeDirectory = block[kIncludeDir] != 0;
    s.askHostName = block[kAskHostName] != 0;
    s.finishWaitTicks = block[kFinishWait];
    s.writeFailAction = block[kWriteFail] <= kResume ? block[kWriteFail] : uint8_t(kRenameIncoming);
    s.upperCaseNames = block[kUpperCase] != 0;
    s.blockWaitTicks = block[kBlockWait] ? block[kBlockWait] : 91;
    s.eolChar = block[kAsciiEol] ? block[kAsciiEol] : 13;
    s.crHandling = block[kAsciiCr] <= 2 ? block[kAsciiCr] : 0;
    s.lfHandling = block[kAsciiLf] <= 2 ? block[kAsciiLf] : 0;
    s.stopOnCtrlZ = block[kAsciiStopZ] != 0;
    s.handshakeRetry = block[kHandshakeRetry];
    KermitSettings& k = s.kermit;
    k.blockCheck = block[kKermitCheck];
    if (block[kKermitMaxLength]) k.maxLength = block[kKermitMaxLength];
    k.padCount = block[kKermitPadCount];
    k.padChar = block[kKermitPadChar];
    if (block[kKermitTerminator]) k.terminator = block[kKermitTerminator];
    if (block[kKermitControl]) k.controlPrefix = block[kKermitControl];
    if (block[kKermitHighBit]) k.highBitPrefix = block[kKermitHighBit];
    if (block[kKermitRepeat]) k.repeatPrefix = block[kKermitRepeat];
    k.windowing = block[kKermitWindowing] != 0;
    k.windows = block[kKermitWindows];
    s.charDelayMs = settings::Get(record, settings::kCharDelay);
    s.lineDelayMs = settings::Get(record, settings::kLineDelay);
    s.zmodem = ReadZmodemSettings(record);
    return s;
}

settings::Form TransferOptionsForm() {
    using settings::FieldValue;
    using settings::FormField;
    using settings::Record;
    using Kind = FormField::Kind;
    const uint16_t at = settings::kTransferBlock.offset;
    auto check = [at](const char* label, int index) {
        return FormField{Kind::Check, label, {}, 0, {},
                         [at, index](const Record& r) -> FieldValue { return r[at + index] != 0; },
                         [at, index](Record& r, const FieldValue& v) { r[at + index] = std::get<bool>(v) ? 1 : 0; },
                         {}};
    };
    auto number = [at](const char* label, int index) {
        return FormField{Kind::Number, label, {}, 0, {},
                         [at, index](const Record& r) -> FieldValue { return long(r[at + index]); },
                         [at, index](Record& r, const FieldValue& v) {
                             r[at + index] = uint8_t(std::clamp(std::get<long>(v), 0L, 255L));
                         },
                         {}};
    };
    FormField writeFail = number("Write fail action", kWriteFail);
    writeFail.kind = Kind::Choice;
    writeFail.choices = {{"Fail the attempt", kFailIfExists},
                         {"Rename the existing file", kRenameIncoming},
                         {"Overwrite the existing file", kOverwrite},
                         {"Resume", kResume}};
    FormField directory{Kind::Text, "Destination directory", {}, settings::kDownloadDir.capacity, {},
                        [](const Record& r) -> FieldValue { return settings::Get(r, settings::kDownloadDir); },
                        [](Record& r, const FieldValue& v) {
                            std::string dir = std::get<std::string>(v);
                            if (!dir.empty() && dir.back() != '/') dir += '/';
                            settings::Set(r, settings::kDownloadDir, dir);
                        },
                        {}};
    // The lock is kept in the mode; it means nothing without a directory.
    FormField lock{Kind::Check, "Lock directory", {}, 0, {},
                   [](const Record& r) -> FieldValue { return settings::Get(r, settings::kDownloadDirMode) == 2; },
                   [](Record& r, const FieldValue& v) {
                       const bool hasDir = !settings::Get(r, settings::kDownloadDir).empty();
                       settings::Set(r, settings::kDownloadDirMode, uint8_t(!hasDir ? 0 : std::get<bool>(v) ? 2 : 1));
                   },
                   {}};
    return {"Protocol Options",
            {{"Transmit", {check("Include directory information", kIncludeDir), check("Ask for host name to use", kAskHostName)}, {}},
             {"General",
              {number("Handshake retry:", kHandshakeRetry), check("Upper case file names", kUpperCase),
               check("Debug transfer", kLogOn)},
              {}},
             {"Receive", {directory, lock, writeFail, number("Finish wait:", kFinishWait)}, {}}},
            {}};
}

std::string AnnouncedName(const TransferRequest& r, const std::string& path) {
    const TransferSettings& o = r.options;
    std::string name = o.askHostName && !r.hostName.empty() ? r.hostName
                       : !r.sentAs.empty()                   ? r.sentAs
                       : o.includeDirectory                  ? path
                                                             : platform::BaseName(path);
    name = platform::NormalizeSeparators(name);
    if (o.upperCaseNames) name = text::AsciiUpper(name);
    return name;
}

TransferRequest ParseTransferArguments(uint8_t protocol, std::string_view line, const TransferSettings& saved) {
    TransferRequest r;
    r.protocol = protocol;
    r.options = saved;
    const std::vector<std::string> words = Words(line);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // "/" also begins every absolute path here: only "/" and one
        // character is a switch.
        const bool isSwitch = w.size() >= 2 && (w[0] == '-' || (w[0] == '/' && w.size() == 2));
        if (!isSwitch) {
            if (!w.empty()) r.file = w;
            continue;
        }
        char s = w[1];
        if (s >= 'a' && s <= 'z') s = char(s - 32);
        const bool xmodem = r.protocol == kXmodem;
        switch (s) {
            // Each of C, K and G changes only plain XMODEM (code 3): "-C -K"
            // stays at CRC, the first switch having made the code 4.
            case 'C':
                if (xmodem) r.protocol = kXmodemCrc;
                else if (protocol == kKermit) r.kermitCheck = 1;
                break;
            case 'K':
                if (xmodem) r.protocol = kXmodem1K;
                else if (protocol == kKermit) r.kermitCheck = 5;
                break;
            case 'G':
                if (xmodem) r.protocol = kXmodem1KG;
                else if (r.protocol == kYmodem) r.protocol = kYmodemG;
                break;
            case '1': if (protocol == kKermit) r.kermitCheck = 3; break;
            case '2': if (protocol == kKermit) r.kermitCheck = 2; break;
            case '3': if (protocol == kKermit) r.kermitCheck = 4; break;
            case 'W':
                if (i + 1 < words.size()) {
                    int n = 0;
                    for (char c : words[++i]) {
                        if (c < '0' || c > '9') break;
                        n = std::min(n * 10 + (c - '0'), 1 << 20);
                    }
                    r.windows = n;
                }
                break;
            case '8': r.recoverFlag2 = true; break;
            case 'A': r.options.binary = false; break;
            case 'B': r.options.binary = true; break;
            case 'D': case 'V': r.options.log = true; break;
            case 'O': r.zmodemRegardless = true; break;
            case 'U': r.options.upperCaseNames = true; break;
            default: break;
        }
    }
    return r;
}

}  // namespace qw::transfer
