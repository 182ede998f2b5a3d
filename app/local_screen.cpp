#include "app/local_screen.h"

#include <algorithm>

#include "app/application.h"
#include "command/line_editor.h"
#include "engine/screen_buffer.h"
#include "text/utf8.h"

namespace qw::core {
namespace {

namespace keys = command::keys;

engine::Screen& ScreenOf(Application& app) { return app.Screen().Screen(); }

}  // namespace

LocalScreen::LocalScreen(Application& app, LocalKeyReader readKey) : app_(app), readKey_(std::move(readKey)) {
    engine::Screen& s = ScreenOf(app_);
    saved_ = engine::SaveRect(s, engine::Rect{1, 1, s.buf.rows, s.buf.columns});
    Clear();
}

LocalScreen::~LocalScreen() {
    engine::Screen& s = ScreenOf(app_);
    if (saved_) engine::RestoreRect(s);
    app_.Screen().StatusMessage("");
}

int LocalScreen::Rows() const { return ScreenOf(app_).buf.rows; }
int LocalScreen::Columns() const { return ScreenOf(app_).buf.columns; }

void LocalScreen::Clear() {
    engine::Screen& s = ScreenOf(app_);
    engine::FillRect(s, engine::Rect{1, 1, s.buf.rows, s.buf.columns}, engine::Cell{u' ', s.term.colourTable[0]});
}

void LocalScreen::Text(int row, int col, std::string_view utf8, int attribute) {
    engine::Screen& s = ScreenOf(app_);
    if (row < 1 || row > s.buf.rows || col < 1 || col > s.buf.columns) return;
    std::u16string text = text::Utf16(text::DecodeUtf8(utf8, true));
    if (text.size() > size_t(s.buf.columns - col + 1)) text.resize(size_t(s.buf.columns - col + 1));
    const uint16_t attr = s.term.colourTable[size_t(std::clamp(attribute, 0, 15))];
    for (size_t i = 0; i < text.size(); ++i)
        engine::FillRect(s, engine::Rect{row, col + int(i), row, col + int(i)}, engine::Cell{text[i], attr});
}

void LocalScreen::Line(int row, const keyboard::ListingLine& line) {
    int col = 1;
    for (const keyboard::ListingSegment& seg : line) {
        Text(row, col, seg.text, seg.highlighted ? 1 : 0);
        col += int(text::DecodeUtf8(seg.text, true).size());
    }
}

std::optional<std::string> LocalScreen::ReadLine(int row, std::string_view prompt) {
    command::LineEditor editor(std::max(8, Columns() - int(prompt.size())), true);
    for (;;) {
        Text(row, 1, std::string(size_t(Columns()), ' '));
        Text(row, 1, prompt, 1);
        Text(row, int(prompt.size()) + 1, editor.Text().substr(std::min(editor.ViewStart(), editor.Text().size())));
        std::optional<uint16_t> key = app_.PastedKey();
        if (!key) key = Key();
        if (!key) return std::nullopt;
        switch (editor.Key(*key)) {
            case command::LineEditor::Result::kDone: return editor.Text();
            case command::LineEditor::Result::kEscaped: return std::nullopt;
            default: break;
        }
    }
}

void ShowPages(LocalScreen& screen, const std::vector<keyboard::ListingLine>& lines, std::string_view stopKeys) {
    const int perPage = std::max(1, screen.Rows() - 1);
    for (size_t first = 0; first < lines.size() || first == 0; first += size_t(perPage)) {
        screen.Clear();
        for (int r = 0; r < perPage && first + size_t(r) < lines.size(); ++r) screen.Line(r + 1, lines[first + size_t(r)]);
        screen.Text(screen.Rows(), 1, "HIT ENTER TO CONTINUE", 1);
        std::optional<uint16_t> key = screen.Key();
        if (!key || *key == keys::kEsc) return;
        if (*key < 256 && stopKeys.find(char(std::toupper(*key))) != std::string_view::npos) return;
        if (first + size_t(perPage) >= lines.size()) return;
    }
}

std::optional<size_t> ChooseItem(LocalScreen& screen, std::string_view heading, const std::vector<std::string>& items) {
    if (items.empty()) return std::nullopt;
    const int perPage = std::max(1, screen.Rows() - 2);
    size_t at = 0;
    for (;;) {
        const size_t first = at / size_t(perPage) * size_t(perPage);
        screen.Clear();
        screen.Text(1, 1, heading, 1);
        for (int r = 0; r < perPage && first + size_t(r) < items.size(); ++r)
            screen.Text(r + 2, 1, items[first + size_t(r)], first + size_t(r) == at ? 4 : 0);
        std::optional<uint16_t> key = screen.Key();
        if (!key || *key == keys::kEsc) return std::nullopt;
        switch (*key) {
            case keys::kReturn: return at;
            case keys::kUp: at = at ? at - 1 : 0; break;
            case keys::kDown: at = std::min(at + 1, items.size() - 1); break;
            case keys::kPgUp: at = at > size_t(perPage) ? at - size_t(perPage) : 0; break;
            case keys::kPgDn: at = std::min(at + size_t(perPage), items.size() - 1); break;
            case keys::kHome: at = 0; break;
            case keys::kEnd: at = items.size() - 1; break;
            default: break;
        }
    }
}

}  // namespace qw::core
