#pragma once
// Print data that the user and the commands produce: print screen, capture
// to printer and the texts of PRINTER-SETUP.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "print/print_stream.h"

namespace qw::print {

inline constexpr const char* kPrinterSetupPrompt = "PRINTER SETUP (TERMINATE WITH F1): ";

// Prints screen rows as text: NUL cells as blanks, pieces of up to 80
// characters, CR LF after each row. The rows are UTF-16; they go out as
// UTF-8 to the desktop printer, else through `encode` (the printer
// character set; unset: ISO 8859-1 with "?" for the rest).
bool PrintScreenRows(PrintState& state, const std::vector<std::u16string>& rows,
                     const std::function<std::string(std::u16string_view)>& encode = {});

// PRINTFILE: the bytes of a text file, with bytes of 128 and up taken as
// ISO 8859-1, UTF-8 or the OEM code page. The desktop printer gets the text as
// UTF-8; a device printer gets the file's bytes as they are.
enum class FileText { kLatin1, kUtf8, kOem };
bool PrintFileBytes(PrintState& state, std::string_view bytes, FileText kind);

// Capture to printer: one completed screen line (already in printer bytes)
// and CR LF. On failure the capture must stop with the message of
// kCaptureFailed.
bool PrintCaptureLine(PrintState& state, std::string_view line);
inline constexpr const char* kCaptureFailed = "Error in capture.  Turning off capture.";

}  // namespace qw::print
