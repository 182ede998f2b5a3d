#pragma once
// Choosing printers: the desktop printer of High and Low level (Printer
// Setup, CHOOSEPRINTER) and the printer of Spooler level (Spooler Setup).
#include <optional>
#include <string>
#include <string_view>

#include "print/print_stream.h"

namespace qw::print {

inline constexpr const char* kPrinterSetupTitle = "Printer Setup";
inline constexpr const char* kSpoolerSetupTitle = "Spooler Setup";
inline constexpr const char* kSpoolerSetupText =
    "Choose printer to use for Spooler-level print, or '(same)' for same as High-level printer";
inline constexpr const char* kSameAsHigh = "(same)";
// The menu's questions for the raw printer and the flush timer.
inline constexpr const char* kRawPrinterTitle = "Raw printer name";
inline constexpr const char* kRawPrinterPrompt = "Enter port name for raw printer (blank for automatic): ";
inline constexpr const char* kFlushTimerTitle = "Flush timer";
inline constexpr const char* kFlushTimerPrompt = "Enter Flush timer in seconds, 0 to disable:";
inline constexpr int kNoPrintersDefined = 4103;
inline constexpr int kNoDefaultPrinter = 4104;

// CHOOSEPRINTER: "DEFAULT" selects the default printer, a name that printer
// (kept as "WINSPOOL," and the name); no argument lets the user pick from
// the desktop's printers. The open job is closed first. False when the user
// cancels or there is no printer to pick ("Printer dialog error 4103: ...").
bool ChoosePrinter(PrintState& state, std::optional<std::string_view> name);

// Spooler Setup: "(same)" or one of the spooler's printers.
bool ChooseSpoolerPrinter(PrintState& state);

// The debug window's "Turn off debug".
void TurnOffPrinterDebug(PrintState& state);

}  // namespace qw::print
