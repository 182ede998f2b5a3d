#pragma once
// What the program's spine calls in the other subsystems. Each subsystem
// implements its port; the defaults here are what a run without that part
// does (no settings file, no connection, a blank screen, no window).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/startup_options.h"
#include "display/colour_dialog.h"
#include "display/status_line.h"
#include "platform/clipboard.h"
#include "engine/mouse_reports.h"
#include "keyboard/key_map.h"
#include "settings/forms.h"
#include "settings/menus.h"
#include "settings/settings_record.h"

namespace qw::keyboard {
struct KeyEvent;
}

namespace qw::core {

// When a part of the program next has work by the clock: a time of the
// monotonic millisecond clock, or kNothingDue. Between events the main loop
// sleeps until the earliest of them, and never wakes for nothing.
inline constexpr uint64_t kNothingDue = ~uint64_t(0);

// The longest the receive step keeps the host's bytes flowing before the
// window and the keyboard have their turn: a key typed during a flood goes
// out within about this, and the window's frames are still coalesced.
inline constexpr uint64_t kReceiveSliceMillis = 4;

// The settings values the spine reads, as plain data.
struct SpineSettings {
    bool autoConnect = true;
    uint8_t connectionKind = kKindTelnet;
    std::string hostName;
    std::string phoneNumber;
    char connectFailureKey = 0;      // macro run when the startup connection fails
    char startupKey = 0;             // macro run at start
    uint32_t runTimeLimitSeconds = 0;  // 0: none
    std::string terminalType = "VT220";
    std::string printerName;
    uint32_t reviewLines = 819;
    bool autoLogin = true;
    std::string loginPrompts = "login:|logon:|user:|username:";
    std::string passwordPrompt = "password:";
    std::string userName;
    std::string password;            // decoded
    uint32_t inputDelayTenths = 0;
    bool autoLineFeed = false;
    std::string lineEnd = "\r\n";    // sent for CR when auto line feed is on
    bool halfDuplexLine = false;     // wait for the host's prompt after each line
    // LOCK: the host's "not ready for input" locks the keyboard; with the
    // IMOS host-system type so does each Return a key definition sends.
    bool keyboardLock = false;
    bool lockAfterReturn = false;
    bool forbidHostChange = false;
};

class SettingsPort {
public:
    virtual ~SettingsPort() = default;
    // Looks up and loads the settings file for the options (defaults stay in
    // force when there is none).
    virtual void Load(const StartupOptions& options) = 0;
    virtual SpineSettings Values() const = 0;
    // Writes the command-line overrides into the settings.
    virtual void ApplyOverrides(const StartupOptions& options) = 0;
    // The save-settings check: true when the program may close.
    virtual bool ExitCheck(bool canCancel) = 0;
    virtual std::string FileName() const = 0;
    // False when the user ended the run while the settings were read (Abort
    // in the first-run dialog): nothing else of the start-up may happen.
    virtual bool Continue() const { return true; }
};

class ConnectionPort {
public:
    virtual ~ConnectionPort() = default;
    // 0 on success, else an open result whose text ResultText gives.
    virtual int Open(bool atStartup) = 0;
    virtual std::string ResultText(int result) const = 0;
    virtual void Poll() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool Send(std::string_view bytes) = 0;
    // When Poll must run again by the clock (a keep-alive, a notice to
    // erase, a link that nothing watches).
    virtual uint64_t NextDue() const { return kNothingDue; }
    // Sends the pending disconnect actions, then closes.
    virtual void Close() = 0;
    // Telnet login already authenticated by SRP (no auto-login then).
    virtual bool SecureLoginDone() const { return false; }
};

class ScreenPort {
public:
    virtual ~ScreenPort() = default;
    // Allocates the screen memory; false when even the smallest size failed.
    virtual bool InitMemory(long bytes, uint32_t reviewLines) = 0;
    virtual bool SelectTerminalType(const std::string& name) = 0;
    virtual void ClearAndHome() = 0;
    // The receive loop: host bytes to the screen for at most
    // kReceiveSliceMillis, or until none wait.
    virtual void ReceiveLoop() = 0;
    // Block/local modes that hold reception while few bytes wait.
    virtual bool ReceptionSuppressed() const { return false; }
    virtual size_t BytesWaiting() const { return 0; }
    // The next line of a block transmission of the screen, if one runs.
    virtual std::optional<std::string> NextBlockLine() { return std::nullopt; }
    virtual void Bell() = 0;
    virtual void StatusMessage(std::string_view text) = 0;
    virtual void RefreshStatus(bool full) = 0;
    virtual int Rows() const = 0;
    virtual std::string RowText(int row) const = 0;  // UTF-8, trailing blanks removed
    virtual int CursorRow() const = 0;
    virtual int CursorCol() const = 0;
    // Changes whenever the screen's text may have changed.
    virtual uint64_t ChangeCount() const = 0;
    virtual void ResetWriter() {}
    // Replies the emulation made for the host (identification, reports),
    // whole and in order: as many as fit `budget` bytes together, at least
    // one; the others wait for the next call.
    virtual std::string TakeReplies(std::size_t /*budget*/) { return {}; }
    // Replies wait that the last TakeReplies had no room for.
    virtual bool RepliesWaiting() const { return false; }
    virtual void ReleaseSavedRects() {}
    // The host's ready-for-input flag: its keyboard-lock sequences clear it,
    // the unlock sequences set it.
    virtual bool HostReady() const { return true; }
    virtual void SetHostReady(bool ready) { (void)ready; }
    // Counts the BELs the host sent: in half-duplex line mode each is its
    // prompt for the next line.
    virtual uint64_t PromptCount() const { return 0; }
    // The page shown, once the host has switched pages; nullopt before.
    virtual std::optional<int> ShownPage() const { return std::nullopt; }
};

class KeyboardPort {
public:
    virtual ~KeyboardPort() = default;
    // Moves the next key event from the window into the type-ahead ring;
    // returns its key code, or -1 when none was waiting.
    virtual int PumpKeyEvent() = 0;
    // Key events from the window that PumpKeyEvent has yet to take.
    virtual bool KeyEventWaiting() const { return false; }
    virtual bool HasKey() const = 0;
    // One keyboard turn: a step of the running key definition or one key
    // from the type-ahead ring (key map, default sequences, compose, code
    // pages). `bytes` gets what goes to the host; false when nothing was
    // done at all (the loop may then rest until the next tick).
    virtual bool TakeKey(std::string& bytes) = 0;
    virtual void DefineKey(char key, const std::string& bytes) = 0;
    virtual bool HasDefinition(char key) const = 0;
    virtual void StartKeyRun(char key) = 0;
    virtual bool KeyRunActive() const = 0;
    // Bytes that a TAB sends under the tab rule.
    virtual std::string TabBytes() const { return "\t"; }
    // A typed macro being replayed: its next piece (up to CR or TAB).
    virtual std::optional<std::string> NextMacroPiece() { return std::nullopt; }
    // The screen output is held (the hold state, or Scroll Lock as Hold).
    virtual bool ScrollLockHold() const { return false; }
    virtual void ResetRun() {}
};

class CommandPort {
public:
    virtual ~CommandPort() = default;
    // Runs one function-command line; returns the command result
    // (1 success, 0 invalid, 0x3000000x as the interpreter defines).
    virtual uint32_t Run(const std::string& line) = 0;
    // What commands left for the host: the line reply with its Return, the
    // raw reply and the Unicode reply.
    virtual std::string TakeReplies() { return {}; }
    // A macro is being recorded (RECORD ON).
    virtual bool Recording() const { return false; }
};

// What the window shows of the emulation besides the screen's cells; the
// program hands it over on every turn of the loop.
struct ScreenLook {
    int displayMode = 0;          // 0-5; anything else leaves the mode alone
    uint16_t normalAttribute = 0x0F;  // the colour of blank cells
    uint16_t statusColour = 0x70;     // the status line's colour
    bool reverseScreen = false;       // every cell's foreground and background exchanged
};

// SCREENSIZE/S: the sizes a window has in pixels.
struct WindowPixels {
    int windowWidth = 0, windowHeight = 0;  // with the frame
    int clientWidth = 0, clientHeight = 0;  // inside it, below the menu bar
    int maxWidth = 0, maxHeight = 0;        // the work area a maximised window fills
};

// What the window's title is made of.
struct TitleFacts {
    std::string titleSetting;  // the TITLE setting; empty: the program's own
    bool connected = false;
    bool serialOrModem = false;
    std::string hostName;      // or the local program's command
    std::string hostTitle;     // the title the host set (UTF-8); empty: none
};

// What lies under a mouse click, for the mouse actions.
struct MousePicks {
    std::u16string word;            // letters and digits
    std::u16string wordUnderscore;  // letters, digits and "_"
    std::u16string url;
    std::u16string bracketed;
};

// The clicks that have an action setting.
enum class MouseSlot { LeftDouble, RightClick, RightDouble, MiddleClick, MiddleDouble };

// What the window does itself after a mouse action.
// PasteSelection: the desktop's middle-button paste, where no action is set.
enum class WindowMouseAction {
    None, Copy, Paste, CopyAndPaste, OpenUrl, PasteSelection, PopupMenu,
    CharacterProperties,  // the character information box for the clicked cell
    AdjustPicture,        // the background picture's contrast and brightness from the pointer
};

// What a front end hands the program: the user's keys and mouse, pastes, and
// the request to close the window.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    virtual void KeyPressed(const keyboard::KeyEvent& key) = 0;
    // False keeps the window open (the save-settings check said no).
    virtual bool CloseRequested() = 0;
    // A button went down or up at a 1-based cell; the host hears of it when
    // it asked for mouse reports.
    virtual void MouseButton(engine::MouseButton button, bool press, int col, int row,
                             engine::MouseModifiers mods) = 0;
    // The host reads the mouse: plain clicks are its, not the selection's.
    virtual bool MouseReported() const = 0;
    // The action set for a click; text to send goes to the host here.
    virtual WindowMouseAction MouseAction(MouseSlot slot, const MousePicks& picks) = 0;
    // The slot has an action (not "None").
    virtual bool MouseActionSet(MouseSlot slot) const { (void)slot; return false; }
    // Moving with the right button held adjusts the background picture
    // (the right click's action is to adjust it).
    virtual bool RightDragAdjustsPicture() const { return false; }
    // Text the user pasted, for the host, line by line.
    virtual void Paste(std::u16string text) = 0;
    // The window now has room for `columns` by `rows` screen rows (the text
    // terminal around the program was resized); the screen follows when its
    // size is left free by the settings.
    virtual void RoomChanged(int columns, int rows) { (void)columns, (void)rows; }
    // A menu item or accelerator was chosen; a menu is about to open (atTop:
    // the window is pumped from the main loop, not from a nested loop); the
    // mouse asked for the pop-up menu with `word` under it.
    virtual void MenuChosen(int id) { (void)id; }
    virtual void MenuOpening(bool atTop) { (void)atTop; }
    virtual void MousePopup(const std::u16string& word) { (void)word; }
    virtual void SplashWanted() {}
    // The mouse wheel: `notches` up (positive) or down, Alt held or not;
    // atTop: the window is pumped from the main loop.
    virtual void Wheel(int notches, bool alt, bool atTop) { (void)notches, (void)alt, (void)atTop; }
};

