#include "transfer/transfer_options.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "text/case.h"
#include "transfer/transfer_codes.h"
#include "transfer/transfer_log.h"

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

namespace {

using settings::FieldValue;
using settings::Form;
using settings::FormChoice;
using settings::FormField;
using settings::Numbered;
using settings::Record;
using FieldKind = FormField::Kind;

// Fields of single bytes of the record, by their offsets.
FormField ByteCheck(const char* label, uint16_t at) {
    return {FieldKind::Check, label, {}, 0, {}, [at](const Record& r) -> FieldValue { return r[at] != 0; },
            [at](Record& r, const FieldValue& v) { r[at] = std::get<bool>(v) ? 1 : 0; }, {}, {}};
}

FormField ByteNumber(const char* label, uint16_t at, long low = 0, long high = 255) {
    return {FieldKind::Number, label, {}, 0, {}, [at](const Record& r) -> FieldValue { return long(r[at]); },
            [at, low, high](Record& r, const FieldValue& v) { r[at] = uint8_t(std::clamp(std::get<long>(v), low, high)); },
            {}, {}};
}

FormField ByteChoice(const char* label, uint16_t at, std::vector<FormChoice> choices) {
    FormField f = ByteNumber(label, at);
    f.kind = FieldKind::Choice;
    f.choices = std::move(choices);
    return f;
}

constexpr uint16_t Block(std::size_t index) { return uint16_t(settings::kTransferBlock.offset + index); }
constexpr uint16_t Zmodem(std::size_t index) { return uint16_t(settings::kZmodemOptions.offset + index); }

// The record's byte for the protocol the Default protocol list shows.
constexpr std::size_t kDefaultProtocol = 27;

Form AsciiOptionsForm() {
    auto delay = [](const char* label, settings::WordField f) {
        return FormField{FieldKind::Number, label, {}, 0, {},
                         [f](const Record& r) -> FieldValue { return long(settings::Get(r, f)); },
                         [f](Record& r, const FieldValue& v) {
                             settings::Set(r, f, uint16_t(std::clamp(std::get<long>(v), 0L, 65535L)));
                         },
                         {}, {}};
    };
    return {"ASCII Options",
            {{"ASCII",
              {delay("Delay after character (MS):", settings::kCharDelay),
               delay("Delay after line (MS):", settings::kLineDelay),
               ByteChoice("CR handling", Block(kAsciiCr), Numbered({"Send CR", "Strip CR", "Send LF after"})),
               ByteChoice("LF handling", Block(kAsciiLf), Numbered({"Send LF", "Strip LF", "Send CR before"})),
               ByteNumber("EOL character:", Block(kAsciiEol)), ByteCheck("Stop on Ctrl-Z", Block(kAsciiStopZ))},
              {}}}};
}

Form KermitOptionsForm() {
    FormField windows = ByteNumber("Number of Windows (1-27)", Block(kKermitWindows), 0, 27);
    windows.enabledWhen = [](const std::vector<FieldValue>& v) { return std::get<bool>(v[9]); };
    return {"Kermit Options",
            {{"Kermit",
              {ByteChoice("Block check", Block(kKermitCheck),
                          {{"One byte checksum", 1}, {"Two byte checksum", 2}, {"CRC", 5}}),
               ByteNumber("Max length:", Block(kKermitMaxLength)), ByteNumber("Count:", Block(kKermitPadCount)),
               ByteNumber("Character decimal value:", Block(kKermitPadChar)),
               ByteNumber("Terminator decimal value:", Block(kKermitTerminator)),
               ByteNumber("Control:", Block(kKermitControl)), ByteNumber("Hi bit:", Block(kKermitHighBit)),
               ByteNumber("Repeat:", Block(kKermitRepeat)), ByteCheck("Kermit auto reception", settings::kKermitAutoReceive.offset),
               ByteCheck("Use Windowing", Block(kKermitWindowing)), windows},
              {}}}};
}

Form XyModemOptionsForm() {
    return {"X/YModem Options", {{"X/YModem", {ByteNumber("XYModemBlockWait: ", Block(kBlockWait))}, {}}}};
}

Form ZmodemOptionsForm() {
    FormField size{FieldKind::Number, "Use windowed transfer, size: ", {}, 0, {},
                   [](const Record& r) -> FieldValue {
                       return long(r[Block(kZmodemWindowLow)] | r[Block(kZmodemWindowHigh)] << 8);
                   },
                   [](Record& r, const FieldValue& v) {
                       const long n = std::clamp(std::get<long>(v), 0L, 65535L);
                       r[Block(kZmodemWindowLow)] = uint8_t(n & 0xFF);
                       r[Block(kZmodemWindowHigh)] = uint8_t(n >> 8);
                   },
                   [](const std::vector<FieldValue>& v) { return std::get<bool>(v[5]); }, {}};
    FormField windowed = ByteCheck("Use windowed transfer", Zmodem(kZmodemWindowed));
    return {"ZModem Options",
            {{"ZModem",
              {ByteChoice("File management option:", Block(kZmodemFileOption),
                          Numbered({"No options", "Transfer if new, newer or longer", "Transfer if newer",
                                    "Transfer if new, append if already exists ", "Transfer regardless",
                                    "Transfer if new or newer", "Transfer if new or different date or length",
                                    "Transfer only if new"})),
               ByteCheck("Override sender's options", Block(kZmodemOverride)),
               ByteCheck("Skip if file already exists", Block(kZmodemSkip)),
               ByteCheck("ZModem recover", Zmodem(kZmodemRecover)), ByteCheck("Auto receive", Zmodem(kZmodemAuto)),
               windowed, size, ByteNumber("Finish retry:", Zmodem(kZmodemFinishRetry)),
               ByteCheck("8K blocks", Zmodem(kZmodem8K))},
              {}}}};
}

}  // namespace

