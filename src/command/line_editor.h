#pragma once
// The one-line editor of the Command prompt: it edits on the status line,
// from the column after the prompt to the screen width.
#include <cstdint>
#include <string>

namespace qw::command {

// Key codes the editor knows.
namespace keys {
inline constexpr uint16_t kBackspace = 8, kReturn = 13, kEsc = 27, kCtrlP = 16;
inline constexpr uint16_t kF1 = 315, kF6 = 320, kF7 = 321;
inline constexpr uint16_t kHome = 327, kUp = 328, kPgUp = 329, kLeft = 331, kRight = 333;
inline constexpr uint16_t kEnd = 335, kDown = 336, kPgDn = 337, kIns = 338, kDel = 339;
}  // namespace keys

class LineEditor {
public:
    enum class Result { kEditing, kDone, kEscaped, kNestedPrompt, kMarkRegion, kShowIndex };

    LineEditor(int width, bool insertMode, bool allowEsc = true)
        : width_(width < 8 ? 8 : width), insert_(insertMode), allowEsc_(allowEsc) {}

    // One key from the prompt reader.
    Result Key(uint16_t code);
    // Inserts text at the cursor (the reply of a nested prompt, a region).
    void Insert(const std::string& text);

    // The line: characters as bytes, extended keys as 0x00 and their low byte.
    const std::string& Text() const { return text_; }
    size_t Cursor() const { return cursor_; }
    bool InsertMode() const { return insert_; }
    // The first character shown: the view shifts by 5 when the cursor comes
    // within 4 columns of the right edge.
    size_t ViewStart() const { return view_; }
    // The key code of the extended key captured in the line (for DEFINE).
    uint16_t CapturedKey() const { return captured_; }

private:
    void Put(const std::string& bytes);
    void FollowCursor();
    bool EraseBefore();
    size_t UnitBefore(size_t pos) const;
    size_t UnitLength(size_t pos) const;

    int width_;
    bool insert_;
    bool allowEsc_;
    bool literalNext_ = false;
    std::string text_;
    size_t cursor_ = 0;
    size_t view_ = 0;
    uint16_t captured_ = 0;
};

}  // namespace qw::command
