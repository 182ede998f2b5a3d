#pragma once
// What the host-invoked functions need from the rest of the program: each
// collaborator behind a small interface, so that the engine links none of
// them and tests put recording fakes in their place.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace qw::engine {

// Waiting for further host bytes. Every wait keeps the program live through
// `pump` (window events and the transmit step) and ends at once when
// `aborted` says so (the program-wide abort, the link went away, the
// program is ending).
struct HostWaits {
    platform::Clock* clock = nullptr;
    std::function<void()> pump;
    std::function<bool()> aborted;
    // Called as each function starts: an abort asked for before it belongs
    // to whatever ran then.
    std::function<void()> starting;
};

// The command language's host command reader: an introducer arrived, the
// command text follows byte by byte, and an end byte runs it with the host
// as its source.
class HostCommandPort {
public:
    virtual ~HostCommandPort() = default;
    // False when host commands are being suppressed.
    virtual bool Begin() = 0;
    // One byte; false once the reader wants no more (it ran or gave up).
    virtual bool Feed(uint8_t b) = 0;
    // Lets the reader look at its deadline; false once it gave up.
    virtual bool Poll() = 0;
    // The program-wide abort: stop without running anything.
    virtual void Interrupt() = 0;
};

// Passthrough printing: the print stream's print loop. Start with the stop
// pattern in force; bytes are fed as they arrive and the loop says how many
// it took (the rest belong to the screen again) and whether it ended.
class PassthroughPort {
public:
    virtual ~PassthroughPort() = default;
    virtual void Start(std::string_view stop) = 0;
    struct Fed {
        std::size_t consumed = 0;
        bool finished = false;
    };
    virtual Fed Feed(std::span<const uint8_t> bytes, bool moreWaiting) = 0;
    // The program-wide abort: print what is held and end.
    virtual void Abort() = 0;
    // Print screen (the screen's rows as text).
    virtual void PrintScreen(const std::vector<std::u16string>& rows) = 0;
};

// The host layer of the key map. Key codes are the keyboard's 16-bit codes.
class HostKeyPort {
public:
    virtual ~HostKeyPort() = default;
    // Defines (or with no bytes removes) the host's definition of `code`.
    virtual bool Define(uint16_t code, std::span<const uint8_t> bytes) = 0;
    // The host's definitions, in key-map order.
    virtual std::vector<std::pair<uint16_t, std::string>> HostDefinitions() const = 0;
    // The terminal type's own keys again: the host's definitions go.
    virtual void ReloadTypeKeys() = 0;
    // C332 ESC [ ? C p / q: the keys file "C332E.KYS".
    virtual void LoadKeysFile(const std::string& name) = 0;
};

// File transfers that the host starts by sending a protocol's opening.
enum class HostTransfer : uint8_t { kKermitReceive, kZmodemReceive };

class TransferStarter {
public:
    virtual ~TransferStarter() = default;
    // Runs the receive; false when it could not start.
    virtual bool Start(HostTransfer kind) = 0;
};

// The auxiliary port (a second serial line beside the host link).
class AuxPort {
public:
    virtual ~AuxPort() = default;
    // Opens the port when it is not open; false when it cannot be opened.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // What the port has delivered, without waiting.
    virtual std::string Read() = 0;
    virtual bool Write(std::string_view bytes) = 0;
    // Input mode: the transmit step sends what the port delivers.
    virtual void SetInputMode(bool on) = 0;
    // ESC [ 4 ; p ; b {: a new port name and (when b is not 1) speed.
    virtual void Configure(const std::string& name, long speed) = 0;
};

// The command language's input and output files, as the C332 file and block
// exchange uses them. Names come as the host sent them; the port holds them
// to the program's rule for the host's files and refuses what breaks it.
class HostFilePort {
public:
    virtual ~HostFilePort() = default;
    // Closes the file and opens `name`; false when it could not be opened.
    virtual bool OpenOutput(const std::string& name) = 0;
    virtual bool OpenInput(const std::string& name) = 0;
    virtual bool OutputOpen() const = 0;
    // Appends to the output file; false (with `error`) when the write failed.
    virtual bool WriteOutput(std::string_view bytes, std::string* error) = 0;
    virtual void CloseOutput() = 0;
    // ^B: the transfer status of the open output file, else input file.
    virtual void ShowTransferStatus() = 0;
};

// The receiver of the framed text a host sends after DC2 while an output
// file is open: it takes the frame a byte at a time, writes what it holds
// to the file and says what the host is to be answered.
class FramedTextPort {
public:
    virtual ~FramedTextPort() = default;
    virtual void Begin() = 0;
    // One byte of the frame; false once it ended (DC4).
    virtual bool Feed(uint8_t b) = 0;
    // The answer due now (with its CR), or empty: after a block's checksum,
    // and at the end of the frame (`end`), or dropped (`aborted`).
    virtual std::string Take(bool end, bool aborted) = 0;
};

// The program's messages: the status line and message boxes.
class HostMessages {
public:
    virtual ~HostMessages() = default;
    virtual void Status(std::string_view text) = 0;
    virtual void Message(std::string_view text) = 0;
    // One line for the "AUX Debug" window (shown only while AUX debugging
    // is on).
    virtual void AuxDebug(std::string_view line) = 0;
};

// The stand-in for a transfer engine the program does not have yet: it
// reports that the receive is not available and leaves a note for the trace.
class UnavailableTransfers final : public TransferStarter {
public:
    explicit UnavailableTransfers(std::function<void(std::string_view)> note) : note_(std::move(note)) {}
    bool Start(HostTransfer kind) override;

private:
    std::function<void(std::string_view)> note_;
};

}  // namespace qw::engine
