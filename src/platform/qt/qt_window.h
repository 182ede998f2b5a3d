#pragma once
// The terminal window on Qt 6 Widgets. This header is free of Qt types, so
// the program's start-up can create the window without including Qt.
//
//   std::string why;
//   auto window = qw::platform::qt::TerminalWindowApp::Create(argc, argv, settings, why);
//   if (!window)                 -> no display: run headless (why says so)
//   if (window->EndThisInstance()) -> another window was brought to the front
//   window->Display()  the DisplaySink for the screen buffer
//   window->Pump()     the main loop's event pump (processEvents; no second loop)
//   window->Dialogs()  real message boxes
//   window->Closed()   the user closed the window (and onCloseRequest agreed)
//
// The window is the program's front end: it implements the main loop's
// window port itself (pumping, messages, the status line, the title, the
// settings it keeps, the screen's look and the host's soft characters).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/services.h"
#include "display/colour_dialog.h"
#include "display/terminal_window.h"
#include "keyboard/key_event.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/display_sink.h"
#include "platform/event_pump.h"

class QWidget;

namespace qw::platform::qt {

// A mouse event in client pixels and image cells (0-based).
struct WindowMouseEvent {
    enum class Kind { Press, Release, DoubleClick, Move, Wheel } kind = Kind::Press;
    int x = 0, y = 0;
    int column = 0, row = 0;
    int button = 0;  // 1 left, 2 right, 3 middle
    int wheelDelta = 0;
    bool shift = false, control = false, alt = false;
};

// True when a window can be opened; otherwise `why` says what is missing.
bool WindowSystemAvailable(std::string& why);

class TerminalWindowApp final : public core::WindowPort {
public:
    // Creates the toolkit application (unless one exists) and the window.
    // nullptr with `error` set when no display can be reached.
    static std::unique_ptr<TerminalWindowApp> Create(int& argc, char** argv,
                                                     const display::DisplaySettings& settings,
                                                     std::string& error);
    ~TerminalWindowApp() override;
    TerminalWindowApp(const TerminalWindowApp&) = delete;
    TerminalWindowApp& operator=(const TerminalWindowApp&) = delete;

    // Single-instance mode 1 found a running window and brought it forward.
    bool EndThisInstance() const;
    // The widget of the terminal's cells, where media pictures show.
    QWidget* MediaHost() const;

    platform::DisplaySink& Display();
    platform::EventPump& Pump();
    platform::Dialogs& Dialogs();
    display::TerminalWindow& Model();
    display::FontSystem& Fonts();

    // Settings loaded (or changed) after the window was made: font, layout,
    // cursor, status line, title, buttons and the background picture follow.
    void ApplySettings(const display::DisplaySettings& settings);

    // The FONT command, Larger/Smaller Font and Custom Size.
    bool SetScreenFont(const std::vector<std::string>& words) override;
    bool HasScreenFonts() const override { return true; }
    // After the screen buffer changed its size: the size class's font and layout.
    bool ScreenSizeChanged();
    void UpdateTitle();
    void DrawStatusLine();
    void SetDisplayMode(display::DisplayMode mode);
    void SetPalette(const display::Palette& palette);
    bool LoadPicture(const std::string& path, std::string& error);
    void LoadSoftCharacters();  // repaint after the soft characters changed
    void Bell(int kind);
    // "Edit Colors": on OK the colours are changed, the window repaints and
    // true is returned. `convert` re-encodes a colour table between modes.
    bool EditColours(display::ColourSettings& colours, const display::ColourTableConverter& convert) override;

    // The menus: each item's id goes to onMenuCommand; before a menu opens
    // onMenuOpen is called (it hands the looks back through ShowMenuLooks).
    void SetMenus(const settings::Menu& menu) override;
    void ShowMenuLooks(const settings::MenuLooks& looks) override;
    int PopupMenu(const settings::Menu& menu, const settings::MenuLooks& looks) override;
    bool WindowAction(settings::MenuAction action) override;
    std::optional<core::MarkedRegion> Marked() const override;
    bool ShowsForms() const override { return true; }
    std::optional<MouseCell> CellUnderMouse() const override;
    bool EditKeys(keyboard::KeyMap& map, const std::function<void(uint16_t)>& play) override;
    std::optional<FontChoice> ChooseFont(std::string_view title, const FontChoice& start, bool fixedPitchOnly) override;
    void ShowSplash() override {
        if (onSplash) onSplash();
    }
    void ShowAbout(const std::vector<std::string>& lines, int closeAfterSeconds, bool withoutOk) override;
    // At start-up without a host: the program's "Communication Settings" item.
    void ShowCommunicationSettings() override {
        if (onMenuCommand) onMenuCommand(576);
    }
    std::optional<int> EditForm(const settings::Form& form, settings::Record& shadow, int page) override;

    bool Closed() const override;
    bool ScreenPixels(int& width, int& height) const override;
    std::optional<core::WindowPixels> PixelSizes() const override;

    // The main loop's window port.
    bool Create(const core::StartupOptions& options) override;
    void Pump(bool fromMainLoop) override;
    void WaitForEvents(int timeoutMs) override;
    void Clear() override {}
    void Message(std::string_view text) override;
    // Sets onKey (presses only) and onCloseRequest.
    void Attach(core::WindowEvents& events) override;
    bool DrawsStatusLine() const override { return true; }
    void ShowStatus(std::string_view text) override;
    void ShowIndicators(const core::StatusIndicators& indicators) override;
    void AppendTextWindow(std::string_view title, std::string_view line) override;
    void ApplySettings(const settings::Record& record) override;
    bool SetWindowState(WindowState state) override;
    platform::Clipboard* DesktopClipboard() override;
    void StoreSettings(settings::Record& record) override;
    void UpdateTitle(const core::TitleFacts& facts) override;
    void FollowScreen(const core::ScreenLook& look) override;
    bool BeginSoftCharacters(const std::vector<int>& params) override;
    void SoftCharacterData(uint8_t b) override;
    void EndSoftCharacters() override;
    void EnterGraphics() override;
    void LeaveGraphics() override;
    void ClearGraphics() override;
    void HomeGraphics() override;
    void SixelData(uint8_t b) override;
    void EndSixel() override;
    // Where Start URL hands its URLs.
    void SetUrlOpener(platform::UrlOpener* opener);
    // Repaints what changed now (the pump does this on every turn).
    void Flush();
    // The window's client pixels, for tests.
    display::Picture Grab();
    // The X11 window id, for tests driving the window from outside.
    unsigned long NativeWindowId();

    // Every key press and release, with the lock keys as XKB reports them.
    std::function<void(const keyboard::KeyEvent& key, bool press)> onKey;
    std::function<void(const WindowMouseEvent&)> onMouse;
    std::function<void(int id)> onMenuCommand;
    // A menu is about to open (atTop: pumped from the main loop).
    std::function<void(bool atTop)> onMenuOpen;
    std::function<void()> onSplash;
    // Asked when the user closes the window; false keeps it open.
    std::function<bool()> onCloseRequest;

    struct Impl;

private:
    TerminalWindowApp();
    std::unique_ptr<Impl> impl_;
};

}  // namespace qw::platform::qt