using display::StatusIndicators;

// The region the user marked on the screen, 1-based from its anchor to its
// end: block type 0 a column block, 1 a stream of text, 2 wrapped text.
struct MarkedRegion {
    int blockType = 1;
    int anchorRow = 1, anchorColumn = 1, endRow = 1, endColumn = 1;
};

// The front end: a window, or the stand-in of a run without one. The main
// loop pumps its events; the screen, the settings and the host's soft
// characters reach it through the calls below.
class WindowPort {
public:
    virtual ~WindowPort() = default;
    virtual bool Create(const StartupOptions& options) = 0;
    // Delivers pending window events; fromMainLoop tells the window that the
    // pump runs from the main loop (not from a nested loop).
    virtual void Pump(bool fromMainLoop) = 0;
    // Waits at most timeoutMs for an event; a negative timeout waits for
    // one however long it takes.
    virtual void WaitForEvents(int timeoutMs) = 0;
    virtual void Clear() = 0;
    virtual void Message(std::string_view text) = 0;
    // The splash screen at start: the window asks the program for the About
    // box's text (WindowEvents::SplashWanted) and shows it for a while.
    virtual void ShowSplash() {}
    // The About box; with `closeAfterSeconds` it closes by itself (with no OK
    // button when `withoutOk`) and does not wait.
    virtual void ShowAbout(const std::vector<std::string>& lines, int closeAfterSeconds, bool withoutOk) {
        (void)lines, (void)closeAfterSeconds, (void)withoutOk;
    }
    virtual void ShowCommunicationSettings() {}
    // The menu lets the user mend a failed connection (host name or setup item).
    virtual bool MenuAllowsCorrection() const { return true; }
    virtual void SetTitleDirty() {}
    // The user closed the window: the run ends.
    virtual bool Closed() const { return false; }
    // The size of the screen the window is on, in pixels; false when there
    // is no screen.
    virtual bool ScreenPixels(int& width, int& height) const { (void)width, (void)height; return false; }
    // The window's outer size, its client area's and the largest it may
    // take (the screen's work area), in pixels; nullopt without a window.
    virtual std::optional<WindowPixels> PixelSizes() const { return std::nullopt; }
    // Where the window's keys and close requests go from now on.
    virtual void Attach(WindowEvents& events) { (void)events; }
    // The FONT command: a window with screen fonts takes the words; false
    // when they name no font it has.
    virtual bool HasScreenFonts() const { return false; }
    // The menu bar (empty: none), the looks of its items before it opens,
    // and the mouse pop-up menu at the mouse (the item chosen, or 0).
    virtual void SetMenus(const settings::Menu& menu) { (void)menu; }
    virtual void ShowMenuLooks(const settings::MenuLooks& looks) { (void)looks; }
    virtual int PopupMenu(const settings::Menu& menu, const settings::MenuLooks& looks) {
        (void)menu, (void)looks;
        return 0;
    }
    // What the mouse marked on the screen, if anything (print screen prints it).
    virtual std::optional<MarkedRegion> Marked() const { return std::nullopt; }
    // A menu item the window carries out itself (copy, paste, zoom, the
    // screen font); false when this front end cannot.
    virtual bool WindowAction(settings::MenuAction action) { (void)action; return false; }
    // A settings dialog on `shadow`, opened at `page`: the page shown last
    // on OK, nullopt on Cancel. Only a front end that ShowsForms has them.
    virtual bool ShowsForms() const { return false; }
    // The cell the mouse last clicked (1-based) with its character and the
    // font that draws it; nullopt without a mouse.
    struct MouseCell {
        char16_t ch = u' ';
        int row = 1, col = 1;
        std::string font;
    };
    virtual std::optional<MouseCell> CellUnderMouse() const { return std::nullopt; }
    // The key editor on `map`; `play` runs a key. False without one.
    virtual bool EditKeys(keyboard::KeyMap& map, const std::function<void(uint16_t)>& play) {
        (void)map, (void)play;
        return false;
    }
    // The font dialog, starting at `start`; nullopt on Cancel or without one.
    struct FontChoice {
        std::string face;
        double points = 10;
        bool bold = false;
    };
    virtual std::optional<FontChoice> ChooseFont(std::string_view title, const FontChoice& start, bool fixedPitchOnly) {
        (void)title, (void)start, (void)fixedPitchOnly;
        return std::nullopt;
    }
    virtual std::optional<int> EditForm(const settings::Form& form, settings::Record& shadow, int page) {
        (void)form, (void)shadow, (void)page;
        return std::nullopt;
    }
    virtual bool SetScreenFont(const std::vector<std::string>& words) { (void)words; return false; }

