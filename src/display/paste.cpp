#include "display/paste.h"

#include "text/composition.h"

namespace qw::display {
namespace {

void Erase(std::u16string& text, std::u16string_view what) {
    for (size_t at; (at = text.find(what)) != std::u16string::npos;) text.erase(at, what.size());
}

}  // namespace

void PasteBuffer::Start(std::u16string text, bool oneLine, bool bracketed) {
    if (bracketed) {
        Erase(text, u"\x1b[200~");
        Erase(text, u"\x1b[201~");
    }
    text_ = std::move(text);
    pos_ = 0;
    oneLine_ = oneLine;
    started_ = false;
    active_ = true;
    EndIfDone();
}

void PasteBuffer::Cancel() {
    text_.clear();
    pos_ = 0;
    active_ = false;
}

void PasteBuffer::EndIfDone() {
    if (pos_ >= text_.size()) Cancel();
}

std::optional<PasteBuffer::Line> PasteBuffer::NextLine(const std::function<std::string(std::u16string_view)>& encode) {
    if (!active_) return std::nullopt;
    Line line;
    line.first = !started_;
    started_ = true;
    bool endedByLf = false;
    while (pos_ < text_.size()) {
        const char16_t ch = text_[pos_];
        if (ch == u'\n') {
            ++pos_;
            endedByLf = true;
            break;
        }
        size_t used = 1;
        std::u16string unit(1, ch);
        if (ch >= 0xD800 && ch <= 0xDBFF && pos_ + 1 < text_.size() && text_[pos_ + 1] >= 0xDC00 &&
            text_[pos_ + 1] <= 0xDFFF) {
            unit += text_[pos_ + 1];  // a surrogate pair is one character
            used = 2;
        }
        while (unit.size() == 1 && pos_ + used < text_.size()) {
            const auto composed = text::ComposePair(unit[0], text_[pos_ + used]);
            if (!composed) break;
            unit[0] = *composed;
            ++used;
        }
        const std::string bytes = encode(unit);
        if (!line.bytes.empty() && line.bytes.size() + bytes.size() > kPasteLineBytes) break;
        line.bytes += bytes;
        pos_ += used;
    }
    // Only the CR before the LF (or at the very end) is a line end; a line
    // cut for length ends in no line end.
    if ((endedByLf || pos_ >= text_.size()) && !line.bytes.empty() && line.bytes.back() == '\r') {
        line.bytes.pop_back();
        line.cr = true;
    }
    if (oneLine_) Cancel();
    EndIfDone();
    line.last = !active_;
    return line;
}

std::optional<char16_t> PasteBuffer::NextCharacter() {
    if (!active_) return std::nullopt;
    const char16_t ch = text_[pos_++];
    if (ch == u'\r' && pos_ < text_.size() && text_[pos_] == u'\n') ++pos_;
    if (ch == u'\r' && oneLine_) Cancel();  // the first line was the whole paste
    EndIfDone();
    return ch;
}

}  // namespace qw::display
