#include "app/screen_words.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/application.h"
#include "app/local_screen.h"
#include "app/program_commands.h"
#include "charset/text_conversion.h"
#include "command/text.h"
#include "display/colours.h"
#include "display/display_settings.h"
#include "keyboard/key_dispatch.h"
#include "keyboard/key_editor.h"
#include "keyboard/type_ahead_ring.h"
#include "platform/files.h"
#include "settings/settings_file.h"
#include "text/case.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace qw::core {
namespace {

using command::Interpreter;
using command::Invocation;

// KEYS: the terminal type's keys and the key definitions, page by page.
void DoKeys(Application& app, Invocation& inv) {
    if (!inv.args.AtEnd()) return inv.Invalid();
    LocalScreen screen(app, [&app] { return app.NextKey(); });
    ShowPages(screen, keyboard::ListKeys(app.CurrentTerminalKeys(), app.Keyboard().map, app.Keyboard().layout));
}

// Text for a local screen: control characters as a blank and two
// hexadecimal digits, highlighted.
keyboard::ListingLine ViewerLine(std::u16string_view line) {
    keyboard::ListingLine out;
    std::u16string plain;
    auto flush = [&] {
        if (!plain.empty()) out.push_back({text::Utf16ToUtf8(plain), false});
        plain.clear();
    };
    for (char16_t c : line) {
        if (c < 0x20 || c == 0x7F) {
            flush();
            std::string hex = " ";
            text::AppendHexByte(hex, uint8_t(c));
            out.push_back({hex, true});
        } else {
            plain += c;
        }
    }
    flush();
    return out;
}

// TYPE [/I, /U or /O] file: a text file page by page; "X" stops.
void DoType(Application& app, Interpreter& interp, Invocation& inv) {
    constexpr std::size_t kMaxTyped = 16u << 20;
    std::string name = interp.Substitute(inv, inv.args.RestOfLine());
    char mode = 'O';
    if (name.size() > 2 && name[0] == '/' && name[2] == ' ') {
        mode = text::AsciiUpper(name[1]);
        if (mode != 'I' && mode != 'U' && mode != 'O') return inv.Invalid();
        name = command::Trim(name.substr(2));
    }
    if (name.empty()) return inv.Invalid();
    const std::optional<std::string> file = interp.FileToSend(inv, name);
    if (!file) return interp.Failed(inv);
    auto bytes = platform::ReadFile(*file, kMaxTyped);
    if (!bytes) {
        interp.User().Message("FILE NOT FOUND: " + name);
        return interp.Failed(inv);
    }
    const std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    std::u16string text;
    if (mode == 'U') text = text::Utf16(text::DecodeUtf8(raw, true));
    else if (mode == 'O') text = charset::OemToWide(raw);
    else for (unsigned char c : raw) text += char16_t(c);
    std::vector<keyboard::ListingLine> lines;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        if (end < text.size() || !line.empty()) lines.push_back(ViewerLine(line));
        start = end + 1;
    }
    LocalScreen screen(app, [&app] { return app.NextKey(); });
    ShowPages(screen, lines, "X");
}

// DIR [path] and DIR/S: the entries of a folder (folders marked with a
// final "/"); a picked folder is listed in turn; DIR/S replies the picked file.
void DoDir(Application& app, Interpreter& interp, Invocation& inv, bool reply) {
    std::string path = platform::NormalizeSeparators(interp.Substitute(inv, inv.args.RestOfLine()));
    std::string pattern = "*";
    if (!path.empty() && !platform::DirectoryExists(path)) {
        const size_t slash = path.rfind('/');
        pattern = path.substr(slash == std::string::npos ? 0 : slash + 1);
        path = slash == std::string::npos ? std::string() : (slash == 0 ? std::string("/") : path.substr(0, slash));
    }
    if (pattern == "*.*") pattern = "*";
    std::string folder = path.empty() ? "." : path;
    if (interp.HostLimited(inv)) {
        // The host sees only the download folder's names.
        auto real = platform::RealPath(platform::JoinPath(interp.State().downloadDir, folder));
        auto top = platform::RealPath(interp.State().downloadDir);
        if (!real || !top || !platform::IsWithin(*real, *top)) return interp.Failed(inv);
        folder = *real;
    }
    LocalScreen screen(app, [&app] { return app.NextKey(); });
    for (;;) {
        std::vector<std::string> items;
        std::vector<bool> folders;
        for (const platform::DirectoryEntry& e : platform::ListDirectory(folder)) {
            if (!e.isDirectory && !command::NameMatches(pattern, e.name)) continue;
            items.push_back(e.isDirectory ? e.name + "/" : e.name);
            folders.push_back(e.isDirectory);
        }
        if (folder != "/") {
            items.insert(items.begin(), "../");
            folders.insert(folders.begin(), true);
        }
        const std::optional<size_t> pick = ChooseItem(screen, "DIRECTORY OF " + platform::MakeAbsolute(folder), items);
        if (!pick) {
            if (reply) interp.SetLineReply("");
            return;
        }
        const std::string chosen = items[*pick];
        const std::string picked = platform::JoinPath(folder, folders[*pick] ? chosen.substr(0, chosen.size() - 1) : chosen);
        if (!folders[*pick]) {
            if (reply) interp.SetLineReply(picked);
            return;
        }
        auto next = platform::RealPath(picked);
        if (!next) return interp.Failed(inv);
        if (interp.HostLimited(inv)) {
            auto top = platform::RealPath(interp.State().downloadDir);
            if (!top || !platform::IsWithin(*next, *top)) continue;
        }
        folder = *next;
    }
}

