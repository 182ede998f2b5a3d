#pragma once
// The options of one transfer: the saved transfer settings copied into a
// working set, and the command's switches and file name laid over them.
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/forms.h"
#include "settings/settings_record.h"

namespace qw::transfer {

// What to do when a received file already exists.
enum WriteFailAction : uint8_t { kFailIfExists = 0, kRenameIncoming = 1, kOverwrite = 2, kResume = 3 };

// The ZMODEM settings ("ZModem Options").
struct ZmodemSettings {
    uint8_t fileOption = 5;  // the management option sent (ZF1)
    bool override = false;   // the receiver's own option and name win
    bool skipIfExists = false;
    bool recover = false;
    bool autoReceive = false;
    bool windowed = false;
    int windowSize = 0;  // bytes
    int finishRetry = 0;  // 0: 3
    bool blocks8K = false;
};

struct KermitSettings {
    uint8_t blockCheck = 1;  // 1, 2, or 5 for the CRC
    int maxLength = 80;      // 95 and above: long packets of that length
    int padCount = 0;
    uint8_t padChar = 32;
    uint8_t terminator = 13;
    uint8_t controlPrefix = '#';
    uint8_t highBitPrefix = 'Y';
    uint8_t repeatPrefix = '~';
    bool windowing = false;
    int windows = 0;
};

struct TransferSettings {
    bool log = false;
    bool includeDirectory = false;
    bool askHostName = false;
    bool upperCaseNames = false;
    uint8_t writeFailAction = kRenameIncoming;
    int finishWaitTicks = 20;
    int blockWaitTicks = 91;
    int handshakeRetry = 0;  // 0: 10
    // The ASCII sender.
    int charDelayMs = 0;
    int lineDelayMs = 0;
    uint8_t crHandling = 0;  // 0 send CR, 1 strip CR, 2 send LF after
    uint8_t lfHandling = 0;  // 0 send LF, 1 strip LF, 2 send CR before
    uint8_t eolChar = 13;
    bool stopOnCtrlZ = false;
    bool binary = true;
    ZmodemSettings zmodem;
    // Kermit.
    KermitSettings kermit;
};

// Where the ZMODEM settings live in the record: the management option,
// override, skip and the window size in the transfer block, the rest in the
// record's five ZMODEM bytes.
ZmodemSettings ReadZmodemSettings(const settings::Record& record);
void SetZmodemAutoReceive(settings::Record& record, bool on);

// The saved settings of the record (its transfer block and delays).
TransferSettings ReadTransferSettings(const settings::Record& record);

// "Protocol Options" (TRANSFER-OPT): what is sent, the common settings and
// where received files go. OK stores the destination directory with a
// separator at its end, and the download-directory mode from it and the
// lock (2 locked, 1 a directory, 0 none).
// Its General page lists the protocols (the record keeps the one chosen)
// and opens the chosen protocol's own options with "Configure...".
settings::Form TransferOptionsForm();
// "ASCII Options", "Kermit Options", "X/YModem Options" (codes 3 to 8) or
// "ZModem Options" into `form`; false for a protocol without options.
bool ProtocolOptionsForm(uint8_t protocol, settings::Form& form);

struct TransferRequest {
    uint8_t protocol = 0;
    std::string file;  // name or mask; empty: ask
    std::string hostName;  // the name to announce ("As Name"), when asked for
    // The name the file goes out under when its path does not give it (a
    // file fetched from a URL goes out under the URL's last name).
    std::string sentAs;
    // The URL such a file was fetched from: the status window and the log
    // name the document by it, not by the private copy sent.
    std::string sourceUrl;
    TransferSettings options;
    int windows = 0;  // "-W n"
    bool zmodemRegardless = false;
    bool recoverFlag2 = false;
    uint8_t kermitCheck = 0;
    // KSND, KRCV and KCOMMAND: the stop-and-wait Kermit.
    bool kermitClassic = false;
    bool kermitMessages = false;  // its per-file texts on the screen (not the quiet forms)
    // An ITX host on a full-duplex line echoes each packet's MARK before it
    // takes the rest.
    bool echoMark = false;
    // A serial line of 7 data bits: the eighth bit goes prefixed.
    bool sevenBitLine = false;
    std::string asName;  // KSND / KRCV "AS" pattern
    bool replace = false;  // KRCV "REPLACE": existing files are overwritten
    std::string serverCommand;  // KCOMMAND: packet type, then its data
};

// The name a file to send is announced under: the user's "As Name", else
// the name it came by, else its path with the include-directory setting,
// else its last component; "\" becomes "/", and capitals with the upper-case
// option.
std::string AnnouncedName(const TransferRequest& request, const std::string& path);

// Reads the command's words: blanks separate them, a word in double quotes
// may hold blanks (at most 255 characters kept), "-" starts a switch judged by
// its second character, as does "/" with one character after it; any other
// word is the file (last wins).
TransferRequest ParseTransferArguments(uint8_t protocol, std::string_view line, const TransferSettings& saved);

}  // namespace qw::transfer
