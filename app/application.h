#pragma once
// The composition root: the whole program for one run. It makes every
// subsystem, hands each its ports (the platform's services, the front end,
// and the other subsystems) and wires them to the spine. Every connection
// between subsystems is made here, in application.cpp; main.cpp only picks
// the front end.
#include <memory>
#include <string>
#include <vector>

#include "app/host_function_ports.h"
#include "app/menu_commands.h"
#include "charset/charset_state.h"
#include "comm/connection.h"
#include "telnetsec/telnet_security.h"
#include "command/interpreter.h"
#include "core/engine_screen.h"
#include "engine/review.h"
#include "core/program.h"
#include "core/record_settings.h"
#include "core/startup_options.h"
#include "core/subsystem_ports.h"
#include "display/paste.h"
#include "ftp/ftp_commands.h"
#include "script/script_commands.h"
#include "keyboard/keyboard_state.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "platform/files.h"
#include "platform/media.h"
#include "platform/printing.h"
#include "platform/secret_store.h"
#include "print/graphic_screen.h"
#include "print/print_stream.h"
#include "settings/settings_file.h"
#include "transfer/driver.h"
#include "transfer/progress.h"
#include "transfer/text_transfer.h"
#include "transfer/transfer_commands.h"

namespace qw::core {

// The platform services a run uses and its front end; the window build and
// the windowless build pass their own.
struct Platform {
    platform::Clock* clock = nullptr;
    platform::EventPump* pump = nullptr;
    platform::Dialogs* dialogs = nullptr;
    platform::DisplaySink* display = nullptr;  // the window's display image
    WindowPort* window = nullptr;              // the Qt window, or the windowless port
    bool interactive = false;  // a person answers the dialogs
    platform::DesktopPrinting* desktopPrinting = nullptr;  // null: no desktop printer
    // Without a person at the dialogs, what can still ask for a password or
    // passphrase (SSH_ASKPASS, the terminal); null: nothing can.
    platform::Dialogs* secretPrompts = nullptr;
    transfer::ProgressView* transferProgress = nullptr;  // null: a line on the standard error
    ftp::FtpWindowPort* ftpWindow = nullptr;     // null: no FTP window (no desktop)
    ftp::StatusView* ftpStatus = nullptr;        // null: FTP transfers show no status window
    script::DesktopAutomation* automation = nullptr;  // null: no scripts, no bus
    script::ScriptRunnerView* scriptRunner = nullptr;  // null: no script runner window
    platform::UrlOpener* desktopOpener = nullptr;  // null: received pictures are not shown
    platform::MediaPlayer* media = nullptr;        // null: the multimedia words fail
};

// In the configuration folder: the user's names for serial ports.
inline constexpr const char* kSerialPortsFile = "serial-ports";
inline constexpr const char* kAuxDebugTitle = "AUX Debug";

class Application {
public:
    Application(Platform platform, platform::ProgramDirs dirs, const ProgramOptions& options);

    // Startup, main loop and shutdown; returns the exit code.
    int Run(const StartupOptions& options);