// The help text file: topics start with a line "~NAME".
std::vector<std::pair<std::string, std::vector<std::string>>> HelpTopics(const Application& app) {
    std::vector<std::pair<std::string, std::vector<std::string>>> topics;
    for (const std::string& dir : {app.Dirs().programDir, app.Dirs().shareDir}) {
        auto bytes = platform::FindFile(platform::JoinPath(dir, kHelpFile));
        if (!bytes) continue;
        auto data = platform::ReadFile(*bytes, 4u << 20);
        if (!data) continue;
        const std::string text(data->begin(), data->end());
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] == '~') {
                std::string name = line.substr(1, 20);
                while (!name.empty() && name.back() == ' ') name.pop_back();
                topics.push_back({text::AsciiUpper(name), {}});
            } else if (!topics.empty()) {
                topics.back().second.push_back(line);
            }
            start = end + 1;
        }
        break;
    }
    return topics;
}

// HELP [word]: the Function screen, or the word's help topic; a word without
// a topic shows the index, from which a word can be chosen.
void DoHelp(Application& app, Interpreter& interp, Invocation& inv) {
    std::string word = text::AsciiUpper(command::Trim(inv.args.RestOfLine()));
    if (word.empty()) return app.RunFunctionScreen();
    const auto topics = HelpTopics(app);
    if (topics.empty()) {
        interp.User().Message(std::string("Help file not found: ") + kHelpFile);
        return interp.Failed(inv);
    }
    auto find = [&](const std::string& name) {
        return std::find_if(topics.begin(), topics.end(), [&](const auto& t) { return t.first == name; });
    };
    LocalScreen screen(app, [&app] { return app.NextKey(); });
    for (;;) {
        if (word == "PRINTER-SETU") word = "PRINTER-SETUP";  // topic names keep 20 characters, words 12 on the index
        auto topic = find(word);
        if (topic != topics.end() && word != "INDEX") {
            std::vector<keyboard::ListingLine> lines;
            for (const std::string& l : topic->second) lines.push_back({{l, false}});
            return ShowPages(screen, lines);
        }
        auto index = find("INDEX");
        if (index == topics.end()) return interp.Failed(inv);
        std::vector<std::string> words;
        for (const std::string& l : index->second) {
            command::ArgReader r(l);
            while (!r.AtEnd()) words.push_back(r.NextWord());
        }
        const std::optional<size_t> pick = ChooseItem(screen, "HELP INDEX: choose a word, Esc leaves", words);
        if (!pick) return;
        word = text::AsciiUpper(words[*pick]);
    }
}

// A region given by the line (cursor-relative with dots), as a rectangle
// of the screen; nullopt when it is empty, turned around or off the screen.
std::optional<engine::Rect> ScreenRect(Application& app, Invocation& inv) {
    auto r = inv.args.ReadRegion(app.Screen().CursorRow(), app.Screen().CursorCol());
    const engine::Screen& s = app.Screen().Screen();
    if (!r) return std::nullopt;
    if (r->whole) return engine::Rect{1, 1, s.buf.rows, s.buf.columns};
    if (r->x1 < 1 || r->y1 < 1 || r->x2 < r->x1 || r->y2 < r->y1 || r->x2 > s.buf.columns || r->y2 > s.buf.rows)
        return std::nullopt;
    return engine::Rect{r->y1, r->x1, r->y2, r->x2};
}

// A frame of line glyphs round the rectangle (its outermost cells).
void DrawFrame(engine::Screen& s, const engine::Rect& r, bool doubled) {
    // Line glyphs live in the cells as U+E600 and the low byte of U+25xx.
    auto glyph = [](char16_t box) { return char16_t(0xE600 + (box - 0x2500)); };
    const char16_t h = glyph(doubled ? 0x2550 : 0x2500), v = glyph(doubled ? 0x2551 : 0x2502);
    const uint16_t attr = engine::CurrentAttribute(s);
    auto put = [&](int row, int col, char16_t c) { engine::FillRect(s, {row, col, row, col}, engine::Cell{c, attr}); };
    engine::FillRect(s, {r.top, r.left, r.top, r.right}, engine::Cell{h, attr});
    engine::FillRect(s, {r.bottom, r.left, r.bottom, r.right}, engine::Cell{h, attr});
    engine::FillRect(s, {r.top, r.left, r.bottom, r.left}, engine::Cell{v, attr});
    engine::FillRect(s, {r.top, r.right, r.bottom, r.right}, engine::Cell{v, attr});
    put(r.top, r.left, glyph(doubled ? 0x2554 : 0x250C));
    put(r.top, r.right, glyph(doubled ? 0x2557 : 0x2510));
    put(r.bottom, r.left, glyph(doubled ? 0x255A : 0x2514));
    put(r.bottom, r.right, glyph(doubled ? 0x255D : 0x2518));
}

// WINDOW ZOOM, RESTORE or MINIMIZE; or a region with FILL, BOX/SINGLE or
// DOUBLE: a local window whose area WINDOWCLOSE gives back.
void DoWindow(Application& app, Interpreter& interp, Invocation& inv) {
    command::ArgReader probe = inv.args;
    const std::string first = probe.NextWord();
    using State = WindowPort::WindowState;
    const std::pair<std::string_view, State> kStates[] = {
        {"ZOOM", State::kMaximized}, {"RESTORE", State::kNormal}, {"MINIMIZE", State::kMinimized}};
    for (const auto& [word, state] : kStates) {
        if (first != word) continue;
        if (!probe.AtEnd()) return inv.Invalid();
        if (!app.Window().SetWindowState(state)) interp.Failed(inv);
        return;
    }
    if (inv.args.AtEnd()) return inv.Invalid();
    const std::optional<engine::Rect> r = ScreenRect(app, inv);
    if (!r) return inv.Invalid();
    bool fill = false, frame = false, doubled = false;
    for (int i = 0; i < 2 && !inv.args.AtEnd(); ++i) {
        const std::string w = inv.args.NextWord();
        if (w == "FILL") fill = true;
        else if (w == "BOX" || w == "SINGLE") frame = true;
        else if (w == "DOUBLE") frame = doubled = true;
        else return inv.Invalid();
    }
    if (!inv.args.AtEnd()) return inv.Invalid();
    engine::Screen& s = app.Screen().Screen();
    if (!engine::SaveRect(s, *r)) return interp.User().Message(keyboard::kInsufficientMemory);
    if (fill) engine::FillRect(s, *r, engine::Cell{u' ', engine::CurrentAttribute(s)});
    if (frame) DrawFrame(s, *r, doubled);
}

