#pragma once
// The print stream: the one entry through which every source of print data
// (the host's passthrough print, print screen, capture to printer, the print
// commands, files received for the printer) reaches the printer.
//
//   PrintText(state, text, options)   prints; opens a job when none is open
//   CloseJob(state, formFeed)         EJECT (with a form feed), FLUSH, level change
//   PrintIdle(state, nowMillis, ...)  from the main loop's idle work: writes
//                                     what a slow device has not taken yet and
//                                     runs the flush timer
//   ClosePrinting(state)              at program end
//
// The destination is the printer name: "WPRN" is the desktop printer,
// reached at the print level (High, Low, Spooler, Raw) with the Print Wizard
// in front of it when it is on; any other name is a device or file that gets
// the bytes as they are. Writes never wait for a printer: what a device does
// not take at once is kept and written from PrintIdle; a printer that makes
// no progress for the busy timeout is reported.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/printing.h"
#include "print/page_setup.h"
#include "print/print_wizard.h"
#include "print/printer_debug.h"
#include "print/text_layout.h"
#include "settings/settings_record.h"

namespace qw::print {

enum class PrintLevel : uint8_t { kHigh = 0, kLow = 1, kSpooler = 2, kRaw = 3 };

// "HI", "LOW", "SPOOLER", "RAW".
const char* PrintLevelName(PrintLevel level);
// "High", "Low", "Spooler", "Raw": the names in messages.
const char* PrintLevelTitle(PrintLevel level);

inline constexpr const char* kDesktopPrinter = "WPRN";
inline constexpr const char* kMessageCaption = "QuillWin  ";
// Bytes kept for a device that does not take them, before the user is asked.
inline constexpr std::size_t kMaxPendingOutput = 8 * 1024 * 1024;
// Program error codes (bit 29 set).
inline constexpr uint32_t kErrorCantOpenDevice = 0x20005002;

// What the wizard found for the job being printed.
struct JobFormat {
    bool known = false;
    int longestLine = 0;
    int pageLength = 0;
    bool landscape = false;
    double paperInches = 0;  // a mini-page: the paper cut to the job's length
    bool markup = false;     // the job starts with a document tag of the print markup
};

// What the print stream needs from the rest of the program.
struct PrintServices {
    platform::PrinterDevices* devices = nullptr;
    platform::Spooler* spooler = nullptr;
    platform::DesktopPrinting* desktop = nullptr;  // null: no desktop printing in this build
    platform::Dialogs* dialogs = nullptr;
    platform::Clock* clock = nullptr;
    std::function<void(std::string_view)> status;  // the status line
    std::function<void()> beep;
    // Printer text (not UTF-8) as Unicode for the desktop printer. Unset: the
    // printer font's character set (PrinterTextDecoder).
    std::function<std::u16string(std::string_view)> decodePrinterText;
    // Folders searched for the printing initialization file after the name itself.
    std::vector<std::string> initFileDirs;
    // Print markup: a collected job that starts with a document tag
    // ("<!DOCTYPE", "<HTML", "<PWML", any case) is read as markup.
    bool markup = true;
    // Files the markup names (pictures, overlays) are read only from the
    // download folder, and URLs not at all, unless the user trusts the host's
    // commands: print data mostly comes from the host.
    std::function<std::string()> downloadDir;
    std::function<bool()> trustHost;
    // Reads a URL (http, https, ftp) for a trusted host; unset: URLs are not read.
    std::function<std::optional<std::vector<uint8_t>>(const std::string& url, std::string* error)> fetchUrl;
    // The file named by QUL_LAST_RECD, the last output file closed.
    std::function<std::string()> lastReceivedFile;
};

// Limits on what the markup may load: the file, and the decoded picture.
inline constexpr std::size_t kMaxMarkupFileBytes = 32 * 1024 * 1024;
inline constexpr int64_t kMaxPrintPicturePixels = 40'000'000;

struct PrintOptions {
    bool utf8 = false;           // the text is UTF-8, else the printer character set
    bool wizardMayCollect = true;
};

// Bytes on their way to a device that may be slow.
struct DeviceOutput {
    std::unique_ptr<platform::PrinterDevice> device;
    std::string pending;
    uint64_t lastProgress = 0;   // milliseconds
    std::string name;
};

enum class JobStage { kNone, kOpen, kPageStarted };

struct PrintJob {
    JobStage stage = JobStage::kNone;
    PrintLevel level = PrintLevel::kHigh;   // the level the job runs at
    std::optional<PrintLevel> levelOverride;  // set by the wizard for printer-language streams
    std::unique_ptr<platform::RawJob> raw;            // Low, Spooler, Raw to a queue
    std::unique_ptr<platform::PrintCanvas> canvas;    // High
    DeviceOutput out;                                  // Raw to a port or file
    TextLayout layout;
    std::string utf8Tail;        // an incomplete UTF-8 sequence at the end of the last text
    bool failed = false;         // writes fail until the job is closed
    // A markup job with a PCL overlay goes to the printer raw: the overlay's
    // macros first, then the text without its markup, each page enabling its
    // macro before it ends.
    std::string pclMacros;
    int pclOverlayPages = 0;
    int pclPage = 1;
    bool pclPageUsed = false;
};

struct PrintState {
    settings::Record* record = nullptr;  // the printer settings
    PrintServices services;
    PrintJob job;
    WizardBuffer wizard;
    JobFormat format;
    PageSetup setup;             // what the setup language asked for this job
    PrinterDebug debug;
    DeviceOutput devicePrinter;  // a printer name other than "WPRN"
    // A printer file the host named, checked to lie in the download folder:
    // it stands in for the settings' printer for this session, since the
    // settings keep only a short name, which a later start would open
    // somewhere else.
    std::string hostPrinterFile;
    std::vector<DeviceOutput> draining;  // closed outputs still writing
    std::vector<std::string> openedBefore;  // files emptied once; later opens append
    bool wizardUtf8 = false;     // the collected text is UTF-8
    bool passthroughActive = false;  // the host is printing: the job stays open
    bool jobCancelled = false;   // the preview was cancelled: the rest of the job is dropped
    bool flushArmed = false;
    uint64_t flushDeadline = 0;  // milliseconds
    std::string lastError;
};

// Builds a state over the settings record and services.
void InitPrintState(PrintState& state, settings::Record& record, const PrintServices& services);

// The single entry for print data. Returns success.
bool PrintText(PrintState& state, std::string_view text, const PrintOptions& options = {});

// Closes the job; with `formFeed` a form feed is printed first (a device
// printer gets just the form feed). Returns false when the job failed.
bool CloseJob(PrintState& state, bool formFeed);

// Idle work: drains slow devices; after the flush deadline (unless capture to
// printer or the host's passthrough print is running) closes the job.
void PrintIdle(PrintState& state, uint64_t nowMillis, bool captureRunning = false);
// When PrintIdle next has work (milliseconds; ~0 when none): output a
// device has yet to take, a tick at a time, and the flush timer.
uint64_t PrintDueAt(const PrintState& state, uint64_t nowMillis);

// At program end: closes the job and the device printer, giving slow
// devices up to their busy timeout to take what is left.
void ClosePrinting(PrintState& state);

// Opens a device printer by name (the PRINTER command and the start of the
// program); "WPRN" only closes the device printer. False with "CAN'T OPEN
// PRINTER NAMED: " on the status line.
bool SetPrinterName(PrintState& state, const std::string& name);
// The host's PRINTER: the file at `path` (already checked) becomes the
// printer until the next printer name.
bool SetHostPrinterFile(PrintState& state, const std::string& path);

// PRINTLEVEL: HIGH (or HI), LOW, SPOOLER, RAW or WIZARD; false for anything
// else. Closes the open job first.
bool SetPrintLevel(PrintState& state, std::string_view name);

// FLUSHTIMER: seconds, 0 disables.
void SetFlushTimer(PrintState& state, int seconds);

// The printing initialization file, printed before the first data of a
// passthrough job when no job is open; false when there is none.
bool SendPrintInitFile(PrintState& state);

bool JobOpen(const PrintState& state);

// The job's canvas at High level, opening a job when none is open (the
// graphic print screen draws on it itself); null when no job could be
// opened or the open job does not draw.
platform::PrintCanvas* OpenDesktopJob(PrintState& state);

// The printer name selects the desktop printer ("WPRN", any case, or empty).
bool IsDesktopPrinter(const settings::Record& record);
bool IsDesktopPrinter(const PrintState& state);

}  // namespace qw::print