    // A window that draws its own status line takes the status texts;
    // otherwise they are written on the screen's status row.
    virtual bool DrawsStatusLine() const { return false; }
    virtual void ShowStatus(std::string_view text) { (void)text; }
    // The indicators changed (and once at the start).
    virtual void ShowIndicators(const StatusIndicators& indicators) { (void)indicators; }
    // A line for a text window of its own beside the terminal ("AUX
    // Debug"), made when absent; a front end without such windows drops it.
    virtual void AppendTextWindow(std::string_view title, std::string_view line) { (void)title, (void)line; }
    // The settings were read (the window follows them), or are being saved
    // (the window writes what it keeps of its own into the record).
    virtual void ApplySettings(const settings::Record& record) { (void)record; }
    virtual void StoreSettings(settings::Record& record) { (void)record; }
    // WINDOW ZOOM, RESTORE and MINIMIZE; false for a front end without a
    // window of its own.
    enum class WindowState { kMaximized, kNormal, kMinimized };
    virtual bool SetWindowState(WindowState state) { (void)state; return false; }
    // The desktop's clipboard (CLIP, PASTE); null for a front end without one.
    virtual platform::Clipboard* DesktopClipboard() { return nullptr; }
    // COLOREDIT: the colour dialog; true after OK with `colours` changed.
    // `convert` re-encodes a colour table between display modes.
    virtual bool EditColours(display::ColourSettings& colours, const display::ColourTableConverter& convert) {
        (void)colours, (void)convert;
        return false;
    }
    virtual void UpdateTitle(const TitleFacts& facts) { (void)facts; }
    virtual void FollowScreen(const ScreenLook& look) { (void)look; }
    // Soft characters the host loads (a device control string): its
    // parameters, each data byte, its end. False from the first: nothing
    // draws them, and the data is dropped.
    virtual bool BeginSoftCharacters(const std::vector<int>& params) { (void)params; return false; }
    virtual void SoftCharacterData(uint8_t b) { (void)b; }
    virtual void EndSoftCharacters() {}
    // The host's graphics screen (sixel pictures), shown instead of the text
    // from EnterGraphics (a black image) to LeaveGraphics. ClearGraphics
    // blacks it, HomeGraphics puts the drawing position back to the top
    // left; the pictures come byte by byte, and EndSixel ends one. A window
    // without a graphics screen ignores them all.
    virtual void EnterGraphics() {}
    virtual void LeaveGraphics() {}
    virtual void ClearGraphics() {}
    virtual void HomeGraphics() {}
    virtual void SixelData(uint8_t b) { (void)b; }
    virtual void EndSixel() {}
};

