#include "command/command_table.h"

#include <array>

namespace qw::command {
namespace {

// Words that name files or folders keep the case of their line, since file
// names here are case-sensitive; their handlers compare their keywords
// (ON, OFF, ...) without regard to case.
constexpr CommandEntry kTable[] = {
    {"7E1", true, Action::kLineFormat, HostRule::kAllowed},
    {"7E2", true, Action::kLineFormat, HostRule::kAllowed},
    {"7M1", true, Action::kLineFormat, HostRule::kAllowed},
    {"7N1", true, Action::kLineFormat, HostRule::kAllowed},
    {"7N2", true, Action::kLineFormat, HostRule::kAllowed},
    {"7O1", true, Action::kLineFormat, HostRule::kAllowed},
    {"7O2", true, Action::kLineFormat, HostRule::kAllowed},
    {"7S1", true, Action::kLineFormat, HostRule::kAllowed},
    {"8E1", true, Action::kLineFormat, HostRule::kAllowed},
    {"8E2", true, Action::kLineFormat, HostRule::kAllowed},
    {"8N1", true, Action::kLineFormat, HostRule::kAllowed},
    {"8N2", true, Action::kLineFormat, HostRule::kAllowed},
    {"8O1", true, Action::kLineFormat, HostRule::kAllowed},
    {"8O2", true, Action::kLineFormat, HostRule::kAllowed},
    {"ACTIVATE", true, Action::kWithoutAction, HostRule::kAllowed},
    {"ADD128", true, Action::kAdd128, HostRule::kAllowed},
    {"ALLOW-QUIT", true, Action::kAllowQuit, HostRule::kAllowed},
    {"ANSWERBACK", false, Action::kAnswerback, HostRule::kAllowed},
    {"ASEND", false, Action::kAsend, HostRule::kAsk},
    {"AUTO-CONNECT", true, Action::kAutoConnect, HostRule::kAllowed},
    {"AUTO-LF", true, Action::kAutoLf, HostRule::kAllowed},
    {"AUX", true, Action::kAux, HostRule::kAllowed},
    {"AUX-DEBUG", true, Action::kAuxDebug, HostRule::kAllowed},
    {"AUX-SETUP", true, Action::kAuxSetup, HostRule::kAllowed},
    {"BACKSPACE", true, Action::kBackspace, HostRule::kAllowed},
    {"BAUD", true, Action::kBaud, HostRule::kAllowed},
    {"BEEP", true, Action::kBeep, HostRule::kAllowed},
    {"BLOCKTYPE", true, Action::kBlocktype, HostRule::kAllowed},
    {"BMP", false, Action::kBmp, HostRule::kAllowed},
    {"BMP-ADJUST", true, Action::kBmpAdjust, HostRule::kAllowed},
    {"BMP-CLOSE", true, Action::kBmpClose, HostRule::kAllowed},
    {"BMP-VIEW", true, Action::kBmpView, HostRule::kAllowed},
    {"BMP-WINDOW", true, Action::kBmpView, HostRule::kAllowed},
    {"BOX", true, Action::kBox, HostRule::kAllowed},
    {"BREAK", true, Action::kBreak, HostRule::kAllowed},
    {"C332_NEXT", true, Action::kC332Next, HostRule::kAllowed},
    {"C332_PREV", true, Action::kC332Prev, HostRule::kAllowed},
    {"CALC", true, Action::kCalc, HostRule::kAllowed},
    {"CALL", false, Action::kCall, HostRule::kAllowed},
    {"CAPTURE", false, Action::kCapture, HostRule::kDownloadDir},
    {"CD", false, Action::kCd, HostRule::kAllowed},
    {"CHARSET", true, Action::kCharset, HostRule::kAllowed},
    {"CHARSET/S", true, Action::kCharsetS, HostRule::kAllowed},
    {"CHOOSEPRINTER", true, Action::kChooseprinter, HostRule::kAllowed},
    {"CLIP", false, Action::kClip, HostRule::kRefused},
    {"CLONE", true, Action::kClone, HostRule::kRefused},
    {"CLOSEI", true, Action::kClosei, HostRule::kAllowed},
    {"CLOSEI/S", true, Action::kCloseiS, HostRule::kAllowed},
    {"CLOSEO", true, Action::kCloseo, HostRule::kAllowed},
    {"CLOSEO/S", true, Action::kCloseoS, HostRule::kAllowed},
    {"COLOR", true, Action::kColor, HostRule::kAllowed},
    {"COLOREDIT", false, Action::kColoredit, HostRule::kAllowed},
    {"COMMTYPE", true, Action::kCommtype, HostRule::kRefused},
    {"COMPOSE/S", false, Action::kComposeS, HostRule::kAllowed},
    {"CONNECT", false, Action::kConnect, HostRule::kRefused},
    {"COPY", false, Action::kCopy, HostRule::kDownloadDir},
    {"COPY/S", false, Action::kCopyS, HostRule::kDownloadDir},
    {"CPM", true, Action::kCpm, HostRule::kAllowed},
    {"CURSOR", true, Action::kCursor, HostRule::kAllowed},
    {"DATA", true, Action::kData, HostRule::kAllowed},
    {"DATE", true, Action::kWithoutAction, HostRule::kAllowed},
    {"DDEEXECUTE", false, Action::kDdeexecute, HostRule::kRefused},
    {"DDEINITIATE", false, Action::kDdeinitiate, HostRule::kRefused},
    {"DDEPOKE", false, Action::kDdepoke, HostRule::kRefused},
    {"DDEREQUEST/S", false, Action::kDderequestS, HostRule::kRefused},
    {"DDETERMINATE", false, Action::kDdeterminate, HostRule::kRefused},
    {"DEFAULTS", true, Action::kDefaults, HostRule::kRefused},
    {"DEFINE", false, Action::kDefine, HostRule::kRefused},
    {"DELAY", true, Action::kDelay, HostRule::kAllowed},
    {"DELAY/S", true, Action::kDelayS, HostRule::kAllowed},
    {"DELETE", false, Action::kDelete, HostRule::kDownloadDir},
    {"DELETE/N", false, Action::kDeleteN, HostRule::kDownloadDir},
    {"DELETE/S", false, Action::kDeleteS, HostRule::kDownloadDir},
    {"DIAL", true, Action::kDial, HostRule::kRefused},
    {"DIR", false, Action::kDir, HostRule::kAllowed},
    {"DIR/S", false, Action::kDirS, HostRule::kAllowed},
    {"DOWNLOAD-DIR", false, Action::kDownloadDir, HostRule::kRefused},
    {"DOWNLOAD-LOCK", false, Action::kDownloadLock, HostRule::kRefused},
    {"DROPOUT", true, Action::kDropout, HostRule::kAllowed},
    {"E", true, Action::kE, HostRule::kAllowed},
    {"EJECT", true, Action::kEject, HostRule::kAllowed},
    {"END", true, Action::kE, HostRule::kAllowed},
    {"ENV/S", true, Action::kEnvS, HostRule::kRefused},
    {"ENVIRONMENT", false, Action::kEnvironment, HostRule::kRefused},  // expanded when sent: ${QUL_PASSWORD}
    {"EXPECT", false, Action::kExpect, HostRule::kAllowed},
    {"F2", true, Action::kWithoutAction, HostRule::kAllowed},
    {"FILL", false, Action::kFill, HostRule::kAllowed},
    {"FIND/S", false, Action::kFindS, HostRule::kAllowed},
    {"FINDNEXT/S", true, Action::kFindnextS, HostRule::kAllowed},
    {"FLUSH", true, Action::kFlush, HostRule::kAllowed},
    {"FLUSHTIMER", true, Action::kFlushtimer, HostRule::kAllowed},
    {"FONT", true, Action::kFont, HostRule::kAllowed},
    {"FONT-ALT", false, Action::kFontAlt, HostRule::kAllowed},
    {"FTP", true, Action::kFtp, HostRule::kAllowed},
    {"FTPDELETE", false, Action::kFtpdelete, HostRule::kAllowed},
    {"FTPDELETE/S", false, Action::kFtpdeleteS, HostRule::kAllowed},
    {"FTPGET", false, Action::kFtpget, HostRule::kDownloadDir},
    {"FTPGET/S", false, Action::kFtpgetS, HostRule::kDownloadDir},
    {"FTPPUT", false, Action::kFtpput, HostRule::kAsk},
    {"FTPPUT/S", false, Action::kFtpputS, HostRule::kAsk},
    {"FULL", true, Action::kFull, HostRule::kAllowed},
    {"GAUGE", true, Action::kGauge, HostRule::kAllowed},
    {"HALF", true, Action::kHalf, HostRule::kAllowed},
    {"HANGUP", true, Action::kHangup, HostRule::kRefused},
    {"HELP", true, Action::kHelp, HostRule::kAllowed},
    {"HEXPATCH", true, Action::kHexpatch, HostRule::kRefused},
    {"HOLD", true, Action::kHold, HostRule::kAllowed},
    {"HOSTNAME/S", true, Action::kHostnameS, HostRule::kAllowed},
    {"HOTKEY", true, Action::kWithoutAction, HostRule::kAllowed},
    {"IGNULL", true, Action::kIgnull, HostRule::kAllowed},
    {"IMAGEBOX", true, Action::kWithoutAction, HostRule::kAllowed},
    {"IMOS", true, Action::kImos, HostRule::kAllowed},
    {"INTERPRET", true, Action::kInterpret, HostRule::kAllowed},
    {"INVOKE", false, Action::kInvoke, HostRule::kAllowed},
    {"IRQ", true, Action::kIrq, HostRule::kRefused},
    {"IRX", true, Action::kIrx, HostRule::kAllowed},
    {"ITX", true, Action::kItx, HostRule::kAllowed},
    {"JUMP", true, Action::kJump, HostRule::kAllowed},
    {"KCOMMAND", false, Action::kKcommand, HostRule::kAllowed},
    {"KEEP", true, Action::kKeep, HostRule::kAllowed},
    {"KEEP/N", true, Action::kKeepN, HostRule::kAllowed},
    {"KEYS", true, Action::kKeys, HostRule::kAllowed},
    {"KILL", true, Action::kKill, HostRule::kRefused},
    {"KRCV", false, Action::kKrcv, HostRule::kDownloadDir},
    {"KRCV/S", false, Action::kKrcvS, HostRule::kDownloadDir},
    {"KRECEIVE", false, Action::kKreceive, HostRule::kDownloadDir},
    {"KRECEIVE/S", false, Action::kKreceiveS, HostRule::kDownloadDir},
    {"KSEND", false, Action::kKsend, HostRule::kAsk},
    {"KSEND/S", false, Action::kKsendS, HostRule::kAsk},
    {"KSND", false, Action::kKsnd, HostRule::kAsk},
    {"KSND/S", false, Action::kKsndS, HostRule::kAsk},
    {"LAUNCH", false, Action::kLaunch, HostRule::kRefused},
    {"LAUNCH/S", false, Action::kLaunchS, HostRule::kRefused},
    {"LINE", true, Action::kLine, HostRule::kAllowed},
    {"LOCK", true, Action::kLock, HostRule::kAllowed},
    {"LOG", false, Action::kCd, HostRule::kAllowed},
    {"LOGIN-WIZARD", true, Action::kLoginWizard, HostRule::kAllowed},
    {"LOGOUT", true, Action::kWithoutAction, HostRule::kAllowed},
    {"MAPISENDFAX", false, Action::kMapisendfax, HostRule::kRefused},
    {"MCISENDSTRING", false, Action::kMcisendstring, HostRule::kAllowed},
    {"MCISENDSTRING/S", false, Action::kMcisendstringS, HostRule::kAllowed},
    {"MENUBAR", true, Action::kMenubar, HostRule::kAllowed},
    {"MENULANGUAGE", false, Action::kMenulanguage, HostRule::kRefused},
    {"MERGE", false, Action::kMerge, HostRule::kRefused},  // a file the host wrote would be user keys
    {"MESSAGE", false, Action::kMessage, HostRule::kAllowed},
    {"MKDIR", false, Action::kMkdir, HostRule::kDownloadDir},
    {"MKDIR/S", false, Action::kMkdirS, HostRule::kDownloadDir},
    {"MODE-132", true, Action::kMode132, HostRule::kAllowed},
    {"MONITOR", true, Action::kMonitor, HostRule::kAllowed},
    {"NO", true, Action::kNo, HostRule::kAllowed},
    {"OLE", false, Action::kOle, HostRule::kRefused},
    {"OLE/S", false, Action::kOleS, HostRule::kRefused},
    {"ONERROR", false, Action::kOnerror, HostRule::kAllowed},
    {"ONSTARTUP", false, Action::kOnstartup, HostRule::kRefused},
    {"OPENE", false, Action::kOpene, HostRule::kDownloadDir},
    {"OPENE/N", false, Action::kOpeneN, HostRule::kDownloadDir},
    {"OPENE/S", false, Action::kOpeneS, HostRule::kDownloadDir},
    {"OPENI", false, Action::kOpeni, HostRule::kAsk},
    {"OPENI/S", false, Action::kOpeniS, HostRule::kAsk},
    {"OPENO", false, Action::kOpeno, HostRule::kDownloadDir},
    {"OPENO/N", false, Action::kOpenoN, HostRule::kDownloadDir},
    {"OPENO/S", false, Action::kOpenoS, HostRule::kDownloadDir},
    {"PALETTE", true, Action::kPalette, HostRule::kAllowed},
    {"PAN", true, Action::kPan, HostRule::kAllowed},
    {"PARITY", true, Action::kParity, HostRule::kAllowed},
    {"PASSTHRU", true, Action::kPassthru, HostRule::kAllowed},
    {"PASSTHRU-CP", true, Action::kPassthruCp, HostRule::kAllowed},
    {"PASSTHRU-CP/S", true, Action::kPassthruCpS, HostRule::kAllowed},
    {"PASSWORD", false, Action::kPassword, HostRule::kRefused},
    {"PASSWORD/S", true, Action::kPasswordS, HostRule::kRefused},
    {"PASTE", true, Action::kPaste, HostRule::kRefused},  // the clipboard may hold secrets
    {"PICK", true, Action::kPick, HostRule::kAllowed},
    {"PITCH", true, Action::kPitch, HostRule::kAllowed},
    {"PLAY", true, Action::kPlay, HostRule::kAllowed},
    {"PLAYMEDIA", false, Action::kPlaymedia, HostRule::kAllowed},
    {"PLAYSOUND", false, Action::kPlaysound, HostRule::kAllowed},
    {"POLL", true, Action::kPoll, HostRule::kAllowed},
    {"PORT", true, Action::kPort, HostRule::kRefused},
    {"PREVIEW", true, Action::kPreview, HostRule::kAllowed},
    {"PRINT", true, Action::kPrint, HostRule::kAllowed},
    {"PRINT/N", true, Action::kPrintN, HostRule::kAllowed},
    {"PRINTER", false, Action::kPrinter, HostRule::kDownloadDir},
    {"PRINTER-SETUP", false, Action::kPrinterSetup, HostRule::kAllowed},
    {"PRINTFILE", false, Action::kPrintfile, HostRule::kAsk},
    {"PRINTFONT", true, Action::kPrintfont, HostRule::kAllowed},
    {"PRINTFONT-ALT", false, Action::kPrintfontAlt, HostRule::kAllowed},
    {"PRINTINIT", false, Action::kPrintinit, HostRule::kAsk},  // the file goes to the printer
    {"PRINTLEVEL", true, Action::kPrintlevel, HostRule::kAllowed},
    {"PRINTLINE", false, Action::kPrintline, HostRule::kAllowed},
    {"PRINTLN", false, Action::kPrintline, HostRule::kAllowed},
    {"PRINTLOW", true, Action::kPrintlow, HostRule::kAllowed},
    {"PRINTMACRO", false, Action::kPrintmacro, HostRule::kAllowed},
    {"PRINTTOFILE", false, Action::kPrinttofile, HostRule::kDownloadDir},
    {"PROMPT-ID", true, Action::kPromptId, HostRule::kAllowed},
    {"PROMPT/S", false, Action::kPromptS, HostRule::kAllowed},
    {"PROPOGATE", true, Action::kPropogate, HostRule::kAllowed},
    {"PURGE", true, Action::kPurge, HostRule::kAllowed},
    {"RAW-SETUP", false, Action::kRawSetup, HostRule::kAllowed},
    {"READ", false, Action::kRead, HostRule::kRefused},  // likewise; names keep their case
    {"REC", true, Action::kRec, HostRule::kAllowed},  // options only: it names no file
    {"RECEIVE", true, Action::kRec, HostRule::kAllowed},
    {"RECONNECT", true, Action::kReconnect, HostRule::kRefused},
    {"RECORD", false, Action::kRecord, HostRule::kRefused},
    {"REGTELNET", true, Action::kRegtelnet, HostRule::kRefused},
    {"RENAME", false, Action::kRename, HostRule::kDownloadDir},
    {"RESET", true, Action::kReset, HostRule::kAllowed},
    {"RETRANSMIT", true, Action::kRetransmit, HostRule::kAllowed},
    {"REVIEW", true, Action::kReview, HostRule::kAllowed},
    {"RMCOS", true, Action::kRmcos, HostRule::kAllowed},
    {"RTS-MODE", true, Action::kRtsMode, HostRule::kAllowed},
    {"RUN", false, Action::kRun, HostRule::kRefused},
    {"RUN/N", false, Action::kRunN, HostRule::kRefused},
    {"RUN/S", false, Action::kRunS, HostRule::kRefused},
    {"RZ", false, Action::kRz, HostRule::kDownloadDir},
    {"SAVE", false, Action::kSave, HostRule::kRefused},  // keys-file names keep their case
    {"SCREENMODE", true, Action::kScreenmode, HostRule::kAllowed},
    {"SCREENMODE/S", true, Action::kScreenmodeS, HostRule::kAllowed},
    {"SCREENSIZE/S", true, Action::kScreensizeS, HostRule::kAllowed},
    {"SCRIPT", false, Action::kScript, HostRule::kRefused},
    {"SCROLL", true, Action::kScroll, HostRule::kAllowed},
    {"SCROLL-LOCK", true, Action::kScrollLock, HostRule::kAllowed},
    {"SEND", true, Action::kSend, HostRule::kAllowed},
    {"SEND/N", true, Action::kSendN, HostRule::kAllowed},
    {"SET", false, Action::kSet, HostRule::kAllowed},
    {"SETCOLOR", true, Action::kSetcolor, HostRule::kAllowed},
    {"SFTPDELETE", true, Action::kWithoutAction, HostRule::kAllowed},
    {"SFTPDELETE/S", true, Action::kWithoutAction, HostRule::kAllowed},
    {"SFTPGET", true, Action::kWithoutAction, HostRule::kAllowed},
    {"SFTPGET/S", true, Action::kWithoutAction, HostRule::kAllowed},
    {"SFTPPUT", true, Action::kWithoutAction, HostRule::kAllowed},
    {"SFTPPUT/S", true, Action::kWithoutAction, HostRule::kAllowed},
    {"SLEEP", true, Action::kSleep, HostRule::kAllowed},
    {"SPEAK", true, Action::kWithoutAction, HostRule::kAllowed},
    {"SPOOLER", true, Action::kSpooler, HostRule::kAllowed},
    {"STATUS", true, Action::kStatus, HostRule::kAllowed},
    {"STAY", true, Action::kStay, HostRule::kAllowed},
    {"STAY/G", true, Action::kStayG, HostRule::kAllowed},
    {"STAYALIVE", true, Action::kStayalive, HostRule::kAllowed},
    {"STOP", true, Action::kStop, HostRule::kAllowed},
    {"STRINGPATCH", false, Action::kStringpatch, HostRule::kRefused},
    {"SYNC", true, Action::kSync, HostRule::kAllowed},
    {"SZ", false, Action::kSz, HostRule::kAsk},
    {"TAB", true, Action::kTab, HostRule::kAllowed},
    {"TERM", true, Action::kTerm, HostRule::kAllowed},
    {"TERMNAME", false, Action::kTermname, HostRule::kAllowed},
    {"TIME", true, Action::kTime, HostRule::kAllowed},
    {"TIMEOUT", true, Action::kTimeout, HostRule::kAllowed},
    {"TITLE", false, Action::kTitle, HostRule::kAllowed},
    {"TRACK-WINDOW", true, Action::kTrackWindow, HostRule::kAllowed},
    {"TRANSFER-OPT", false, Action::kTransferOpt, HostRule::kAllowed},
    {"TRANSMIT", false, Action::kTransmit, HostRule::kAsk},  // a word other than its options is a file to send
    {"TTY", true, Action::kTty, HostRule::kAllowed},
    {"TYPE", false, Action::kType, HostRule::kAsk},  // the screen it shows can be sent
    {"UNICODE/S", true, Action::kUnicodeS, HostRule::kAllowed},
    {"UNIX", true, Action::kUnix, HostRule::kAllowed},
    {"UPPERCASE", true, Action::kUppercase, HostRule::kAllowed},
    {"USERNAME", false, Action::kUsername, HostRule::kRefused},  // expanded at the next login, likewise
    {"USERNAME/S", true, Action::kUsernameS, HostRule::kRefused},
    {"VERSION", true, Action::kVersion, HostRule::kAllowed},
    {"VERSION/S", true, Action::kVersionS, HostRule::kAllowed},
    {"VRX", true, Action::kVrx, HostRule::kAllowed},
    {"WAIT", true, Action::kWait, HostRule::kAllowed},
    {"WAITFOR", false, Action::kWaitfor, HostRule::kAllowed},
    {"WAITQUIET", false, Action::kWaitquiet, HostRule::kAllowed},
    {"WF", false, Action::kWaitfor, HostRule::kAllowed},
    {"WIDTH", true, Action::kWidth, HostRule::kAllowed},
    {"WINDOW", true, Action::kWindow, HostRule::kAllowed},
    {"WINDOWCLOSE", true, Action::kWindowclose, HostRule::kAllowed},
    {"WINPRINT", false, Action::kWinprint, HostRule::kRefused},
    {"WINSTART", false, Action::kWinstart, HostRule::kRefused},
    {"WRITE", false, Action::kWrite, HostRule::kAllowed},
    {"WRITELINE", false, Action::kWriteline, HostRule::kAllowed},
    {"WRITELN", false, Action::kWriteline, HostRule::kAllowed},
    {"XN", true, Action::kXn, HostRule::kAllowed},
    {"XRECEIVE", false, Action::kXreceive, HostRule::kDownloadDir},
    {"XRECEIVE/S", false, Action::kXreceiveS, HostRule::kDownloadDir},
    {"XSEND", false, Action::kXsend, HostRule::kAsk},
    {"XSEND/S", false, Action::kXsendS, HostRule::kAsk},
    {"YRECEIVE", false, Action::kYreceive, HostRule::kDownloadDir},
    {"YRECEIVE/S", false, Action::kYreceiveS, HostRule::kDownloadDir},
    {"YSEND", false, Action::kYsend, HostRule::kAsk},
    {"YSEND/S", false, Action::kYsendS, HostRule::kAsk},
    {"ZRCV", true, Action::kWithoutAction, HostRule::kAllowed},
    {"ZRCV/S", true, Action::kWithoutAction, HostRule::kAllowed},
    {"ZRECEIVE", false, Action::kRz, HostRule::kDownloadDir},
    {"ZRECEIVE/S", false, Action::kZreceiveS, HostRule::kDownloadDir},
    {"ZSEND", false, Action::kSz, HostRule::kAsk},
    {"ZSEND/S", false, Action::kZsendS, HostRule::kAsk},
    {"ZSND", true, Action::kWithoutAction, HostRule::kAllowed},
    {"ZSND/S", true, Action::kWithoutAction, HostRule::kAllowed},
    {"_FORCEERROR", true, Action::kForceerror, HostRule::kAllowed},
    {"_UTFDEC", true, Action::kUtfdec, HostRule::kAllowed},
};

constexpr bool SortedByByteValue() {
    for (size_t i = 1; i < std::size(kTable); ++i)
        if (!(kTable[i - 1].word < kTable[i].word)) return false;
    return true;
}
static_assert(SortedByByteValue(), "the command table must be sorted by byte value");

constexpr bool WordsFit() {
    for (const auto& e : kTable)
        if (e.word.empty() || e.word.size() > 15) return false;
    return true;
}
static_assert(WordsFit(), "command words are 1 to 15 characters");

// The bounds below the first and above the last entry.
constexpr std::string_view kLowBound = "";
constexpr std::string_view kHighBound = "~~~~~~~~~~~~~";

std::string_view WordAt(long i) {
    if (i < 0) return kLowBound;
    if (i >= long(std::size(kTable))) return kHighBound;
    return kTable[i].word;
}

bool IsBeginningOf(std::string_view word, std::string_view entry) {
    return entry.size() >= word.size() && entry.substr(0, word.size()) == word;
}

}  // namespace

std::span<const CommandEntry> CommandTable() { return kTable; }

const CommandEntry* LookupWord(std::string_view word) {
    if (word.empty()) return nullptr;
    const size_t n = word.size();
    for (long i = 0; i < long(std::size(kTable)); ++i) {
        std::string_view entry = kTable[i].word;
        if (word < entry.substr(0, n)) return nullptr;
        if (word == entry) return &kTable[i];
        if (word > WordAt(i - 1) && IsBeginningOf(word, entry) && !IsBeginningOf(word, WordAt(i + 1)))
            return &kTable[i];
    }
    return nullptr;
}

const CommandEntry* EntryOf(Action action) {
    for (const auto& e : kTable)
        if (e.action == action) return &e;
    return nullptr;
}

}  // namespace qw::command
