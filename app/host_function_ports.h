#pragma once
// The program's side of the host-invoked functions: the engine's ports over
// the command interpreter, the print stream, the key map, the connection's
// trace and the download folder, and the settings they read.
#include <functional>
#include <memory>
#include <string>

#include "command/host_command_reader.h"
#include "command/interpreter.h"
#include "comm/connection.h"
#include "core/engine_screen.h"
#include "engine/host_capture.h"
#include "engine/host_invoked.h"
#include "keyboard/keyboard_state.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "print/graphic_screen.h"
#include "print/passthrough_print.h"
#include "print/print_sources.h"
#include "print/print_stream.h"
#include "settings/settings_record.h"
#include "transfer/text_transfer.h"

namespace qw::core {

class HostCommandsOfInterpreter final : public engine::HostCommandPort {
public:
    HostCommandsOfInterpreter(command::Interpreter& interp, platform::Clock& clock) : reader_(interp, clock) {}
    bool Begin() override { return reader_.Begin(); }
    bool Feed(uint8_t b) override { return reader_.Feed(b); }
    bool Poll() override {
        reader_.Poll();
        return reader_.Active();
    }
    void Interrupt() override { reader_.Interrupt(); }
    command::HostCommandReader& Reader() { return reader_; }

private:
    command::HostCommandReader reader_;
};

class PassthroughOfPrintStream final : public engine::PassthroughPort {
public:
    explicit PassthroughOfPrintStream(print::PrintState& state) : state_(state) {}
    void Start(std::string_view stop) override;
    Fed Feed(std::span<const uint8_t> bytes, bool moreWaiting) override;
    void Abort() override { print::AbortPassthrough(state_, pass_, hooks); }
    // The graphic form when it applies (graphicPrintScreen draws the screen
    // itself and says whether it did), else the rows as text.
    void PrintScreen(const std::vector<std::u16string>& rows) override {
        if (graphicPrintScreen && print::UsesGraphicPrintScreen(state_) && graphicPrintScreen()) return;
        print::PrintScreenRows(state_, rows);
    }
    std::function<bool()> graphicPrintScreen;
    print::PassthroughHooks hooks;
    const print::PassthroughPrint& Pass() const { return pass_; }

private:
    print::PrintState& state_;
    print::PassthroughPrint pass_;
};

class HostKeysOfKeyboard final : public engine::HostKeyPort {
public:
    // `keysFileDirs`: where a keys file the host names is looked for.
    HostKeysOfKeyboard(keyboard::KeyboardState& k, std::vector<std::string> keysFileDirs)
        : k_(k), dirs_(std::move(keysFileDirs)) {}
    bool Define(uint16_t code, std::span<const uint8_t> bytes) override;
    std::vector<std::pair<uint16_t, std::string>> HostDefinitions() const override;
    void ReloadTypeKeys() override { keyboard::ClearHostLayer(k_.map); }
    void LoadKeysFile(const std::string& name) override;
    std::function<void(std::string_view)> status;

private:
    keyboard::KeyboardState& k_;
    std::vector<std::string> dirs_;
};

// A file written as it grows, up to a size limit: the pieces go to a
// temporary file, which replaces what was at the path when it is closed (a
// failed write keeps the pieces before it).
class GrowingFile {
public:
    // Starts the file empty; false when it cannot be written.
    bool Open(const std::string& path);
    bool Append(std::string_view bytes, std::string* error);
    void Close();
    bool IsOpen() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    std::size_t Size() const { return file_.Size(); }
    static constexpr std::size_t kMaxSize = 64u << 20;

private:
    std::string path_;
    platform::StagedFile file_;
};

// The C332 exchange's files under the rule for the host's files: the output
// file inside the download folder, the input file (which goes out to the
// host) once the user agreed.
class HostFilesInDownloadDir final : public engine::HostFilePort {
public:
    explicit HostFilesInDownloadDir(command::Interpreter& interp) : interp_(interp) {}
    bool OpenOutput(const std::string& name) override;
    bool OpenInput(const std::string& name) override;
    bool OutputOpen() const override { return output_.IsOpen(); }
    bool WriteOutput(std::string_view bytes, std::string* error) override;
    void CloseOutput() override;
    void ShowTransferStatus() override;
    std::function<void(std::string_view)> status;

private:
    command::Interpreter& interp_;
    GrowingFile output_;
    std::string inputPath_;
};

class HostMessagesOfProgram final : public engine::HostMessages {
public:
    HostMessagesOfProgram(const settings::Record& record, platform::Dialogs& dialogs) : record_(record), dialogs_(dialogs) {}
    void Status(std::string_view t) override {
        if (status) status(t);
    }
    void Message(std::string_view t) override { dialogs_.Message("QuillWin", t); }
    void AuxDebug(std::string_view line) override;
    std::function<void(std::string_view)> status;
    // The "AUX Debug" text while AUX debugging is on, and where each line
    // is shown (the window's "AUX Debug" text window).
    std::string auxDebugText;
    std::function<void(std::string_view)> showAuxDebug;

private:
    const settings::Record& record_;
    platform::Dialogs& dialogs_;
};

// The auxiliary port of the settings: the name at 0x0E82 (a COM port, a
// device path, either with a mode such as "COM2:9600,n,8,1") and the line
// parameters beside it. It opens on first use and stays open until closed;
// the host's port and speed go to the settings and take effect at the next
// open.
class AuxOfSettings final : public engine::AuxPort {
public:
    AuxOfSettings(settings::Record& record, comm::AuxDevice& device) : record_(record), device_(device) {}
    bool Open() override;
    void Close() override;
    std::string Read() override;
    bool Write(std::string_view bytes) override;
    void SetInputMode(bool on) override { inputMode_ = on; }
    void Configure(const std::string& name, long speed) override;
    // In input mode, what the port delivered, for the transmit step.
    std::optional<std::string> InputBytes();

private:
    settings::Record& record_;
    comm::AuxDevice& device_;
    bool inputMode_ = false;
};

// Everything together, owned by the program.
class HostFunctionsOfProgram final : public ReceivePort {
public:
    struct Parts {
        settings::Record* record = nullptr;
        command::Interpreter* interp = nullptr;
        keyboard::KeyboardState* keyboard = nullptr;
        print::PrintState* print = nullptr;
        comm::Connection* link = nullptr;
        platform::Dialogs* dialogs = nullptr;
        platform::Clock* clock = nullptr;
        std::vector<std::string> keysFileDirs;
        // The receives the host starts; without one they are not available.
        engine::TransferStarter* transfers = nullptr;
        // The receiver of the host's framed text (DC2).
        transfer::FrameReceiver* frames = nullptr;
    };
    // `pump` keeps the program live while a function waits for host bytes;
    // `ending` says the waits must end (the program ends, the link is gone).
    HostFunctionsOfProgram(const Parts& parts, std::function<void()> pump, std::function<bool()> ending);