// FILL region char and BOX region SINGLE|DOUBLE: drawn on the screen itself.
void DoFill(Application& app, Invocation& inv) {
    const std::optional<engine::Rect> r = ScreenRect(app, inv);
    const std::u32string c = text::DecodeUtf8(inv.args.RestOfLine(), true);
    if (!r || c.size() != 1 || c[0] > 0xFFFF) return inv.Invalid();
    engine::Screen& s = app.Screen().Screen();
    engine::FillRect(s, *r, engine::Cell{char16_t(c[0]), engine::CurrentAttribute(s)});
}
void DoBox(Application& app, Invocation& inv) {
    const std::optional<engine::Rect> r = ScreenRect(app, inv);
    const std::string kind = inv.args.NextWord();
    if (!r || (kind != "SINGLE" && kind != "DOUBLE" && !kind.empty()) || !inv.args.AtEnd()) return inv.Invalid();
    DrawFrame(app.Screen().Screen(), *r, kind == "DOUBLE");
}

// MENUBAR x1 x2 y1 y2 a b d w n: a choice among items the screen shows.
// Item column k spans x1 + k(a - x1) to x2 + k(b - x2) on rows y1 to y2;
// the reply is the chosen item's text from offset d for w characters (0:
// to its end), without leading blanks; Esc and a printable key reply an
// empty line (the key goes on to the type-ahead ring).
void DoMenuBar(Application& app, Interpreter& interp, Invocation& inv) {
    long v[9] = {};
    int given = 0;
    for (; given < 9 && !inv.args.AtEnd(); ++given) {
        auto n = inv.args.Number();
        if (!n || *n < 0) return inv.Invalid();
        v[given] = *n;
    }
    if (given < 4 || !inv.args.AtEnd()) return inv.Invalid();
    const int x1 = int(v[0]), x2 = int(v[1]), y1 = int(v[2]), y2 = int(v[3]);
    const int a = int(v[4]), b = int(v[5]), d = int(v[6]), w = int(v[7]);
    int columns = int(v[8]);
    if (a == 0) columns = 1;
    else if (columns < 1) columns = 2;
    engine::Screen& s = app.Screen().Screen();
    const int stepStart = a ? a - x1 : 0, stepEnd = a ? b - x2 : 0;
    auto startOf = [&](int k) { return x1 + k * stepStart; };
    auto endOf = [&](int k) { return x2 + k * stepEnd; };
    if (x1 < 1 || y1 < 1 || x2 < x1 || y2 < y1 || y2 > s.buf.rows || endOf(columns - 1) > s.buf.columns ||
        endOf(columns - 1) < startOf(columns - 1) || (a && b < a))
        return inv.Invalid();
    auto itemText = [&](int k, int row) {
        return text::Utf16ToUtf8(RegionText(s, command::Region{startOf(k), endOf(k), row, row}));
    };
    auto blank = [&](int k, int row) { return command::Trim(itemText(k, row)).empty(); };
    const engine::Rect area{y1, x1, y2, endOf(columns - 1)};
    if (!engine::SaveRect(s, area)) return interp.User().Message(keyboard::kInsufficientMemory);
    const engine::MessageState cursor = engine::SaveMessageState(s);
    app.Screen().StatusMessage("MENU: select item and hit <RETURN>, or <ESC> to exit");
    int k = 0, row = y1;
    // The current item in the reverse attribute; the rest as the screen had it.
    auto show = [&](bool on) {
        for (int col = startOf(k); col <= endOf(k); ++col) {
            engine::Cell c = engine::CellAt(s, row, col);
            if (on) c.attr = s.term.colourTable[4];
            engine::FillRect(s, {row, col, row, col}, c);
        }
    };
    auto repaint = [&] {
        engine::RestoreRect(s);
        engine::SaveRect(s, area);
        show(true);
    };
    // Moves one item in `dir` through the columns, skipping blank items.
    auto step = [&](int dir) {
        for (int tries = 0; tries < columns * (y2 - y1 + 1); ++tries) {
            row += dir;
            if (row > y2) { row = y1; k = (k + 1) % columns; }
            if (row < y1) { row = y2; k = (k + columns - 1) % columns; }
            if (!blank(k, row)) return;
        }
    };
    if (blank(k, row)) step(1);
    std::optional<std::string> reply;
    std::optional<uint16_t> typed;
    repaint();
    while (!reply) {
        const std::optional<uint16_t> key = app.NextKey();
        if (!key || *key == keyboard::key::kEsc) reply = "";
        else if (*key == keyboard::key::kReturn) {
            std::string t = itemText(k, row);
            t = size_t(d) < t.size() ? t.substr(size_t(d), w ? size_t(w) : std::string::npos) : std::string();
            reply = t.substr(std::min(t.size(), t.find_first_not_of(' ')));
        } else if (*key == keyboard::key::kUp) step(-1);
        else if (*key == keyboard::key::kDown) step(1);
        else if (*key == keyboard::key::kLeft || *key == keyboard::key::kBackTab) k = (k + columns - 1) % columns;
        else if (*key == keyboard::key::kRight || *key == keyboard::key::kTab) k = (k + 1) % columns;
        else if (*key == keyboard::key::kHome) k = 0, row = y1;
        else if (*key == keyboard::key::kPgUp) row = y1;
        else if (*key == keyboard::key::kEnd) k = columns - 1, row = y2;
        else if (*key == keyboard::key::kPgDn) row = y2;
        else if (*key >= 0x20 && *key < 0x100) {
            typed = *key;
            reply = "";
        }
        if (!reply) repaint();
    }
    engine::RestoreRect(s);
    engine::RestoreMessageState(s, cursor);
    app.Screen().StatusMessage("");
    if (typed) keyboard::RingPut(app.Keyboard().ring, *typed);
    interp.SetLineReply(*reply);
}