    Program& Spine() { return program_; }
    command::Interpreter& Interpreter() { return interp_; }
    keyboard::KeyboardState& Keyboard() { return keyboard_; }
    KeyboardSubsystem& KeyboardPort() { return keyboardPort_; }
    settings::SettingsState& Settings() { return settingsState_; }
    EngineScreen& Screen() { return *screen_; }
    // The TITLE setting changed, or the link opened or closed.
    void TitleChanged();
    charset::CharsetState& Charsets() { return charsets_; }
    print::PrintState& Print() { return print_; }
    // Print screen in its graphic form: the screen (or what the mouse
    // marked) with its colours on the desktop printer. False when no page
    // could be opened.
    bool PrintScreenGraphic();
    // Print screen as text of what the mouse marked; false when nothing is.
    bool PrintMarkedText();
    HostFunctionsOfProgram& HostFunctions() { return *hostFunctions_; }
    comm::Connection& Link() { return link_; }
    // The text of an open result, with the protocol's reason.
    std::string ConnectionResultText(int result) const { return connectionPort_.ResultText(result); }
    transfer::TransferDriver& Transfers() { return transfers_; }
    // The input file that TRANSMIT sends, and the file CAPTURE last used.
    transfer::TextTransmitter& TextTransmitter() { return textTransmitter_; }
    std::string& CapturePath() { return capturePath_; }
    // The frames of text the host sends after DC2, with RECEIVE's options.
    transfer::FrameReceiver& FrameReceiver() { return frameReceiver_; }
    const Platform& Platforms() const { return platform_; }
    WindowPort& Window() { return window_; }
    // Text pasted as the window's paste sends it (PASTE).
    void Paste(std::u16string text) { events_.Paste(std::move(text)); }
    // The window takes the record after a word changed the bytes of
    // `changed` (offset, size): the window's own place, size and the rest
    // go into the record first, so that only those bytes are new to it.
    void WindowTakes(std::initializer_list<std::pair<uint16_t, uint16_t>> changed);
    // CLONE: after the exit check, a second copy of the program on the
    // current settings file (or, without one, on the host's link). False when
    // the link is not a network one or the copy could not start; true also
    // when the user cancelled at the exit check.
    bool CloneProgram();
    // The next key for a local screen or a prompt, the program answering
    // while it waits; nullopt when no key can come any more.
    std::optional<uint16_t> NextKey();
    // A line typed into the program (a prompt, the Function screen's line)
    // takes a paste in progress first, a character at a time, instead of the
    // host: nullopt when no paste runs.
    std::optional<uint16_t> PastedKey();
    keyboard::TerminalKeys CurrentTerminalKeys();
    const platform::ProgramDirs& Dirs() const { return dirs_; }
    // The Function screen (HELP, F5): the settings in force, and a command
    // line run from it until one of the words that close it, or Return alone.
    void RunFunctionScreen();
    // WAITQUIET: key runs pause until the host has sent nothing for `seconds`.
    void StartWaitQuiet(uint64_t seconds);

    MenuCommands& Menus() { return menus_; }
    // What the front end calls: keys, mouse, wheel, menus.
    WindowEvents& Events() { return events_; }
    // REVIEW: the scroll-back shown until Return or Esc, with its own keys.
    void Review();
    bool Reviewing() const { return review_.active; }

private:
    friend class MenuCommands;
    void WireKeyboard();
    void WireInterpreter();
    void LoadKeysFile();
    void WireConnection();
    void WireHostFunctions();
    void WireTransfers();
    void WireWindow();
    // The FTP words and the scripting and automation words (automation_wiring.cpp).
    void WireAutomation();
    // The screen as print screen draws it, and what the mouse marked on it.
    print::ScreenPicture ScreenForPrint();
    std::optional<print::ScreenMark> MarkForPrint() const;
    // The Command prompt on the status line, fed by the prompt reader until
    // its line has run.
    void RunCommandPrompt();
    std::optional<std::string> ReadStatusLine(std::string_view prompt);

    Platform platform_;
    platform::ProgramDirs dirs_;
    ProgramOptions options_;
    Deadline runLimit_;  // --exit-after, armed before the start-up connects
    bool dialAbort_ = false;  // Alt-A (or F9) pressed while a modem dials
    // The connection's announcements share the status line, each at its
    // own column ("OVERRUN" at 10, the dial's hint at 40).
    std::string announced_;
    std::vector<std::pair<int, size_t>> announcedWidths_;
    void Announce(int column, const std::string& text);
    bool Unattended() const { return options_.exitAfterSeconds > 0 || !options_.exitOn.empty(); }
    std::u16string hostTitle_;  // the host's title the window shows
    std::optional<uint64_t> waitQuietMillis_;  // WAITQUIET's span while it waits
    uint64_t quietSince_ = 0;                  // the host's last byte when it began

    settings::SettingsState settingsState_;
    std::unique_ptr<platform::SecretStore> secrets_;
    RecordSettings settings_;
    charset::CharsetState charsets_;