    // The settings again, then the receive step with the host functions.
    std::size_t Receive(engine::Interpreter& in, const std::function<bool()>& stop) override;
    engine::HostInvoked& Invoked() override { return *invoked_; }
    // Capture of host data to the printer (destination 2) or the file
    // `path` (3), in the capture mode of the settings; false with the
    // reason on the status line when it cannot start.
    bool StartCapture(engine::Interpreter& in, uint8_t destination, const std::string& path = {});
    void StopCapture(engine::Interpreter& in);
    // PASSTHRU: passthrough print the user starts. The host's bytes go to the
    // printer until the type's printer-controller-off sequence, a key typed
    // (which it takes) or the abort (Alt-A) ends it.
    void PassthroughByHand(engine::Interpreter& in);
    engine::CaptureState capture;
    // Captured text leaves in the host character set.
    std::function<std::string(std::u16string_view)> encode;
    // Where status texts go.
    void SetStatus(std::function<void(std::string_view)> status);

    HostCommandsOfInterpreter commands;
    PassthroughOfPrintStream printing;
    HostKeysOfKeyboard keys;
    HostFilesInDownloadDir files;
    HostMessagesOfProgram messages;
    // The AUX device the host's AUX modes and the commands share.
    comm::AuxDevice auxDevice;
    AuxOfSettings& Aux() { return aux_; }

private:
    Parts parts_;
    bool passthroughByHand_ = false;
    GrowingFile captureFile_;
    std::function<void(std::string_view)> status_;
    engine::UnavailableTransfers transfers_;
    AuxOfSettings aux_;
    std::unique_ptr<transfer::FramedTextReceiver> framedText_;
    std::unique_ptr<engine::HostInvoked> invoked_;
};

}  // namespace qw::core