// The screen's colour table into the record, the window following it.
void KeepColours(Application& app) {
    engine::Screen& s = app.Screen().Screen();
    settings::StoreColourTable(app.Settings().record, s.term.colourTable, std::nullopt);
    settings::Set(app.Settings().record, settings::kDisplayMode, app.Screen().Engine().displayMode);
    app.Spine().onStep();
}

// The colour selection screen (COLOR): every attribute in its own colours,
// the colour table with its combinations; a hexadecimal digit and three
// more set an entry; R and M load the colour and monochrome defaults, P the
// next display mode; Return or Esc leaves.
void DoColor(Application& app, Invocation& inv) {
    if (!inv.args.AtEnd()) return inv.Invalid();
    engine::Interpreter& e = app.Screen().Engine();
    engine::Screen& s = app.Screen().Screen();
    LocalScreen screen(app, [&app] { return app.NextKey(); });
    auto hexDigit = [](uint16_t key) { return key < 256 ? text::HexDigitValue(uint8_t(key)) : -1; };
    auto loadDefaults = [&](const display::ColourTable& mode5) {
        std::copy(mode5.begin(), mode5.end(), s.term.colourTable.begin());
        const int mode = e.displayMode;
        e.displayMode = 5;
        engine::ConvertColourTable(e, 5, mode);
    };
    for (;;) {
        screen.Clear();
        screen.Text(1, 1, "COLOR SELECTION SCREEN");
        screen.Text(1, 34, "Available Color Combinations");
        screen.Text(3, 1, "Color Translation Table");
        engine::Screen& live = app.Screen().Screen();
        for (int a = 0; a < 256; ++a) {
            std::string hex;
            text::AppendHexByte(hex, uint8_t(a));
            const int row = 2 + a / 16, col = 34 + 3 * (a % 16);
            if (col + 1 <= live.buf.columns && row <= live.buf.rows)
                for (int i = 0; i < 2; ++i)
                    engine::FillRect(live, {row, col + i, row, col + i}, engine::Cell{char16_t(hex[size_t(i)]), uint16_t(a)});
        }
        for (int entry = 0; entry < 16; ++entry) {
            std::string value;
            text::AppendHexByte(value, uint8_t(s.term.colourTable[size_t(entry)] >> 8));
            text::AppendHexByte(value, uint8_t(s.term.colourTable[size_t(entry)]));
            std::string what = entry == 0 ? " normal" : "";
            if (entry & 1) what += " bold";
            if (entry & 2) what += " blink";
            if (entry & 4) what += " reverse";
            if (entry & 8) what += " underlined";
            screen.Text(4 + entry, 1, std::string(1, text::kHexDigits[entry]), entry);
            screen.Text(4 + entry, 2, " " + value + what);
        }
        screen.Text(22, 1, "Enter the line to change (0-9, A-F)        Enter new code  ");
        screen.Text(23, 4, "R = color defaults, M = monochrome defaults, ENTER = exit");
        screen.Text(24, 7, "P = change palettes");
        screen.Text(24, 50, std::string(display::DisplayModeName(display::DisplayMode(std::min<int>(e.displayMode, 5)))));
        std::optional<uint16_t> key = screen.Key();
        while (key && *key >= 256) key = screen.Key();  // extended keys are skipped
        if (!key || *key == keyboard::key::kReturn || *key == keyboard::key::kEsc) break;
        const char c = char(std::toupper(*key));
        if (c == 'R') {
            loadDefaults(display::ColourDefaultsMode5());
        } else if (c == 'M') {
            loadDefaults(display::MonochromeDefaultsMode5());
        } else if (c == 'P') {
            engine::ConvertColourTable(e, e.displayMode, (e.displayMode + 1) % 6);
        } else if (const int entry = hexDigit(*key); entry >= 0) {
            int value = 0, digits = 0;
            for (; digits < 3; ++digits) {
                std::optional<uint16_t> d = screen.Key();
                if (!d || hexDigit(*d) < 0) break;
                value = value * 16 + hexDigit(*d);
                std::string shown;
                text::AppendHexByte(shown, uint8_t(value));
                screen.Text(22, 60, shown);
            }
            if (digits == 3) s.term.colourTable[size_t(entry)] = uint16_t(value);
        } else {
            app.Screen().Bell();
        }
    }
    KeepColours(app);
}

// PALETTE BG, BLBRIGHT, BLDIM, ULBRIGHT, ULDIM or FULL: the display mode;
// the colour table follows it.
void DoPalette(Application& app, Invocation& inv) {
    const std::string word = inv.args.NextWord();
    const std::optional<display::DisplayMode> mode = display::DisplayModeFromName(word);
    if (!mode || !inv.args.AtEnd()) return inv.Invalid();
    engine::Interpreter& e = app.Screen().Engine();
    engine::ConvertColourTable(e, e.displayMode, int(*mode));
    KeepColours(app);
}