// Other sources and sinks the loop serves (file transmission, paste,
// printing, AUX port); the defaults are a run that has none of them.
class AuxiliaryPort {
public:
    virtual ~AuxiliaryPort() = default;
    virtual std::optional<std::string> NextTransmitFileLine() { return std::nullopt; }
    virtual std::optional<std::string> NextPasteLine() { return std::nullopt; }
    virtual std::optional<std::string> AuxTwoWayBytes() { return std::nullopt; }
    virtual std::string EncodeForHost(std::u16string_view text) {
        std::string out;
        for (char16_t c : text) out += c < 256 ? char(c) : '?';
        return out;
    }
    virtual bool OpenPrinterDevice(const std::string& name) { (void)name; return true; }
    virtual void PrintFlushTimer() {}
    // When PrintFlushTimer or the reaping of launched programs is next due.
    virtual uint64_t NextDue() const { return kNothingDue; }
    virtual void ClosePrinting() {}
    virtual void ClosePrinterDevice() {}
    virtual void CloseAux() {}
    virtual void CloseCaptureFiles() {}
    virtual void EndConversations() {}
    virtual void ReleaseVariables() {}
    virtual bool WaitingForLaunchedProgram() const { return false; }
    // The auxiliary port's two-way or input mode: what it reads goes to the host.
    virtual bool AuxTwoWay() const { return false; }
};

}  // namespace qw::core
