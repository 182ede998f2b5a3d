#include "platform/console/console_dialogs.h"

#include <algorithm>

#include "text/case.h"
#include "text/utf8.h"

#define NCURSES_NOMACROS 1
#define _XOPEN_SOURCE_EXTENDED 1
#include <ncursesw/curses.h>

namespace qw::platform::console {

namespace {

bool IsEnter(const ConsoleInput& in) {
    return (!in.isKeyCode && (in.value == '\r' || in.value == '\n')) || (in.isKeyCode && in.value == KEY_ENTER);
}
bool IsEscape(const ConsoleInput& in) { return !in.isKeyCode && in.value == 27; }

// The text split into lines of at most `width` characters, at blanks where
// it can be.
std::vector<std::u32string> Wrap(std::string_view utf8, int width) {
    std::vector<std::u32string> lines;
    width = std::max(width, 1);
    std::u32string all = text::DecodeUtf8(utf8, false);
    size_t start = 0;
    while (start <= all.size()) {
        size_t nl = all.find(U'\n', start);
        std::u32string para = all.substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start);
        while (int(para.size()) > width) {
            size_t cut = para.rfind(U' ', size_t(width));
            if (cut == std::u32string::npos || cut == 0) cut = size_t(width);
            lines.push_back(para.substr(0, cut));
            para.erase(0, cut + (cut < para.size() && para[cut] == U' ' ? 1 : 0));
        }
        lines.push_back(para);
        if (nl == std::u32string::npos) break;
        start = nl + 1;
    }
    return lines;
}

std::string ToUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) text::AppendUtf8(out, c);
    return out;
}

// A framed box in the middle of the outer terminal, `inner` rows of text.
class Box {
public:
    Box(std::string_view caption, int wantWidth, int inner) {
        width_ = std::clamp(wantWidth + 4, std::min(COLS, 20), std::max(COLS, 1));
        height_ = std::clamp(inner + 2, 1, std::max(LINES, 1));
        win_ = newwin(height_, width_, std::max(0, (LINES - height_) / 2), std::max(0, (COLS - width_) / 2));
        if (!win_) return;
        keypad(win_, TRUE);
        werase(win_);
        box(win_, 0, 0);
        std::u32string title = text::DecodeUtf8(caption, false);
        if (!title.empty() && width_ > 6) {
            title = U" " + title.substr(0, size_t(width_ - 6)) + U" ";
            mvwaddstr(win_, 0, 2, ToUtf8(title).c_str());
        }
    }
    ~Box() {
        if (win_) delwin(win_);
    }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    int TextWidth() const { return std::max(1, width_ - 4); }
    int Rows() const { return height_ - 2; }
    // Row r (0-based inside the frame), from column `col` of the text area.
    void Put(int r, int col, const std::u32string& s, attr_t a = A_NORMAL) {
        if (!win_ || r < 0 || r >= Rows()) return;
        std::u32string cut = s.substr(0, size_t(std::max(0, TextWidth() - col)));
        wattrset(win_, a);
        mvwaddstr(win_, r + 1, 2 + col, ToUtf8(cut).c_str());
        wattrset(win_, A_NORMAL);
    }
    void ClearRow(int r) { Put(r, 0, std::u32string(size_t(TextWidth()), U' ')); }
    void Show(int cursorRow = -1, int cursorCol = 0) {
        if (!win_) return;
        curs_set(cursorRow >= 0 ? 1 : 0);
        if (cursorRow >= 0) wmove(win_, cursorRow + 1, 2 + std::min(cursorCol, TextWidth() - 1));
        wnoutrefresh(win_);
        doupdate();
    }

private:
    WINDOW* win_ = nullptr;
    int width_ = 0, height_ = 0;
};

int MaxLength(const std::vector<std::u32string>& lines) {
    int n = 0;
    for (auto& l : lines) n = std::max(n, int(l.size()));
    return n;
}

// The answers as one row of buttons; the chosen one in reverse.
void PutButtons(Box& b, int row, const std::vector<std::string>& answers, int selected) {
    int total = 0;
    for (auto& a : answers) total += int(text::DecodeUtf8(a, false).size()) + 6;
    int col = std::max(0, (b.TextWidth() - total) / 2);
    b.ClearRow(row);
    for (size_t i = 0; i < answers.size(); ++i) {
        std::u32string label = U"< " + text::DecodeUtf8(answers[i], false) + U" >";
        b.Put(row, col, label, int(i) == selected ? A_REVERSE : A_NORMAL);
        col += int(label.size()) + 2;
    }
}

}  // namespace

