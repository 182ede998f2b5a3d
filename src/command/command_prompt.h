#pragma once
// The Command prompt ("FUNCTION: " on the status line) and the Function
// screen (HELP SCREEN). Both read their keys one at a time from the prompt
// reader and run what the user typed through the interpreter.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command/interpreter.h"
#include "command/line_editor.h"
#include "settings/settings_record.h"

namespace qw::command {

inline constexpr const char* kFunctionPrompt = "FUNCTION: ";

// Where the prompt draws.
class PromptView {
public:
    virtual ~PromptView() = default;
    // The status line shows `prompt` and the visible part of the line with
    // the cursor at `cursorColumn` (1-based).
    virtual void ShowPromptLine(const std::string& prompt, const std::string& visible, int cursorColumn,
                                bool insertMode) = 0;
    virtual void EndPrompt() = 0;
    virtual int Columns() const = 0;
    virtual int Rows() const = 0;
    virtual int CursorRow() const = 0;
    virtual int CursorCol() const = 0;
    // Highlights a rectangle of the screen while a region is being marked
    // (empty rectangle: none).
    virtual void HighlightRegion(int x1, int x2, int y1, int y2) = 0;
};

// The region marker of F7: two corners moved by the arrows.
struct RegionMarker {
    int cornerCol[2], cornerRow[2];
    int active = 0;
    RegionMarker(int cols, int rows) : cornerCol{cols / 2, cols / 2}, cornerRow{rows / 2, rows / 2} {}
    // Returns true when the key ended the marking (Return or Esc).
    bool Key(uint16_t code, int cols, int rows, bool& accepted);
    std::string Text() const;  // "x1 x2 y1 y2"
};

class CommandPrompt {
public:
    CommandPrompt(Interpreter& interp, PromptView& view, bool insertMode);

    // Opens the prompt; a nested prompt (F6 while editing) runs its line at
    // once and puts the reply into the outer line.
    void Open();
    bool IsOpen() const { return !editors_.empty(); }
    // One key from the prompt reader. Returns true while the prompt stays open.
    bool Key(uint16_t code);
    // The help topic "INDEX" (F6 on an empty line).
    std::function<void()> showIndex;

private:
    void Draw();
    void Finish(bool escaped);

    Interpreter& interp_;
    PromptView& view_;
    bool insertMode_;
    std::vector<LineEditor> editors_;  // the outermost first
    std::unique_ptr<RegionMarker> marker_;
};

// The 24 lines of the Function screen for the settings in force, with the
// spans (row, first column, length) shown highlighted.
struct FunctionScreenText {
    std::vector<std::string> lines;
    struct Span { int row, col, length; };
    std::vector<Span> highlighted;
};
struct FunctionScreenFacts {
    std::string inputFile, outputFile;
    size_t receivedBytes = 0;
    std::string versionText;  // "Version 12.6za"
};
FunctionScreenText BuildFunctionScreen(const settings::Record& rec, int columns, const FunctionScreenFacts& facts);
// Whether the Function screen closes after a successful command of this action.
bool FunctionScreenClosesAfter(Action action);

}  // namespace qw::command