bool ProtocolOptionsForm(uint8_t protocol, settings::Form& form) {
    if (protocol == kAscii) form = AsciiOptionsForm();
    else if (protocol == kKermit) form = KermitOptionsForm();
    else if (protocol >= kXmodem && protocol <= kYmodemG) form = XyModemOptionsForm();
    else if (protocol == kZmodem) form = ZmodemOptionsForm();
    else return false;
    return true;
}

settings::Form TransferOptionsForm() {
    std::vector<FormChoice> protocols;
    for (uint8_t p = 0; p <= kZmodem; ++p) protocols.push_back({std::string(ProtocolName(p)), p});
    FormField configure{FieldKind::Button, "Configure...", {}, 0, {}, {}, {},
                        [](const std::vector<FieldValue>& v) {
                            settings::Form unused;
                            return ProtocolOptionsForm(uint8_t(std::get<long>(v[0])), unused);
                        },
                        [](const std::vector<FieldValue>& v, settings::Form& form) {
                            return ProtocolOptionsForm(uint8_t(std::get<long>(v[0])), form);
                        }};
    // The log's name is fixed; the field shows where it goes.
    FormField logName{FieldKind::Text, "Debug file name", {}, 0, {},
                      [](const Record& r) -> FieldValue {
                          const std::string dir = settings::Get(r, settings::kDownloadDir);
                          return dir.empty() ? std::string(kLogFileName) : platform::JoinPath(dir, kLogFileName);
                      },
                      [](Record&, const FieldValue&) {}, [](const std::vector<FieldValue>&) { return false; }, {}};
    FormField directory{FieldKind::Text, "Destination directory", {}, settings::kDownloadDir.capacity, {},
                        [](const Record& r) -> FieldValue { return settings::Get(r, settings::kDownloadDir); },
                        [](Record& r, const FieldValue& v) {
                            std::string dir = std::get<std::string>(v);
                            if (!dir.empty() && dir.back() != '/') dir += '/';
                            settings::Set(r, settings::kDownloadDir, dir);
                        },
                        {}, {}};
    // The lock is kept in the mode; it means nothing without a directory.
    FormField lock{FieldKind::Check, "Lock directory", {}, 0, {},
                   [](const Record& r) -> FieldValue { return settings::Get(r, settings::kDownloadDirMode) == 2; },
                   [](Record& r, const FieldValue& v) {
                       const bool hasDir = !settings::Get(r, settings::kDownloadDir).empty();
                       settings::Set(r, settings::kDownloadDirMode, uint8_t(!hasDir ? 0 : std::get<bool>(v) ? 2 : 1));
                   },
                   {}, {}};
    return {"Protocol Options",
            {{"Transmit",
              {ByteCheck("Include directory information", Block(kIncludeDir)),
               ByteCheck("Ask for host name to use", Block(kAskHostName))},
              {}},
             {"General",
              {ByteChoice("Default protocol", Block(kDefaultProtocol), protocols), configure,
               ByteNumber("Handshake retry:", Block(kHandshakeRetry)),
               ByteCheck("Upper case file names", Block(kUpperCase)), ByteCheck("Debug transfer", Block(kLogOn)),
               logName},
              {}},
             {"Receive",
              {directory, lock,
               ByteChoice("Write fail action", Block(kWriteFail),
                          {{"Fail the attempt", kFailIfExists},
                           {"Rename the existing file", kRenameIncoming},
                           {"Overwrite the existing file", kOverwrite},
                           {"Resume", kResume}}),
               ByteNumber("Finish wait:", Block(kFinishWait))},
              {}}},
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