// SETCOLOR NORMAL (or nothing): the type's own attributes; "1FH" or a
// decimal number: that colour for what the host writes next.
void DoSetColor(Application& app, Invocation& inv) {
    const std::string word = inv.args.NextWord();
    if (!inv.args.AtEnd()) return inv.Invalid();
    engine::TerminalState& t = app.Screen().Screen().term;
    if (word.empty() || word == "NORMAL") {
        t.attributeIndex = 0;
        return;
    }
    std::optional<long> value;
    if (word.size() == 3 && word[2] == 'H' && text::HexDigitValue(word[0]) >= 0 && text::HexDigitValue(word[1]) >= 0)
        value = text::HexDigitValue(word[0]) * 16 + text::HexDigitValue(word[1]);
    else if (auto n = command::ParseNumber(word); n && *n >= 0 && *n <= 0x3FF && word[0] != '$')
        value = *n;
    if (!value) return inv.Invalid();
    t.explicitColour = uint16_t(*value);
    t.attributeIndex = engine::kExplicitColour;
}

// Four coordinates of the picture words, read loosely; nullopt when fewer.
std::optional<std::array<long, 4>> FourNumbers(command::ArgReader& args) {
    std::array<long, 4> v{};
    for (long& n : v) {
        auto x = args.LooseNumber();
        if (!x) return std::nullopt;
        n = *x;
    }
    return v;
}

void StorePair(settings::Record& rec, settings::LongsField field, const std::array<long, 4>& v) {
    auto pack = [](long a, long b) { return uint32_t(uint16_t(int16_t(a))) | uint32_t(uint16_t(int16_t(b))) << 16; };
    settings::Set(rec, field, 0, pack(v[0], v[1]));
    settings::Set(rec, field, 1, pack(v[2], v[3]));
}

// An optional CELL or WATERMARK: the picture mode (0 when absent).
std::optional<uint8_t> PictureMode(command::ArgReader& args) {
    command::ArgReader probe = args;
    const std::string w = text::AsciiUpper(probe.NextWord());
    if (w != "CELL" && w != "WATERMARK") return std::nullopt;
    args = probe;
    return uint8_t(w == "CELL" ? 1 : 2);
}

constexpr std::initializer_list<std::pair<uint16_t, uint16_t>> kPictureFields = {
    {settings::kPictureFile.offset, 1 + settings::kPictureFile.capacity},
    {settings::kPictureMode.offset, 1},
    {settings::kPicturePosition.offset, 8},
    {settings::kPictureViewport.offset, 8},
    {settings::kPictureBrightness.offset, 2},
    {settings::kPictureContrast.offset, 2}};

// BMP-ADJUST's two values: 0 or missing keeps the current one.
bool AdjustPicture(settings::Record& rec, command::ArgReader& args) {
    for (settings::SWordField f : {settings::kPictureBrightness, settings::kPictureContrast}) {
        if (args.AtEnd()) break;
        auto n = args.LooseNumber();
        if (!n || *n < 0 || *n > 32767) return false;
        if (*n) settings::Set(rec, f, int16_t(*n));
    }
    return args.AtEnd();
}

// BMP file [CELL|WATERMARK] x y w h [x y w h b c]: the background picture.
void DoBmp(Application& app, Interpreter& interp, Invocation& inv) {
    command::ArgReader args(interp.Substitute(inv, inv.args.RestOfLine()));
    const std::string file = args.NextWord();
    if (file.empty()) return inv.Invalid();
    settings::Record changed = app.Settings().record;
    const uint8_t mode = PictureMode(args).value_or(0);
    std::array<long, 4> place{}, view{};
    if (!args.AtEnd()) {
        auto p = FourNumbers(args);
        if (!p) return inv.Invalid();
        place = *p;
    }
    if (!args.AtEnd()) {
        auto v = FourNumbers(args);
        if (!v) return inv.Invalid();
        view = *v;
    }
    const std::optional<std::string> found = interp.FileToSend(inv, file);
    if (!found || !platform::FileExists(*found) || !settings::Set(changed, settings::kPictureFile, *found)) {
        interp.User().Message("FILE NOT FOUND: " + file);
        return interp.Failed(inv);
    }
    settings::Set(changed, settings::kPictureMode, mode);
    StorePair(changed, settings::kPicturePosition, place);
    StorePair(changed, settings::kPictureViewport, view);
    if (!AdjustPicture(changed, args)) return inv.Invalid();
    app.Settings().record = changed;
    app.WindowTakes(kPictureFields);
}

// BMP-VIEW (the part of the picture shown) and BMP-WINDOW (where it goes).
void DoBmpView(Application& app, Invocation& inv) {
    settings::Record& rec = app.Settings().record;
    const std::optional<uint8_t> mode = PictureMode(inv.args);
    auto v = FourNumbers(inv.args);
    if (!v || !inv.args.AtEnd()) return inv.Invalid();
    if (mode) settings::Set(rec, settings::kPictureMode, *mode);
    StorePair(rec, inv.entry->word == "BMP-VIEW" ? settings::kPictureViewport : settings::kPicturePosition, *v);
    app.WindowTakes(kPictureFields);
}

// PROMPT/S caption text: what the user types goes to the host; Cancel
// starts the error key when one is set.
void DoPromptS(Application& app, Interpreter& interp, Invocation& inv) {
    const std::string caption = inv.args.NextWord();
    const std::string prompt = interp.Substitute(inv, inv.args.RestOfLine());
    std::optional<std::string> typed = app.Platforms().dialogs->AskText(caption, prompt, "");
    if (typed) return interp.SetLineReply(*typed);
    if (interp.DivertToErrorKey()) inv.result = command::kResultDiverted;
}

// PROMPT-ID: the user name and password of the login, asked for.
void DoPromptId(Application& app, Interpreter& interp, Invocation& inv) {
    platform::Dialogs& d = *app.Platforms().dialogs;
    settings::Record& rec = app.Settings().record;
    std::optional<std::string> user = d.AskText("Login", "Username", settings::Get(rec, settings::kUserName));
    std::optional<std::string> password = user ? d.AskSecret("Login", "Password") : std::nullopt;
    if (!user || !password) return interp.Failed(inv);
    settings::Set(rec, settings::kUserName, *user);
    if (!settings::SetPassword(app.Settings(), *password, true)) interp.Failed(inv);
}