bool LineEntry::Edit(const ConsoleInput& in) {
    if (in.isKeyCode) {
        if (in.value != KEY_BACKSPACE && in.value != KEY_DC) return false;
        if (!text.empty()) text.pop_back();
        return true;
    }
    if (in.value == 8 || in.value == 127) {
        if (!text.empty()) text.pop_back();
        return true;
    }
    if (in.value == 21) {  // Ctrl-U
        Wipe();
        return true;
    }
    if (in.value < 0x20 || in.value == 0x7F || in.alt) return false;
    text.push_back(char32_t(in.value));
    return true;
}

std::string LineEntry::Utf8() const { return ToUtf8(text); }

void LineEntry::Wipe() {
    std::fill(text.begin(), text.end(), U'\0');
    text.clear();
}

int AnswerKey(const ConsoleInput& in, const std::vector<std::string>& answers, int& selected) {
    const int n = int(answers.size());
    if (IsEscape(in)) return -1;
    if (IsEnter(in)) return n ? selected : -1;
    if (n == 0) return -2;
    const bool back = in.isKeyCode ? in.value == KEY_LEFT || in.value == KEY_BTAB || in.value == KEY_UP : false;
    const bool forward = in.isKeyCode ? in.value == KEY_RIGHT || in.value == KEY_DOWN : in.value == '\t';
    if (back) selected = (selected + n - 1) % n;
    if (forward) selected = (selected + 1) % n;
    if (!in.isKeyCode && in.value > ' ' && in.value < 0x7F) {
        const char typed = text::AsciiUpper(char(in.value));
        for (int i = 0; i < n; ++i)
            if (!answers[size_t(i)].empty() && text::AsciiUpper(answers[size_t(i)][0]) == typed) return i;
    }
    return -2;
}

void BoxDialogs::Message(std::string_view caption, std::string_view text) { Ask(caption, text, {}); }

int BoxDialogs::Ask(std::string_view caption, std::string_view text, const std::vector<std::string>& answers) {
    const std::vector<std::string> shown = answers.empty() ? std::vector<std::string>{"OK"} : answers;
    int buttons = 0;
    for (auto& a : shown) buttons += int(text::DecodeUtf8(a, false).size()) + 6;
    // A long text gets a wider box (up to 60 columns) rather than many rows.
    int longest = 0;
    for (auto& l : Wrap(text, 1 << 20)) longest = std::max(longest, int(l.size()));
    const int want = std::min(COLS - 4, std::max({buttons, int(caption.size()) + 4, 30, std::min(longest, 60)}));
    std::vector<std::u32string> lines = Wrap(text, want);
    int selected = 0, result = -2;
    while (result == -2) {
        Box b(caption, std::max(want, MaxLength(lines)), int(lines.size()) + 2);
        for (size_t i = 0; i < lines.size(); ++i) b.Put(int(i), 0, lines[i]);
        PutButtons(b, b.Rows() - 1, shown, selected);
        b.Show();
        ConsoleInput in;
        const DialogHost::Wait w = host_.NextInput(in);
        if (w == DialogHost::Wait::kEnd) result = -1;
        else if (w == DialogHost::Wait::kInput) result = AnswerKey(in, shown, selected);
        else host_.RepaintScreen();
    }
    host_.RepaintScreen();
    // Without answers of its own the box had only OK: no answer was chosen.
    return answers.empty() ? -1 : result;
}

int BoxDialogs::ChooseFromList(std::string_view title, const std::vector<std::string>& items) {
    ListChoice choice;
    choice.caption = std::string(title);
    choice.items = items;
    return Choose(choice);
}