    keyboard::KeyboardState keyboard_;
    KeyboardSubsystem keyboardPort_;
    const void* keysDescriptor_ = nullptr;  // the descriptor keysTable_ was made from
    std::vector<keyboard::KeySequence> keysTable_;

    // Made before the link and gone after it: the link's close calls it.
    std::unique_ptr<telnetsec::TelnetSecurityClient> telnetSecurity_;
    comm::Connection link_;
    ConnectionSubsystem connectionPort_;
    ConnectionPort* connection_ = &connectionPort_;
    WindowPort& window_;
    std::unique_ptr<EngineScreen> screen_;
    print::PrintState print_;
    // Text for the host leaves in the host character set; printing runs
    // through the print stream.
    struct ProgramAux final : AuxiliaryPort {
        Application* app = nullptr;
        std::string EncodeForHost(std::u16string_view text) override;
        std::function<std::optional<std::string>()> nextTransmitLine;
        std::optional<std::string> NextTransmitFileLine() override {
            return nextTransmitLine ? nextTransmitLine() : std::nullopt;
        }
        bool OpenPrinterDevice(const std::string& name) override { return print::SetPrinterName(app->print_, name); }
        void PrintFlushTimer() override { print::PrintIdle(app->print_, app->platform_.clock->MonotonicMillis()); }
        uint64_t NextDue() const override;
        void ClosePrinting() override { print::ClosePrinting(app->print_); }
        // AUX input mode: what the port delivers goes to the host.
        std::optional<std::string> AuxTwoWayBytes() override;
        bool AuxTwoWay() const override;
        std::optional<std::string> NextPasteLine() override;
        void CloseAux() override;
    } aux_;
    // The paste in progress and whether the host asked for it framed.
    display::PasteBuffer paste_;
    bool pasteBracketed_ = false;

    KeyMapOfKeyboard keyMapPort_;
    UserOfProgram userPort_;
    command::Interpreter interp_;
    CommandSubsystem commandPort_;

    Program program_;
    transfer::TransferDriver transfers_;
    transfer::TextTransmitter textTransmitter_;
    transfer::FrameReceiver frameReceiver_;
    std::string capturePath_;
    transfer::ConsoleProgress consoleProgress_;
    std::unique_ptr<transfer::HostStartedTransfers> hostTransfers_;
    std::unique_ptr<HostFunctionsOfProgram> hostFunctions_;
    ftp::FtpContext ftp_;
    script::AutomationContext automation_;
    script::AutomationState automationState_;

    // The window's keys go to the key translator, its close request to the
    // spine's end check; the screen's received printables to the automatic
    // login.
    struct Events final : WindowEvents, ScreenEvents {
        Application* app = nullptr;
        void KeyPressed(const keyboard::KeyEvent& key) override;
        bool CloseRequested() override;
        void MouseButton(engine::MouseButton button, bool press, int col, int row,
                         engine::MouseModifiers mods) override;
        bool MouseReported() const override;
        WindowMouseAction MouseAction(MouseSlot slot, const MousePicks& picks) override;
        bool MouseActionSet(MouseSlot slot) const override;
        bool RightDragAdjustsPicture() const override;
        void Paste(std::u16string text) override;
        bool SettingsFileRead() const override { return !app->settingsState_.readPath.empty(); }
        bool PrintablesWanted() const override;
        void ReceivedPrintable(char c) override { app->program_.OnReceivedPrintable(c); }
        void RoomChanged(int columns, int rows) override;
        void MenuChosen(int id) override { app->menus_.Choose(id); }
        void MenuOpening(bool atTop) override { app->menus_.Opening(atTop); }
        void MousePopup(const std::u16string& word) override { app->menus_.Popup(word); }
        void SplashWanted() override { app->menus_.Splash(); }
        void Wheel(int notches, bool alt, bool atTop) override;
    } events_;
    MenuCommands menus_{*this};
    engine::ReviewState review_;
};

}  // namespace qw::core
