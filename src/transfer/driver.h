#pragma once
// The transfer run: options, file choice, the engine, the progress window,
// the log and the result code. A run is synchronous; it returns when the
// transfer has ended, the window having worked all along.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "command/host_files.h"
#include "platform/dialogs.h"
#include "transfer/engine.h"
#include "transfer/progress.h"
#include "transfer/transfer_codes.h"
#include "transfer/transfer_options.h"

namespace qw::transfer {

struct TransferDriver {
    // The port onto the link for one transfer; `aborted` is its abort check.
    std::function<std::unique_ptr<TransferPort>(std::function<bool()> aborted)> openPort;
    std::array<EngineFactory, 10> engines{};
    platform::Dialogs* dialogs = nullptr;
    ProgressView* progress = nullptr;  // none: no window
    // The download folder and the folders the host's files keep out of.
    std::function<command::HostFolders()> folders;
    // The destination directory of the settings ("" when none is set): the
    // log goes there, else to the current directory.
    std::function<std::string()> destinationDir;
    std::function<bool()> grandAbort;
    std::function<bool()> quiet;  // Receive Quiet
    std::function<uint64_t()> nowMillis;
    // Sets the line to 8 data bits without parity for a binary transfer;
    // returns what puts it back (empty: nothing changed).
    std::function<std::function<void()>()> binaryLine;
    // Whether there is a link to transfer over (none: the engine cannot start).
    std::function<bool()> linkOpen;
    // Writes a server's answer on the terminal screen.
    std::function<void(std::string_view)> showText;
    // The next key waiting (-1: none), and the printer.
    std::function<int()> takeKey;
    std::function<bool(std::string_view)> printText;
    // A received file could not be written: 'I', 'R' or 'A' (none: the
    // dialogs ask).
    std::function<char(std::string_view)> askWriteError;
    // Shows a received picture (a ".GIF" file) when the user asked for it.
    std::function<bool()> showReceivedGif;
    std::function<void(const std::string&)> showPicture;
    // A receive's last file (QUL_LAST_RECD).
    std::string lastReceived;
    bool running = false;  // one transfer at a time
};

struct TransferOutcome {
    std::string result;  // "00", "02", ...
    std::string lastFile;
    bool interrupted = false;  // the user cut a file or the batch short
};

TransferOutcome RunTransfer(TransferDriver& d, bool send, TransferRequest request, std::string_view cmdLine);

}  // namespace qw::transfer