// WIDTH 80 or 132.
void DoWidth(Application& app, Invocation& inv) {
    const std::string w = inv.args.NextWord();
    if ((w != "80" && w != "132") || !inv.args.AtEnd() || !engine::SetScreenSize(app.Screen().Screen(), w))
        return inv.Invalid();
}

// PAN RIGHT, LEFT or n: the first column a wide screen shows in a narrower window.
void DoPan(Application& app, Invocation& inv) {
    engine::Screen& s = app.Screen().Screen();
    const std::string w = inv.args.NextWord();
    if (!inv.args.AtEnd()) return inv.Invalid();
    int col = s.buf.firstVisibleColumn;
    if (w == "RIGHT") col += 8;
    else if (w == "LEFT") col -= 8;
    else if (auto n = command::ParseNumber(w); n && *n >= 0 && *n <= engine::kMaxColumns) col = int(*n);
    else return inv.Invalid();
    engine::SetFirstVisibleColumn(s, std::max(col, 0));
}

// SCREENSIZE/S WINDOW.X ...: sizes in pixels, as the window knows them.
void DoScreenSizeS(Application& app, Interpreter& interp, Invocation& inv) {
    const std::string which = inv.args.NextWord();
    if (!inv.args.AtEnd()) return inv.Invalid();
    const std::optional<core::WindowPixels> p = app.Window().PixelSizes();
    const std::pair<std::string_view, int> kSizes[] = {
        {"WINDOW.X", p ? p->windowWidth : 0}, {"WINDOW.Y", p ? p->windowHeight : 0},
        {"CLIENT.X", p ? p->clientWidth : 0}, {"CLIENT.Y", p ? p->clientHeight : 0},
        {"MAX.X", p ? p->maxWidth : 0},       {"MAX.Y", p ? p->maxHeight : 0}};
    const auto at = std::find_if(std::begin(kSizes), std::end(kSizes), [&](const auto& s) { return s.first == which; });
    if (at == std::end(kSizes)) return inv.Invalid();
    if (!p) return interp.Failed(inv);
    interp.SetLineReply(std::to_string(at->second));
}

// SLEEP h m s: waits until the clock shows that time, showing the time on
// the status line from column 40; F9 ends it.
void DoSleep(Application& app, Interpreter& interp, Invocation& inv) {
    long v[3];
    for (long& n : v) {
        auto x = inv.args.LooseNumber();
        if (!x) return inv.Invalid();
        n = *x;
    }
    if (v[0] < 0 || v[0] > 23 || v[1] < 0 || v[1] > 59 || v[2] < 0 || v[2] > 59 || !inv.args.AtEnd())
        return inv.Invalid();
    char target[16];
    std::snprintf(target, sizeof target, "%02ld:%02ld:%02ld", v[0], v[1], v[2]);
    interp.State().grandAbort = false;
    keyboard::MarkKeyboardReady(app.Keyboard());
    for (std::string now = interp.timeOfDay(); now != target && !interp.State().grandAbort &&
                                               app.Spine().State().runState == kRunning && interp.whileWaiting;
         now = interp.timeOfDay()) {
        app.Screen().StatusMessage(std::string(39, ' ') + now);
        interp.whileWaiting();
    }
    interp.State().grandAbort = false;
    app.Screen().StatusMessage("");
}

// CALC: an adding machine on the status line. Digits (A-F too in
// hexadecimal mode) build a number; "+", "=" or Return add it to the total,
// "-" subtracts it, "*" and "/" multiply or divide the total by the next
// number; H switches hexadecimal mode; Esc leaves; F1 leaves and sends the
// total to the host.
void DoCalc(Application& app, Interpreter& interp, Invocation& inv) {
    if (!inv.args.AtEnd()) return inv.Invalid();
    constexpr double kLimit = 999999999.999999;
    double total = 0;
    std::string entry;
    char pending = 0;  // '*' or '/' waiting for its number
    bool hex = false, error = false;
    auto totalText = [&] {
        char text[40];
        if (error) return std::string("ERROR");
        if (hex) std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(std::max(0.0, total)));
        else std::snprintf(text, sizeof text, "%.6f", total);
        return std::string(text);
    };
    auto apply = [&](char op) {
        if (!entry.empty()) {
            const double n = hex ? double(std::strtoull(entry.c_str(), nullptr, 16)) : std::strtod(entry.c_str(), nullptr);
            if (pending == '*') total *= n;
            else if (pending == '/') total = n == 0 ? kLimit * 10 : total / n;
            else total += op == '-' ? -n : n;
            pending = 0;
        }
        entry.clear();
        error = std::abs(total) > kLimit;
        if (error) app.Screen().Bell();
    };
    for (;;) {
        app.Screen().StatusMessage(std::string("CALCULATOR (ESC to exit, F1 to send): ") + (hex ? "HEX " : "") +
                                   (entry.empty() ? totalText() : entry));
        const std::optional<uint16_t> key = app.NextKey();
        if (!key || *key == keyboard::key::kEsc) break;
        if (*key == keyboard::key::kF1) {
            apply('+');
            if (!error) interp.SetRawReply(totalText());
            break;
        }
        const char c = *key < 128 ? char(std::toupper(*key)) : 0;
        if ((c >= '0' && c <= '9') || (c == '.' && !hex) || (hex && c >= 'A' && c <= 'F')) {
            if (entry.size() < 20) entry += c;
        } else if (*key == 8 || *key == keyboard::key::kBackspace) {
            if (!entry.empty()) entry.pop_back();
        } else if (c == '+' || c == '=' || *key == keyboard::key::kReturn || c == '-') {
            apply(c == '-' ? '-' : '+');
        } else if (c == '*' || c == '/') {
            apply('+');
            pending = c;
        } else if (c == 'H') {
            apply('+');
            hex = !hex;
        } else {
            app.Screen().Bell();
        }
    }
    app.Screen().StatusMessage("");
}

