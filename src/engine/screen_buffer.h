#pragma once
// The emulated terminal's memory: a ring of lines of cells, a window of
// `rows` consecutive lines of it shown as the screen, the older lines kept
// as the review buffer, and the editing operations the emulations apply.
// Every operation changes the buffer and then keeps the display image
// (platform::DisplaySink) in step with it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/code_page.h"
#include "engine/tab_stops.h"
#include "engine/terminal_state.h"
#include "platform/display_sink.h"

namespace qw::charset {
struct CharsetState;
}

namespace qw::engine {

using Cell = platform::Cell;

// Per-cell flag bits, parallel to the cells.
inline constexpr uint8_t kProtectedFlag = 1;   // written while write protection was on
inline constexpr uint8_t kFieldStartFlag = 2;  // carries an embedded attribute, shows a blank
// Written text keeps the combination of renditions it was written in
// (bold 1, blink 2, reverse 4, underline 8, as the colour table counts
// them) and that it was written: the cell's attribute alone cannot tell
// every combination apart, nor a written blank from an erased one, and
// the rectangle checksum the host asks for counts both.
inline constexpr int kRenditionShift = 2;
inline constexpr uint8_t kRenditionFlags = 0x3C;
inline constexpr uint8_t kWrittenFlag = 0x80;

inline constexpr int kMinColumns = 80;
inline constexpr int kMaxColumns = 255;
inline constexpr int kMaxRows = 254;  // the status line makes 255
// Screen memory is measured as four bytes a cell, whatever a cell takes in
// memory, so that a size (and the review lines it gives) means the same
// wherever it was set.
inline constexpr std::size_t kMinScreenMemory = 14256;
inline constexpr std::size_t kLastResortMemory = 16383;
inline constexpr std::size_t kMaxScreenMemory = std::size_t(64) << 20;
inline constexpr std::size_t kBytesPerReviewLine = 320;
inline constexpr int kPageCount = 8;
inline constexpr int kMaxSavedRects = 16;

// Text and exit code of the program when no screen memory can be had.
inline constexpr char kInsufficientMemoryText[] = "INSUFFICIENT MEMORY";
inline constexpr int kInsufficientMemoryExitCode = 1;

// One page's text memory.
struct ScreenBuffer {
    std::vector<Cell> cells;     // totalLines * lineLength used
    std::vector<uint8_t> flags;  // one per cell
    // The extended colours of each cell (platform::CellColours entries).
    std::vector<uint16_t> colours;
    std::size_t memorySize = 0;  // bytes for the cells
    int lineLength = 80;
    int totalLines = 0;
    int topLine = 0;        // ring index of screen row 1
    int reviewLine = 0;     // first line shown while reviewing
    int savedTopLine = 0;   // the live top line, kept while reviewing
    int firstVisibleColumn = 0;
    int columns = 80;
    int rows = 24;
    int totalRows = 25;      // rows + the status line
    std::vector<Cell> status;  // the status line, lineLength cells
    std::vector<uint16_t> statusColours;
    // One mark per ring line: 0 only when the line holds no field start, so
    // that a search for the next field passes over it without reading it.
    std::vector<uint8_t> fieldLines;
    // One mark per ring line: 0 only when no cell of the line has extended
    // colours, so that text and blanks without them need not write the
    // line's colours.
    std::vector<uint8_t> colouredLines;
};

// Settings fields the buffer reads; filled by the caller from the Settings
// record.
struct ScreenConfig {
    int reviewLines = 819;
    int jumpScroll = 100;  // 0 off, 50 medium, 100 fast
    bool clearIntoReview = false;
    uint8_t backspaceKey = 8;  // 8 or 127
    TabStops tabStops = SettingsDefaultTabStops();
    ColourTable colourTable = kDefaultColourTable;
    uint16_t reverseColour = 0x70;
};

// Asked before every allocation of screen memory; false makes that
// allocation fail. Unset, the memory is simply allocated.
using MemoryProbe = std::function<bool(std::size_t bytes)>;

struct Rect {
    int top = 1, left = 1, bottom = 1, right = 1;  // 1-based, inclusive
};

struct SavedRect {
    Rect rect;
    std::vector<Cell> cells;
    std::vector<uint8_t> flags;
    std::vector<uint16_t> colours;
};

struct PageRecord {
    bool inUse = false;
    ScreenBuffer buffer;
    TerminalState state;
};

// Cursor, attribute index and visibility around a program message.
struct MessageState {
    int row = 1, col = 1;
    int attributeIndex = 0;
    uint16_t explicitColour = 0x0F;
    uint16_t renditions = 0, extendedColours = 0;
    bool cursorVisible = true;
};

// The whole screen subsystem: the current page's buffer and terminal state,
// the other pages, the overlay, the saved rectangles and the deferred
// window updates. InitScreenMemory makes it ready; no other operation may
// come before it.
struct Screen {
    ScreenBuffer buf;
    TerminalState term;
    ScreenConfig config;
    platform::DisplaySink* sink = nullptr;
    // The host's graphics screen is shown instead of the text (the window
    // keeps its image); any change of the text or of its cursor returns to
    // the text.
    bool graphicsShown = false;
    ByteDecoder decoder;      // code pages beyond the built-in ones
    // The composition of combining marks with the character before them;
    // null: a mark takes a cell of its own.
    charset::CharsetState* composition = nullptr;
    MemoryProbe memoryProbe;  // for tests: refuse allocations

