#pragma once
// The terminal window as the program sees it, without a toolkit: the display
// image, the font and its sizing rules, the viewport and scroll bars, the
// status line, the title, blinking and the cursor, soft characters and the
// background picture. A toolkit window (WindowHost) shows it and reports
// events to the handlers below; painting goes through PaintWindow.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/background_picture.h"
#include "display/colours.h"
#include "display/display_image.h"
#include "display/glyph_fallback.h"
#include "display/graphics_screen.h"
#include "display/paint.h"
#include "display/screen_font.h"
#include "display/soft_characters.h"
#include "display/status_line.h"
#include "display/window_geometry.h"
#include "display/window_title.h"

namespace qw::display {

constexpr int kUnsetPosition = -32768;

// The settings the window uses (kept in the Settings record).
struct DisplaySettings {
    struct SizeClass {
        int fontHeight, fontWidth;
        bool bold = false;
        bool maximized = false;
        int left = kUnsetPosition, top = kUnsetPosition, width = kUnsetPosition,
            height = kUnsetPosition;
    };
    std::string face = "Terminal";
    SizeClass narrow{12, 8};  // up to 80 columns
    SizeClass wide{6, 0};     // more than 80
    uint8_t fontCharset = 1;
    bool allowVariablePitch = false;
    std::string fontAlternatives;  // FONT-ALT, "|"-separated; "Auto" tries installed fonts
    uint32_t windowStyle = 0x00CF0000;
    bool trackPosition = false;
    int singleInstance = 0;  // 0 nothing, 1 raise the running window and end, 2 close it
    std::string title;
    bool statusLine = true;
    bool gauge = false;
    int idleTimerMs = 1;
    bool blockCursor = false;
    bool blinkingCursor = true;
    DisplayMode mode = kDefaultDisplayMode;
    Palette palette = DefaultPalette();
    PictureSettings picture;
};

// What the toolkit window does for the window model.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual void ClientSize(int& width, int& height) = 0;
    virtual bool IsMaximized() = 0;
    virtual bool IsMinimized() = 0;
    virtual void Maximize() = 0;
    virtual void Restore() = 0;
    virtual Rect WorkArea() = 0;
    virtual Rect WindowRect() = 0;
    virtual int NonClientHeight() = 0;  // window height - client height
    virtual bool HScrollShown() = 0;
    virtual bool VScrollShown() = 0;
    virtual FrameMetrics Frame() = 0;
    virtual void MoveWindow(const LayoutResult& layout) = 0;
    // The painter's fonts change (screen font and alternatives).
    virtual void UseFont(const FontRequest& request) = 0;
    virtual void SetScrollBars(int hRange, int hPos, int vRange, int vPos) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void Invalidate(const Rect& r) = 0;
    // Moves the pixels of `area` by dy (and invalidates what comes free).
    virtual void ScrollPixels(const Rect& area, int dy) = 0;
    // kind below 100: the system beep of that kind; 100 and above a tone of that many Hz.
    virtual void Bell(int kind) = 0;
};

// The smallest cell the window picks by itself: 10 points at the screen's
// dots per inch (14 pixels at 96 dpi).
int ReadableCellHeight(int dpi);

struct TerminalWindow {
    DisplaySettings settings;
    int dpi = 96;  // the screen's logical dots per inch
    DisplayImage image{80, 25};
    CellGeometry geometry;
    FontRequest font;
    FontMetrics metrics;
    int clientWidth = 0, clientHeight = 0;
    bool maximized = false;
    bool restoring = false;
    CursorState cursor;
    bool blinkPhaseOn = false;
    uint16_t normalAttribute = 0x0F;  // colour-table entry 0
    bool reverseScreen = false;
    bool scoFamily = false;
    bool bidiReorder = false;       // bit value 2 of the Arabic and Hebrew options
    bool rightToLeftLines = false;
    SoftCharacters softChars;
    GlyphFallback fallback;
    std::optional<Picture> picture;  // as loaded
    Picture adjustedPicture;         // after contrast and brightness
    StatusLineInput status;
    bool statusRowEmulated = false;  // types without a separate status line
    const GraphicsScreen* graphics = nullptr;  // the host's graphics screen, painted instead of the text when shown
    TitleInput title;
    Rect lastCursorRect;
    int lastCursorCol = -1, lastCursorRow = -1;  // the cell the cursor was last shown on
    std::function<void(Canvas&, const Rect&)> selection;

    bool GraphicsShown() const { return graphics && graphics->shown; }
    bool WideClass() const { return image.Columns() > 80; }
    DisplaySettings::SizeClass& SizeClass() { return WideClass() ? settings.wide : settings.narrow; }
};

// The font of the current size class, as configured, but never smaller than
// a readable cell (ReadableCellHeight).
FontRequest ConfiguredFont(const TerminalWindow& w);

// Window creation after the settings are loaded: font, layout, title.
void CreateWindowModel(TerminalWindow& w, WindowHost& host, FontSystem& fonts);

void LayoutWindow(TerminalWindow& w, WindowHost& host);
// The size handler. A window the user resized by hand has its font fitted
// to the new size as a maximised one does (the screen keeps its rows and
// columns), but not below a readable cell: then scroll bars show the rest.
void FitFontToWindow(TerminalWindow& w, WindowHost& host, FontSystem& fonts, int clientW,
                     int clientH, bool maximized, bool resizedByUser = false);
// The FONT command, LARGER/SMALLER and screen-size changes; false (font
// unchanged) when a size word is not a number.
bool SetScreenFont(TerminalWindow& w, WindowHost& host, FontSystem& fonts,
                   const std::vector<std::string>& words);
// After the screen buffer changed the column count: the size class's font,
// made smaller (down to a readable cell) when the window would not fit the
// work area with it.
bool ApplySizeClassFont(TerminalWindow& w, WindowHost& host, FontSystem& fonts);

// Scroll bars: the viewport moves and the window repaints.
void OnScroll(TerminalWindow& w, WindowHost& host, bool horizontal, ScrollAction action,
              int thumb = 0);
void OnFocus(TerminalWindow& w, WindowHost& host, bool focused);
void OnCursorBlink(TerminalWindow& w, WindowHost& host);
void OnAttributeBlink(TerminalWindow& w, WindowHost& host);
// The window moved or was resized by the user: remember it when tracking.
void OnWindowMoved(TerminalWindow& w, const Rect& windowRect);

// Turns the image's damage into repaints and pixel scrolls.
void FlushDamage(TerminalWindow& w, WindowHost& host);

void SetDisplayMode(TerminalWindow& w, WindowHost& host, DisplayMode mode);
void SetPalette(TerminalWindow& w, WindowHost& host, const Palette& palette);
void SetCursorShape(TerminalWindow& w, WindowHost& host, CursorShape shape);
void SetCursorBlinking(TerminalWindow& w, WindowHost& host, bool blinking);

void UpdateTitle(TerminalWindow& w, WindowHost& host);
void DrawStatusLine(TerminalWindow& w);
void Bell(WindowHost& host, int kind);

// Loads the picture file; on failure the previous picture stays and `error`
// says why.
bool LoadPicture(TerminalWindow& w, WindowHost& host, const std::string& path,
                 const PictureDecoder& decode, std::string& error);
void RemovePicture(TerminalWindow& w, WindowHost& host);
void AdjustPicture(TerminalWindow& w, WindowHost& host, int contrast, int brightness);

PaintContext MakePaintContext(TerminalWindow& w, GlyphSource* fonts);
void PaintWindow(TerminalWindow& w, GlyphSource* fonts, Canvas& canvas, const Rect& update);

}  // namespace qw::display