// INTERPRET: the last bytes the host sent (the receive ring's 8192, the
// zeros of a ring not yet full skipped): printable ones as they are, control
// bytes as a blank and two hexadecimal digits highlighted, bytes of 128 and
// up by the interpret mode (0 characters, 1 their low seven bits
// highlighted, 2 hexadecimal). M moves to the next mode; any other key leaves.
void DoInterpret(Application& app, Invocation& inv) {
    if (!inv.args.AtEnd()) return inv.Invalid();
    const comm::ReceiveRing& ring = app.Link().ring;
    std::string bytes;
    for (uint32_t i = 0; i < comm::ReceiveRing::kSize; ++i) {
        const uint8_t b = ring.data[(ring.write + i) & comm::ReceiveRing::kMask];
        if (b) bytes += char(b);
    }
    settings::Record& rec = app.Settings().record;
    LocalScreen screen(app, [&app] { return app.NextKey(); });
    for (;;) {
        const int mode = std::min<int>(settings::Get(rec, settings::kInterpretMode), 2);
        const std::vector<keyboard::ListingLine> lines = InterpretLines(bytes, mode, screen.Columns());
        const size_t room = size_t(std::max(1, screen.Rows() - 1));
        screen.Clear();
        screen.Text(1, 1, "INTERPRET SCREEN", 1);
        const size_t first = lines.size() > room ? lines.size() - room : 0;
        for (size_t r = first; r < lines.size(); ++r) screen.Line(int(r - first) + 2, lines[r]);
        const std::optional<uint16_t> key = screen.Key();
        if (!key || (*key != 'M' && *key != 'm')) return;
        settings::Set(rec, settings::kInterpretMode, uint8_t((mode + 1) % 3));
    }
}

// COLOREDIT: the colour dialog on the screen's colour table, display mode
// and palette; OK keeps what it changed.
void DoColorEdit(Application& app, Interpreter& interp, Invocation& inv) {
    if (!inv.args.AtEnd()) return inv.Invalid();
    engine::Interpreter& e = app.Screen().Engine();
    engine::Screen& s = app.Screen().Screen();
    display::ColourSettings colours;
    std::copy(s.term.colourTable.begin(), s.term.colourTable.end(), colours.table.begin());
    colours.mode = display::DisplayMode(std::min<int>(e.displayMode, 5));
    colours.palette = display::DisplaySettingsFromRecord(app.Settings().record).palette;
    auto convert = [&e, &s](const display::ColourTable& table, display::DisplayMode from, display::DisplayMode to) {
        const auto savedTable = s.term.colourTable;
        const uint8_t savedMode = e.displayMode;
        std::copy(table.begin(), table.end(), s.term.colourTable.begin());
        engine::ConvertColourTable(e, int(from), int(to));
        display::ColourTable out;
        std::copy(s.term.colourTable.begin(), s.term.colourTable.end(), out.begin());
        s.term.colourTable = savedTable;
        e.displayMode = savedMode;
        return out;
    };
    if (!app.Window().EditColours(colours, convert)) return interp.Failed(inv);
    std::copy(colours.table.begin(), colours.table.end(), s.term.colourTable.begin());
    e.displayMode = uint8_t(colours.mode);
    KeepColours(app);
}

// CLIP "text" or region: the text, or the screen's rows, on the clipboard.
void DoClip(Application& app, Interpreter& interp, Invocation& inv) {
    platform::Clipboard* clipboard = app.Window().DesktopClipboard();
    const std::string& line = inv.args.Line();
    std::string rest = interp.Substitute(inv, line.substr(std::min(inv.args.Position(), line.size())));
    rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
    std::u16string text;
    if (!rest.empty() && rest.front() == '"') {
        const size_t close = rest.find('"', 1);
        text = text::Utf16(text::DecodeUtf8(rest.substr(1, close == std::string::npos ? close : close - 1), true));
    } else {
        command::ArgReader region(rest);
        auto r = region.ReadRegion(app.Screen().CursorRow(), app.Screen().CursorCol());
        if (!r) return inv.Invalid();
        text = RegionText(app.Screen().Screen(), *r);
        for (size_t at = text.find(u'\r'); at != std::u16string::npos; at = text.find(u'\r', at + 2)) text.insert(at + 1, u"\n");
    }
    if (!clipboard || !clipboard->SetText(platform::ClipboardKind::Clipboard, text)) interp.Failed(inv);
}

}  // namespace

std::vector<keyboard::ListingLine> InterpretLines(std::string_view bytes, int mode, int columns) {
    std::vector<keyboard::ListingLine> lines(1);
    int used = 0;
    auto put = [&](std::string text, bool highlighted, int width) {
        if (used + width > columns) {
            lines.emplace_back();
            used = 0;
        }
        lines.back().push_back({std::move(text), highlighted});
        used += width;
    };
    auto hex = [&](uint8_t b) {
        std::string t = " ";
        text::AppendHexByte(t, b);
        put(t, true, 3);
    };
    for (unsigned char b : bytes) {
        if (b < 0x20 || b == 0x7F) hex(b);
        else if (b < 0x80) put(std::string(1, char(b)), false, 1);
        else if (mode == 0) put(text::Utf8(char32_t(b)), false, 1);
        else if (mode == 1 && (b & 0x7F) >= 0x20 && (b & 0x7F) != 0x7F) put(std::string(1, char(b & 0x7F)), true, 1);
        else hex(b);
    }
    return lines;
}