    // Received bytes still waiting, set by the receive loop: the cursor is
    // not moved on the window while more than 40 wait, and jump scrolling
    // looks at it.
    int bytesWaiting = 0;
    int nesting = 0;           // screen updates in progress
    int pendingScrolls = 0;    // jump-scroll lines not yet shown
    // What changed while scrolls were pending: ring lines to redraw once the
    // window has scrolled, or everything.
    std::vector<int> staleLines;
    bool staleAll = false;
    bool cursorPending = false;

    bool overlay = false;
    ScreenBuffer overlaySavedBuffer;
    TerminalState overlaySavedState;

    std::vector<SavedRect> savedRects;

    // The alternate screen of full-screen programs. While it is shown,
    // `buf` is its buffer and `otherBuf` keeps the normal screen with its
    // review lines untouched; while it is not, `otherBuf` keeps what the
    // alternate screen last held (empty when it was never shown or no
    // longer fits the screen's size).
    bool alternateShown = false;
    ScreenBuffer otherBuf;

    std::array<PageRecord, kPageCount> pages;
    int currentPage = 0;
    bool pageSwitched = false;  // the status line shows "Page" from now on

    // Cells the field motions have looked at: a measure of their cost.
    uint64_t cellsSearched = 0;
};

// Marks a screen update in progress; the window's cursor is placed when the
// outermost one ends.
class ScreenUpdate {
public:
    explicit ScreenUpdate(Screen& s) : s_(s) { ++s_.nesting; }
    ~ScreenUpdate() {
        if (--s_.nesting <= 0) Finish();
    }
    ScreenUpdate(const ScreenUpdate&) = delete;
    ScreenUpdate& operator=(const ScreenUpdate&) = delete;

private:
    void Finish();
    Screen& s_;
};

// ---- memory and addressing -----------------------------------------------

// Allocates the screen memory: `requestedBytes` (0: review lines * 320),
// raised to 14256 and to what the screen needs; on failure retried at 4/5
// of the size while it stays above 16383. False when none could be had: the
// caller then reports kInsufficientMemoryText and exits with
// kInsufficientMemoryExitCode. The screen is blank, 80 columns by `rows`.
bool InitScreenMemory(Screen& s, std::size_t requestedBytes, int rows = 24);

// Ring index of screen row `row` (1-based); any integer is reduced.
int RingLineReduced(const ScreenBuffer& b, int row);
// Marks the line of screen row `row` as one that may hold a field start.
void MarkFieldLine(ScreenBuffer& b, int row);

inline int RingLine(const ScreenBuffer& b, int row) {
    if (b.topLine >= 0 && b.topLine < b.totalLines && row >= 1 && row <= b.totalLines) {
        const int line = b.topLine + row - 1;
        return line >= b.totalLines ? line - b.totalLines : line;
    }
    return RingLineReduced(b, row);
}
// The cells of a screen row (1..rows) or of the status line (totalRows);
// nullptr for any other row.
inline Cell* RowCells(Screen& s, int row) {
    auto& b = s.buf;
    if (row == b.totalRows) return b.status.data();
    if (row < 1 || row > b.rows) return nullptr;
    return b.cells.data() + std::size_t(RingLine(b, row)) * std::size_t(b.lineLength);
}
uint8_t* RowFlags(Screen& s, int row);
// The extended colours beside RowCells.
inline uint16_t* RowColours(Screen& s, int row) {
    auto& b = s.buf;
    if (row == b.totalRows) return b.statusColours.data();
    if (row < 1 || row > b.rows) return nullptr;
    return b.colours.data() + std::size_t(RingLine(b, row)) * std::size_t(b.lineLength);
}

// The cell at (row, col); a blank outside the screen.
Cell CellAt(const Screen& s, int row, int col);
uint16_t ColoursAt(const Screen& s, int row, int col);
uint8_t FlagsAt(const Screen& s, int row, int col);

// The colour-table entry for a combination index, or the explicit colour.
uint16_t CurrentAttribute(const Screen& s);
// The attribute erasures fill with on `row`.
uint16_t EraseAttribute(const Screen& s, int row);
// A blank cell and its extended colours.
struct BlankCell {
    Cell cell;
    uint16_t colours = 0;
};
// The blank erasures fill `row` with: that attribute and the current
// extended background.
BlankCell ExtendedEraseCell(const Screen& s, int row);
inline BlankCell EraseCell(const Screen& s, int row) {
    if (s.term.extendedColours == 0 && !s.term.eraseUsesCurrentAttribute && row != s.buf.totalRows)
        return {Cell{32, s.term.colourTable[0]}};
    return ExtendedEraseCell(s, row);
}

// The columns that scrolling, line and character editing and the wrap of
// written text keep to: the left and right margins while they are on, else
// the whole line.
inline int LeftEdge(const Screen& s) { return s.term.leftRightMargins ? s.term.leftMargin : 1; }
inline int RightEdge(const Screen& s) {
    return s.term.leftRightMargins && s.term.rightMargin < s.buf.lineLength ? s.term.rightMargin : s.buf.lineLength;
}
// The margins leave out part of every line.
inline bool MarginsCutLines(const Screen& s) { return LeftEdge(s) > 1 || RightEdge(s) < s.buf.lineLength; }
inline bool InsideSideMargins(const Screen& s, int col) { return col >= LeftEdge(s) && col <= RightEdge(s); }

// ---- window --------------------------------------------------------------

// Copies every row (and the status line) into the display image.
void Repaint(Screen& s);
// Shows pending scrolls and places the cursor now, whatever is waiting.
void UpdateCursor(Screen& s);

// ---- writing -------------------------------------------------------------

// Writes bytes at the cursor through a code page. Insert mode is the
// caller's: shift with InsertChars first.
void WriteRun(Screen& s, std::span<const uint8_t> bytes, int codePage);
// The same for UTF-16 text that is already decoded (line glyphs are mapped).
void WriteUnits(Screen& s, std::u16string_view text);
// The cells a unit takes when written: two for a wide character, none for a
// combining mark that joins the character before it, else one.
int CellsOf(const Screen& s, uint16_t unit);
// The same for printable ASCII (32-126), which is its own screen form.
void WriteAscii(Screen& s, std::span<const uint8_t> bytes);
// UTF-16 text with a fixed attribute; after the last column it goes on at
// column 1 of the same row. A wide character takes two cells, and goes
// whole to column 1 when only the last column is left.
void WriteWide(Screen& s, std::u16string_view text, uint16_t attribute);
// The local console writer for program messages.
void WriteChar(Screen& s, uint8_t b);
void WriteString(Screen& s, std::string_view text);

// ---- cursor --------------------------------------------------------------

// Absolute position on the screen rows, clipped to 1..rows and
// 1..line length.
void GotoRowCol(Screen& s, int row, int col);
// Moves to the status line at `col`.
void GotoStatusLine(Screen& s, int col);
void CarriageReturn(Screen& s);
void LineFeed(Screen& s);
void ReverseIndex(Screen& s);
// Next (count) / previous tab stop on the cursor row.
void TabForward(Screen& s, int count = 1);
void TabBackward(Screen& s, int count = 1);
// When the cursor is on a protected cell, move on (direction > 0) or back
// to the nearest unprotected one. False when the screen has none.
bool NextUnprotected(Screen& s, int direction);
// The first unprotected cell after the next field start (or the nearer tab
// stop); past the last row it goes on at row 1.
void FieldTab(Screen& s, bool useTabStops);

// ---- erasures ------------------------------------------------------------

void EraseToLineEnd(Screen& s);
void EraseFromLineStart(Screen& s);
void EraseLine(Screen& s);
// With clear-into-review and the cursor home, the screen first goes to the
// review buffer.
void EraseToScreenEnd(Screen& s);
void EraseFromScreenStart(Screen& s);
// Every row; the cursor stays.
void EraseScreen(Screen& s);
// Erase everything and home (clear-into-review as above).
void ClearScreen(Screen& s);
void EraseChars(Screen& s, int n);
// Protected-aware erasures: cells with either flag bit are kept. Kinds 0 to
// line end, 1 line start to cursor, 2 whole line, 3 to screen end, 4 screen
// start to cursor, 5 whole screen, 6 to line end stopping at the first
// protected cell. resetAttribute: erased cells take colour-table entry 0,
// else they keep their attribute.
void EraseUnprotected(Screen& s, int kind, bool resetAttribute, uint16_t fillChar = 32);

// The cells of r that no protection flag keeps become blanks (DECSERA).
void EraseUnprotectedRect(Screen& s, Rect r);

// ---- lines and characters ------------------------------------------------

void InsertLines(Screen& s, int n);
void DeleteLines(Screen& s, int n);
void InsertLinesProtected(Screen& s, int n);
void DeleteLinesProtected(Screen& s, int n);
// Cells fromCol..lastCol of `row` move right (left) by n inside that range;
// the cells that come free are blanks of the erase attribute.
void ShiftRight(Screen& s, int row, int fromCol, int lastCol, int n);
void ShiftLeft(Screen& s, int row, int fromCol, int lastCol, int n);
void InsertChars(Screen& s, int n);
// Insert mode's room for n characters about to be written: a pending wrap
// happens first, so that the characters and their room are on the next line.
void InsertForWriting(Screen& s, int n);
void DeleteChars(Screen& s, int n);
// Limited to the end of the current field.
void InsertCharsProtected(Screen& s, int n);
void DeleteCharsProtected(Screen& s, int n);
void ShiftScreenLeft(Screen& s, int n);
void ShiftScreenRight(Screen& s, int n);

// ---- scrolling -----------------------------------------------------------

// The whole screen up one line; the old top line becomes the newest review
// line.
void ScrollUp(Screen& s);
void ScrollRegionUp(Screen& s, int n);
void ScrollRegionDown(Screen& s, int n);
// The whole screen goes to the review buffer; the screen is blank.
void PushScreenToReview(Screen& s);

// ---- rectangles ----------------------------------------------------------

void FillRect(Screen& s, Rect r, Cell cell, uint8_t flags = 0);
// A stack of saved rectangles for local pop-ups. SaveRect is false when the
// stack is full; RestoreRect false when it is empty.
bool SaveRect(Screen& s, Rect r);
bool RestoreRect(Screen& s);

// Copies rectangle `src` of page `srcPage` to (dstRow, dstCol) of page
// `dstPage`, both clipped to their pages. A page never used reads as blank
// and takes no writes. False for page numbers outside 0-7.
bool CopyRect(Screen& s, int srcPage, Rect src, int dstPage, int dstRow, int dstCol);

// ---- size and pages ------------------------------------------------------

// The horizontal viewport: columns before col + 1 are not drawn. Clamped to
// what the line length leaves beyond the window's columns.
void SetFirstVisibleColumn(Screen& s, int col);

// Lays the ring out again with n cells per line (columns..255).
bool SetLineLength(Screen& s, int n);
// "COLSxROWS", "80" or "132". False (and nothing changed) for bad text.
// A cursor saved by the caller must be clipped to the new rows.
bool SetScreenSize(Screen& s, std::string_view text);

enum class PageResult { Ignored, Same, Restored, Created, NoMemory };
// Saves the current page and brings up page n (0-7; ignored while the
// overlay is up). The caller keeps its own per-page state (character sets,
// interpreter, terminal type) by currentPage. On Restored the
// caller reselects the page's terminal type without defaults; on Created it
// sets the type's state for a fresh page.
PageResult SelectPage(Screen& s, int n);

// ---- alternate screen ---------------------------------------------------

// Shows the alternate screen: it has exactly the rows of the screen and no
// review lines, so nothing scrolled off it is kept. It keeps what it held
// when last shown unless `clear` (nothing happens while it is shown). The cursor, margins and renditions are
// shared by both screens; the status line goes with whichever is shown.
// False (nothing changed) when no memory can be had for it.
bool ShowAlternateScreen(Screen& s, bool clear);
// Brings the normal screen back as it was, brought to the current size;
// `clearAlternate` blanks what the alternate screen held.
void ShowNormalScreen(Screen& s, bool clearAlternate);

// ---- embedded attributes -------------------------------------------------

// bits: combination 0-15, bit 4 invisible, bit 5 protected field.
// kind 0: the field start takes the cursor cell and the cursor moves past
// it; kind 1: the cursor stays on it.
void SetFieldAttribute(Screen& s, int bits, int kind);

// ---- local overlay -------------------------------------------------------

void EnterOverlay(Screen& s);
void LeaveOverlay(Screen& s);
MessageState SaveMessageState(const Screen& s);
void RestoreMessageState(Screen& s, const MessageState& m);

}  // namespace qw::engine
