#include "command/line_editor.h"

namespace qw::command {

// An extended key is two bytes in the line (0x00 and its low byte); every
// other unit is one byte.
size_t LineEditor::UnitLength(size_t pos) const {
    return (pos < text_.size() && text_[pos] == '\0' && pos + 1 < text_.size()) ? 2 : 1;
}

size_t LineEditor::UnitBefore(size_t pos) const {
    size_t last = 0;
    for (size_t i = 0; i < pos; i += UnitLength(i)) last = i;
    return last;
}

void LineEditor::FollowCursor() {
    int room = width_;
    if (cursor_ < view_) view_ = cursor_;
    while (cursor_ >= view_ + size_t(room) - 4) view_ += 5;
}

void LineEditor::Put(const std::string& bytes) {
    if (insert_ || cursor_ >= text_.size()) {
        text_.insert(cursor_, bytes);
    } else {
        text_.replace(cursor_, UnitLength(cursor_), bytes);
    }
    cursor_ += bytes.size();
    FollowCursor();
}

void LineEditor::Insert(const std::string& text) {
    text_.insert(cursor_, text);
    cursor_ += text.size();
    FollowCursor();
}

bool LineEditor::EraseBefore() {
    if (cursor_ == 0) return false;
    size_t start = UnitBefore(cursor_);
    text_.erase(start, cursor_ - start);
    cursor_ = start;
    FollowCursor();
    return true;
}

LineEditor::Result LineEditor::Key(uint16_t code) {
    if (literalNext_) {
        literalNext_ = false;
        if (code < 256) Put(std::string(1, char(code)));
        else {
            captured_ = code;
            Put(std::string(1, '\0') + char(code - 256));
        }
        return Result::kEditing;
    }
    switch (code) {
        case keys::kReturn: return Result::kDone;
        case keys::kEsc:
            if (allowEsc_) return Result::kEscaped;
            break;
        case keys::kCtrlP: literalNext_ = true; return Result::kEditing;
        case keys::kBackspace: EraseBefore(); return Result::kEditing;
        case keys::kDel:
            if (cursor_ < text_.size()) text_.erase(cursor_, UnitLength(cursor_));
            return Result::kEditing;
        case keys::kLeft:
            cursor_ = UnitBefore(cursor_);
            FollowCursor();
            return Result::kEditing;
        case keys::kRight:
            if (cursor_ < text_.size()) cursor_ += UnitLength(cursor_);
            FollowCursor();
            return Result::kEditing;
        case keys::kHome: cursor_ = 0; FollowCursor(); return Result::kEditing;
        case keys::kEnd: cursor_ = text_.size(); FollowCursor(); return Result::kEditing;
        case keys::kF1: text_.erase(cursor_); return Result::kEditing;
        case keys::kIns: insert_ = !insert_; return Result::kEditing;
        case keys::kF6: return text_.empty() ? Result::kShowIndex : Result::kNestedPrompt;
        case keys::kF7: return Result::kMarkRegion;
        default: break;
    }
    if (code >= 32 && code < 256 && code != 127) {
        Put(std::string(1, char(code)));
    } else if (code >= 256) {
        captured_ = code;
        Put(std::string(1, '\0') + char(code - 256));
    }
    return Result::kEditing;
}

}  // namespace qw::command