// C332_NEXT and C332_PREV: the C332's keys for its next and previous page
// (after the last page comes the first), as the host's page sequences
// switch them; other types have no such keys.
void DoC332Page(Application& app, Interpreter& interp, Invocation& inv, bool next) {
    engine::Interpreter& e = app.Screen().Engine();
    if (!inv.args.AtEnd()) return inv.Invalid();
    if (!e.type || (e.type->name != "C332" && !e.family.switchedFromC332)) return interp.Failed(inv);
    engine::ScanMatch m;
    m.token = uint16_t(next ? engine::Token::PAGE_NEXT : engine::Token::PAGE_PREVIOUS);
    engine::Dispatch(e, m);
    engine::UpdateCursor(app.Screen().Screen());
}

void RegisterScreenWords(Interpreter& interp, Application& app) {
    using command::Action;
    interp.Register(Action::kClip, [&app](Interpreter& i, Invocation& inv) { DoClip(app, i, inv); });
    interp.Register(Action::kPaste, [&app](Interpreter& i, Invocation& inv) {
        platform::Clipboard* clipboard = app.Window().DesktopClipboard();
        std::optional<std::u16string> text =
            clipboard ? clipboard->Text(platform::ClipboardKind::Clipboard) : std::nullopt;
        if (!inv.args.AtEnd()) return inv.Invalid();
        if (!text) return i.Failed(inv);
        app.Paste(std::move(*text));
    });
    interp.Register(Action::kColoredit, [&app](Interpreter& i, Invocation& inv) { DoColorEdit(app, i, inv); });
    interp.Register(Action::kInterpret, [&app](Interpreter&, Invocation& inv) { DoInterpret(app, inv); });
    interp.Register(Action::kCalc, [&app](Interpreter& i, Invocation& inv) { DoCalc(app, i, inv); });
    interp.Register(Action::kPromptS, [&app](Interpreter& i, Invocation& inv) { DoPromptS(app, i, inv); });
    interp.Register(Action::kPromptId, [&app](Interpreter& i, Invocation& inv) { DoPromptId(app, i, inv); });
    interp.Register(Action::kWidth, [&app](Interpreter&, Invocation& inv) { DoWidth(app, inv); });
    interp.Register(Action::kPan, [&app](Interpreter&, Invocation& inv) { DoPan(app, inv); });
    interp.Register(Action::kScreensizeS, [&app](Interpreter& i, Invocation& inv) { DoScreenSizeS(app, i, inv); });
    interp.Register(Action::kC332Next, [&app](Interpreter& i, Invocation& inv) { DoC332Page(app, i, inv, true); });
    interp.Register(Action::kC332Prev, [&app](Interpreter& i, Invocation& inv) { DoC332Page(app, i, inv, false); });
    interp.Register(Action::kSleep, [&app](Interpreter& i, Invocation& inv) { DoSleep(app, i, inv); });
    interp.Register(Action::kReset, [&app](Interpreter& i, Invocation& inv) {
        engine::Interpreter& e = app.Screen().Engine();
        if (!inv.args.AtEnd()) return inv.Invalid();
        if (!e.type || !engine::SelectTerminalType(e, e.type->name, true)) i.Failed(inv);
    });
    interp.Register(Action::kMonitor, [&app](Interpreter&, Invocation& inv) {
        engine::Interpreter& e = app.Screen().Engine();
        auto on = inv.args.Switch(e.monitor);
        if (!on || !inv.args.AtEnd()) return inv.Invalid();
        e.monitor = *on;
    });
    interp.Register(Action::kBmp, [&app](Interpreter& i, Invocation& inv) { DoBmp(app, i, inv); });
    interp.Register(Action::kBmpView, [&app](Interpreter&, Invocation& inv) { DoBmpView(app, inv); });
    interp.Register(Action::kBmpAdjust, [&app](Interpreter&, Invocation& inv) {
        settings::Record changed = app.Settings().record;
        if (inv.args.AtEnd() || !AdjustPicture(changed, inv.args)) return inv.Invalid();
        app.Settings().record = changed;
        app.WindowTakes(kPictureFields);
    });
    interp.Register(Action::kBmpClose, [&app](Interpreter&, Invocation& inv) {
        if (!inv.args.AtEnd()) return inv.Invalid();
        settings::Set(app.Settings().record, settings::kPictureFile, std::string());
        app.WindowTakes(kPictureFields);
    });
    interp.Register(Action::kColor, [&app](Interpreter&, Invocation& inv) { DoColor(app, inv); });
    interp.Register(Action::kPalette, [&app](Interpreter&, Invocation& inv) { DoPalette(app, inv); });
    interp.Register(Action::kSetcolor, [&app](Interpreter&, Invocation& inv) { DoSetColor(app, inv); });
    interp.Register(Action::kMenubar, [&app](Interpreter& i, Invocation& inv) { DoMenuBar(app, i, inv); });
    interp.Register(Action::kWindow, [&app](Interpreter& i, Invocation& inv) { DoWindow(app, i, inv); });
    interp.Register(Action::kWindowclose, [&app](Interpreter& i, Invocation& inv) {
        if (!inv.args.AtEnd()) return inv.Invalid();
        if (!engine::RestoreRect(app.Screen().Screen())) i.Failed(inv);
    });
    interp.Register(Action::kFill, [&app](Interpreter&, Invocation& inv) { DoFill(app, inv); });
    interp.Register(Action::kBox, [&app](Interpreter&, Invocation& inv) { DoBox(app, inv); });
    interp.Register(Action::kKeys, [&app](Interpreter&, Invocation& inv) { DoKeys(app, inv); });
    interp.Register(Action::kType, [&app](Interpreter& i, Invocation& inv) { DoType(app, i, inv); });
    interp.Register(Action::kDir, [&app](Interpreter& i, Invocation& inv) { DoDir(app, i, inv, false); });
    interp.Register(Action::kDirS, [&app](Interpreter& i, Invocation& inv) { DoDir(app, i, inv, true); });
    interp.Register(Action::kHelp, [&app](Interpreter& i, Invocation& inv) { DoHelp(app, i, inv); });
}

}  // namespace qw::core