int BoxDialogs::Choose(const ListChoice& choice) {
    if (choice.items.empty()) return -1;
    std::vector<std::u32string> lines;
    for (auto& i : choice.items) lines.push_back(text::DecodeUtf8(i, false));
    int textWidth = 0;
    for (auto& t : choice.text) textWidth = std::max(textWidth, int(text::DecodeUtf8(t, false).size()));
    const int width = std::min(COLS - 4, std::max({MaxLength(lines), textWidth, 30}));
    // The text above the list (a blank row between them) says what to choose.
    std::vector<std::u32string> head;
    for (auto& t : choice.text)
        for (auto& l : Wrap(t, width)) head.push_back(l);
    const int headRows = head.empty() ? 0 : int(head.size()) + 1;
    int selected = std::clamp(choice.selected, 0, int(lines.size()) - 1), first = 0, result = -2;
    while (result == -2) {
        Box b(choice.caption, width, std::min(headRows + int(lines.size()), LINES - 2));
        // The list keeps at least one row when the text does not fit.
        const int shownHead = std::min(headRows, std::max(0, b.Rows() - 1));
        for (int r = 0; r < shownHead && r < int(head.size()); ++r) b.Put(r, 0, head[size_t(r)]);
        const int rows = std::max(1, b.Rows() - shownHead);
        first = std::clamp(first, std::max(0, selected - rows + 1), selected);
        for (int r = 0; r < rows && first + r < int(lines.size()); ++r) {
            std::u32string l = lines[size_t(first + r)];
            l.resize(size_t(b.TextWidth()), U' ');
            b.Put(shownHead + r, 0, l, first + r == selected ? A_REVERSE : A_NORMAL);
        }
        b.Show();
        ConsoleInput in;
        const DialogHost::Wait w = host_.NextInput(in);
        if (w == DialogHost::Wait::kEnd) {
            result = -1;
        } else if (w == DialogHost::Wait::kRedraw) {
            host_.RepaintScreen();
        } else if (IsEscape(in)) {
            result = -1;
        } else if (IsEnter(in)) {
            result = selected;
        } else if (in.isKeyCode) {
            const int last = int(lines.size()) - 1;
            if (in.value == KEY_UP) selected = std::max(0, selected - 1);
            else if (in.value == KEY_DOWN) selected = std::min(last, selected + 1);
            else if (in.value == KEY_PPAGE) selected = std::max(0, selected - rows);
            else if (in.value == KEY_NPAGE) selected = std::min(last, selected + rows);
            else if (in.value == KEY_HOME) selected = 0;
            else if (in.value == KEY_END) selected = last;
        }
    }
    host_.RepaintScreen();
    return result;
}

std::optional<std::string> BoxDialogs::AskSaveFileName(std::string_view caption, std::string_view fileType,
                                                           std::string_view pattern, std::string_view proposed) {
    const std::string prompt = std::string(fileType) + " (" + std::string(pattern) + "):";
    std::optional<std::string> name = AskLine(caption, prompt, proposed, false);
    if (name && name->empty()) return std::nullopt;
    return name;
}

std::optional<std::string> BoxDialogs::AskFolder(std::string_view caption, std::string_view proposed) {
    std::optional<std::string> name = AskLine(caption, "Folder:", proposed, false);
    if (name && name->empty()) return std::nullopt;
    return name;
}

std::optional<std::string> BoxDialogs::AskText(std::string_view caption, std::string_view prompt,
                                                   std::string_view proposed) {
    return AskLine(caption, prompt, proposed, false);
}

std::optional<std::string> BoxDialogs::AskSecret(std::string_view caption, std::string_view prompt) {
    return AskLine(caption, prompt, {}, true);
}

std::optional<std::string> BoxDialogs::AskLine(std::string_view caption, std::string_view prompt,
                                                   std::string_view proposed, bool secret) {
    const int want = std::min(COLS - 4, std::max({int(caption.size()) + 4, 44}));
    std::vector<std::u32string> lines = Wrap(prompt, want);
    LineEntry entry;
    entry.text = text::DecodeUtf8(proposed, false);
    std::optional<std::string> result;
    bool done = false;
    while (!done) {
        Box b(caption, want, int(lines.size()) + 4);
        for (size_t i = 0; i < lines.size(); ++i) b.Put(int(i), 0, lines[i]);
        const int fieldRow = int(lines.size()) + 1, width = b.TextWidth();
        // The field shows the end of a long text; a secret shows nothing.
        std::u32string shown = secret ? std::u32string() : entry.text;
        if (int(shown.size()) >= width) shown.erase(0, shown.size() - size_t(width - 1));
        std::u32string field = shown;
        field.resize(size_t(width), U'_');
        b.Put(fieldRow, 0, field, A_UNDERLINE);
        b.Put(fieldRow + 2, 0, U"Enter: OK   Esc: Cancel");
        b.Show(fieldRow, int(shown.size()));
        ConsoleInput in;
        const DialogHost::Wait w = host_.NextInput(in);
        if (w == DialogHost::Wait::kEnd) {
            done = true;
        } else if (w == DialogHost::Wait::kRedraw) {
            host_.RepaintScreen();
        } else if (IsEnter(in)) {
            result = entry.Utf8();
            done = true;
        } else if (IsEscape(in)) {
            done = true;
        } else {
            entry.Edit(in);
        }
    }
    entry.Wipe();
    host_.RepaintScreen();
    return result;
}

}  // namespace qw::platform::console
