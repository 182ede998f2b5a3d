#include "platform/console/console_front_end.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>

#include "display/display_image.h"
#include "display/status_line.h"
#include "platform/console/console_dialogs.h"
#include "platform/console/console_keys.h"
#include "platform/console/console_look.h"
#include "text/supplementary.h"
#include "platform/console/console_terminfo.h"
#include "platform/fd_watch.h"

#define NCURSES_NOMACROS 1
#define _XOPEN_SOURCE_EXTENDED 1
#include <ncursesw/curses.h>

namespace qw::platform::console {

namespace {

// What the signal handlers may touch: the terminal's modes as they were, the
// strings that end the full-screen mode, and the wake-up pipe.
struct OuterTerminal {
    termios saved{};
    char restore[256] = {};
    size_t restoreLength = 0;
    int wake[2] = {-1, -1};
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t endSignal = 0;
    struct sigaction previous[NSIG] = {};
};
OuterTerminal g_outer;

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Async-signal-safe: the terminal's own modes and the end of the full-screen
// mode, written once.
void RestoreOuterTerminal() {
    if (!g_outer.active) return;
    g_outer.active = 0;
    if (g_outer.restoreLength) (void)!::write(STDOUT_FILENO, g_outer.restore, g_outer.restoreLength);
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_outer.saved);
}

void Wake() {
    if (g_outer.wake[1] >= 0) (void)!::write(g_outer.wake[1], "", 1);
}

void OnResize(int) {
    g_outer.resized = 1;
    Wake();
}

void OnEndSignal(int sig) {
    // The first one ends the run in order; a second one (the run did not end)
    // gives the terminal back and ends the process at once.
    if (g_outer.endSignal) {
        RestoreOuterTerminal();
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    g_outer.endSignal = sig;
    Wake();
}

void OnFatalSignal(int sig) {
    RestoreOuterTerminal();
    // The previous handler (the default, or a sanitizer's report) takes the
    // signal again once this one returns.
    ::sigaction(sig, &g_outer.previous[sig], nullptr);
    ::raise(sig);
}

void Install(int sig, void (*handler)(int)) {
    struct sigaction sa{};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, &g_outer.previous[sig]);
}

void AppendRestore(const char* capability) {
    const char* s = tigetstr(const_cast<char*>(capability));
    if (!s || s == reinterpret_cast<const char*>(-1)) return;
    for (; *s; ++s) {
        if (s[0] == '$' && s[1] == '<') {  // padding: nothing to send
            while (*s && *s != '>') ++s;
            if (!*s) break;
            continue;
        }
        if (g_outer.restoreLength + 1 < sizeof g_outer.restore) g_outer.restore[g_outer.restoreLength++] = *s;
    }
}

// The handlers before ours come back, and the wake-up pipe closes. After an
// end signal ours stays: the run is ending and a second one ends it at once.
void ReleaseSignals() {
    ::sigaction(SIGWINCH, &g_outer.previous[SIGWINCH], nullptr);
    for (int sig : kFatalSignals) ::sigaction(sig, &g_outer.previous[sig], nullptr);
    if (!g_outer.endSignal)
        for (int sig : kEndSignals) ::sigaction(sig, &g_outer.previous[sig], nullptr);
    for (int& fd : g_outer.wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool Printable(char32_t c) { return (c >= 0x20 && c < 0x7F) || ::wcwidth(wchar_t(c)) == 1; }

}  // namespace

struct ConsoleFrontEnd::Impl final : DialogHost {
    platform::EventPump* inner = nullptr;
    SCREEN* screen = nullptr;
    display::DisplayImage image;
    display::StatusLineInput status;
    BoxDialogs dialogs{*this};
    core::WindowEvents* events = nullptr;
    KeyCodeTable keyCodes = StandardKeyCodes();
    OuterCapabilities caps;
    bool unicode = false;  // the outer terminal takes UTF-8
    bool metaBit = false;  // Alt sets the eighth bit (a terminal without UTF-8)
    display::DisplayMode mode = display::kDefaultDisplayMode;
    uint16_t normalAttribute = display::kDefaultScreenAttribute;
    bool reverseScreen = false;
    Viewport view;
    bool redrawAll = true;
    bool bell = false;
    bool closed = false;
    bool prefixPending = false;
    bool roomChanged = false;  // the outer terminal's size changed since the main loop last heard
    int stdinWatch = 0, wakeWatch = 0;
    int drawnColumns = 0, drawnRows = 0;  // the image size the status line was made for
    std::map<std::pair<int, int>, short> pairs;
    static constexpr int kRepaintIntervalMs = 20;
    static constexpr int kSettleMs = 5;  // no host bytes for this long: the output has paused
    std::chrono::steady_clock::time_point lastFlush{};

    short PairOf(int fg, int bg);
    void DrawRun(int y, int x, const platform::Cell* cells, const uint16_t* colours, int count);
    void DrawImageRow(int imageRow, int first, int last);
    void DrawStatus();
    void Flush();
    void FlushThrottled();
    void HandleWake();
    void HandleResize();
    void ReadKeys();
    void Deliver(const ConsoleInput& in);
    void PrefixCommand(const ConsoleInput& in);
    void DeliverKey(const ConsoleInput& in);
    int ViewRows() const { return std::max(0, LINES - 1); }
    bool Dirty() const { return redrawAll || bell || image.PendingDamage().Any(); }

    // DialogHost: the dialogs read the terminal themselves, and nothing else
    // runs meanwhile (a question may come from inside a connection's callback).
    Wait NextInput(ConsoleInput& in) override;
    void RepaintScreen() override {
        redrawAll = true;
        Flush();
    }
};

DialogHost::Wait ConsoleFrontEnd::Impl::NextInput(ConsoleInput& in) {
    for (;;) {
        if (g_outer.endSignal || closed) return Wait::kEnd;
        wint_t ch = 0;
        const int r = wget_wch(stdscr, &ch);
        if (r != ERR) {
            in = ConsoleInput{r == KEY_CODE_YES, uint32_t(ch), false};
            return Wait::kInput;
        }
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_outer.wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) {
            const bool resized = g_outer.resized;
            HandleWake();
            if (resized) return Wait::kRedraw;
        }
        if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[0].revents & POLLIN)) {
            closed = true;  // the terminal went away
            return Wait::kEnd;
        }
    }
}

short ConsoleFrontEnd::Impl::PairOf(int fg, int bg) {
    if (fg < 0 || bg < 0) return 0;
    auto it = pairs.find({fg, bg});
    if (it != pairs.end()) return it->second;
    const int next = int(pairs.size()) + 1;
    if (next >= COLOR_PAIRS || next > 32767) return 0;  // out of pairs: the terminal's own colours
    init_pair(short(next), short(fg), short(bg));
    pairs[{fg, bg}] = short(next);
    return short(next);
}

void ConsoleFrontEnd::Impl::DrawRun(int y, int x, const platform::Cell* cells, const uint16_t* colours, int count) {
    std::vector<cchar_t> out;
    out.reserve(size_t(std::max(count, 0)));
    // A character two cells wide goes out whole when the terminal shows it
    // in two columns and both halves are in the run; its right half is then
    // the terminal's. Otherwise each half is a column of its own.
    bool pairShown = false;
    for (int i = 0; i < count; ++i) {
        const platform::Cell& cell = cells[i];
        if (platform::IsWideTail(cell) && pairShown) {
            pairShown = false;
            continue;
        }
        const CellLook look = LookOf(cell.attr, mode, caps, normalAttribute, reverseScreen, colours[i]);
        attr_t a = A_NORMAL;
        if (look.bold) a |= A_BOLD;
        if (look.underline) a |= A_UNDERLINE;
        if (look.reverse) a |= A_REVERSE;
        if (look.blink) a |= A_BLINK;
        if (look.dim) a |= A_DIM;
        if (look.italic) a |= A_ITALIC;
        // The character itself, beyond U+FFFF too.
        const char32_t ch = text::UnitCodePoint(cell.ch);
        Glyph g = GlyphOf(ch, unicode, Printable);
        pairShown = false;
        if (platform::IsWideTail(cell)) {
            g = Glyph{};
        } else if (platform::IsWideLead(cell)) {
            pairShown = i + 1 < count && unicode && ::wcwidth(wchar_t(ch)) == 2;
            g = Glyph{pairShown ? ch : U'?', false};
        }
        if (g.alternate) a |= A_ALTCHARSET;
        wchar_t text[2] = {wchar_t(g.ch), 0};
        out.emplace_back();
        setcchar(&out.back(), text, a, PairOf(look.foreground, look.background), nullptr);
    }
    if (!out.empty()) mvwadd_wchnstr(stdscr, y, x, out.data(), int(out.size()));
}

// Image columns first..last of a row, where the view shows them.
void ConsoleFrontEnd::Impl::DrawImageRow(int imageRow, int first, int last) {
    const bool statusRow = imageRow == image.Rows() - 1;
    int y, left;
    if (statusRow) {
        y = LINES - 1;
        left = 0;
    } else {
        if (imageRow < view.top || imageRow >= view.top + ViewRows()) return;
        y = imageRow - view.top;
        left = view.left;
    }
    first = std::max(first, left);
    last = std::min({last, left + COLS - 1, image.Columns() - 1});
    if (first > last) return;
    // Both halves of a wide character, where the view has them.
    const platform::Cell* cells = image.RowCells(imageRow);
    if (first > left && platform::IsWideTail(cells[first])) --first;
    if (last < std::min(left + COLS - 1, image.Columns() - 1) && platform::IsWideLead(cells[last])) ++last;
    DrawRun(y, first - left, cells + first, image.RowColours(imageRow) + first, last - first + 1);
}

void ConsoleFrontEnd::Impl::DrawStatus() {
    // As wide as what the outer terminal shows of it: the indicators stay in view.
    status.columns = std::max(1, std::min(COLS, image.Columns()));
    status.firstVisibleCol = 0;
    std::vector<platform::Cell> row = display::ComposeStatusLine(status);
    if (row.size() > size_t(image.Columns())) row.resize(size_t(image.Columns()));
    image.DrawCells(image.Rows(), 1, row.data(), int(row.size()));
}

void ConsoleFrontEnd::Impl::FlushThrottled() {
    // Under a flood of output the screen changes far faster than anyone can
    // read it: write at most one picture per interval; the damage merges.
    if (std::chrono::steady_clock::now() - lastFlush < std::chrono::milliseconds(kRepaintIntervalMs)) return;
    Flush();
}

void ConsoleFrontEnd::Impl::Flush() {
    lastFlush = std::chrono::steady_clock::now();
    if (image.Columns() != drawnColumns || image.Rows() != drawnRows) {
        drawnColumns = image.Columns();
        drawnRows = image.Rows();
        DrawStatus();
    }
    const int screenRows = image.Rows() - 1;
    const bool cursorOnScreen = image.CursorRow() < screenRows;
    // A cursor on the status line leaves the view where it is.
    const Viewport next = FollowCursor(view, screenRows, image.Columns(), ViewRows(), COLS,
                                       cursorOnScreen ? image.CursorRow() : view.top,
                                       cursorOnScreen ? image.CursorColumn() : view.left);
    const display::Damage damage = image.TakeDamage();
    if (next != view) redrawAll = true;
    view = next;
    if (redrawAll || damage.all) {
        redrawAll = false;
        werase(stdscr);
        for (int r = 0; r < image.Rows(); ++r) DrawImageRow(r, 0, image.Columns() - 1);
    } else {
        // The image moved its rows for a scroll; the terminal is told the
        // rows' new contents and finds the scroll itself.
        std::vector<bool> whole(size_t(image.Rows()), false);
        for (const display::ScrollDamage& s : damage.scrolls)
            for (int r = std::max(0, s.top); r <= s.bottom && r < image.Rows(); ++r) whole[size_t(r)] = true;
        for (int r = 0; r < image.Rows(); ++r) {
            if (whole[size_t(r)]) DrawImageRow(r, 0, image.Columns() - 1);
            else if (size_t(r) < damage.rows.size() && damage.rows[size_t(r)].first <= damage.rows[size_t(r)].second)
                DrawImageRow(r, damage.rows[size_t(r)].first, damage.rows[size_t(r)].second);
        }
    }
    // The cursor where the emulated cursor is, when that is in view.
    int y = -1, x = -1;
    if (cursorOnScreen) {
        y = image.CursorRow() - view.top;
        x = image.CursorColumn() - view.left;
        if (y >= ViewRows()) y = -1;
    } else {
        y = LINES - 1;
        x = image.CursorColumn();
    }
    const bool show = image.CursorVisible() && y >= 0 && x >= 0 && x < COLS;
    curs_set(show ? 1 : 0);
    if (show) wmove(stdscr, y, x);
    wnoutrefresh(stdscr);
    if (bell) {
        bell = false;
        beep();
    }
    doupdate();
}

void ConsoleFrontEnd::Impl::HandleResize() {
    g_outer.resized = 0;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
    clearok(stdscr, TRUE);
    redrawAll = true;
    DrawStatus();
    roomChanged = true;  // the screen follows from the main loop's turn
}

void ConsoleFrontEnd::Impl::HandleWake() {
    char buf[64];
    while (::read(g_outer.wake[0], buf, sizeof buf) > 0) {
    }
    if (g_outer.resized) HandleResize();
    if (g_outer.endSignal) closed = true;
}

void ConsoleFrontEnd::Impl::ReadKeys() {
    for (;;) {
        wint_t ch = 0;
        int r = wget_wch(stdscr, &ch);
        if (r == ERR) return;
        ConsoleInput in{r == KEY_CODE_YES, uint32_t(ch), false};
        if (!in.isKeyCode && ch == 27) {
            // ESC with more right behind it is Alt with that key (the bytes
            // came together); two ESCs are two Esc keys.
            wint_t next = 0;
            int r2 = wget_wch(stdscr, &next);
            if (r2 != ERR && !(r2 == OK && next == 27)) {
                in = ConsoleInput{r2 == KEY_CODE_YES, uint32_t(next), true};
            } else if (r2 != ERR) {
                Deliver(in);
            }
        } else if (metaBit && !in.isKeyCode && ch >= 0x80 && ch <= 0xFF) {
            in.value = ch & 0x7F;
            in.alt = true;
        }
        Deliver(in);
    }
}

void ConsoleFrontEnd::Impl::Deliver(const ConsoleInput& in) {
    if (prefixPending) return PrefixCommand(in);
    if (!in.isKeyCode && !in.alt && in.value == kPrefixKey) {
        prefixPending = true;
        const std::u16string saved = status.text;
        status.text = u"Ctrl-]: L redraw, X close, Ctrl-] send Ctrl-]";
        DrawStatus();
        status.text = saved;
        return;
    }
    DeliverKey(in);
}

void ConsoleFrontEnd::Impl::PrefixCommand(const ConsoleInput& in) {
    prefixPending = false;
    DrawStatus();
    const uint32_t c = in.isKeyCode ? 0 : in.value;
    if (c == kPrefixKey) return DeliverKey(ConsoleInput{false, kPrefixKey, in.alt});
    if (c == 'l' || c == 'L' || c == 12) {
        clearok(stdscr, TRUE);
        redrawAll = true;
        return;
    }
    if (c == 'x' || c == 'X') {
        // As closing the window: the program's end check may keep it open.
        if (events && events->CloseRequested()) closed = true;
        return;
    }
    bell = true;
}

void ConsoleFrontEnd::Impl::DeliverKey(const ConsoleInput& in) {
    if (!events) return;
    if (std::optional<keyboard::KeyEvent> k = ToKeyEvent(in, keyCodes)) events->KeyPressed(*k);
}

// ---- the front end ----

ConsoleFrontEnd::ConsoleFrontEnd() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<ConsoleFrontEnd> ConsoleFrontEnd::Open(platform::EventPump& inner, std::string& error) {
    if (g_outer.active) {
        error = "the terminal is in use already";
        return nullptr;
    }
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        error = "standard input and output are not a terminal";
        return nullptr;
    }
    if (!inner.Watches()) {
        error = "the event pump watches no descriptors";
        return nullptr;
    }
    std::setlocale(LC_CTYPE, "");
    std::unique_ptr<ConsoleFrontEnd> self(new ConsoleFrontEnd());
    Impl& m = *self->impl_;
    m.inner = &inner;
    if (::tcgetattr(STDIN_FILENO, &g_outer.saved) != 0 || ::pipe2(g_outer.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot take over the terminal: ") + std::strerror(errno);
        return nullptr;
    }
    // Our handlers first, so that curses leaves these signals to us.
    Install(SIGWINCH, OnResize);
    for (int sig : kEndSignals) Install(sig, OnEndSignal);
    for (int sig : kFatalSignals) Install(sig, OnFatalSignal);
    // A short wait tells a lone Esc from the start of a key's sequence.
    if (!std::getenv("ESCDELAY")) set_escdelay(100);
    if (TerminalTypeKnown()) m.screen = newterm(nullptr, stdout, stdin);
    if (!m.screen) {
        const char* term = std::getenv("TERM");
        error = std::string("the terminal type ") + (term && *term ? term : "(TERM is not set)") +
                " has no terminfo entry for full-screen use";
        ReleaseSignals();
        return nullptr;
    }
    set_term(m.screen);
    g_outer.restoreLength = 0;
    for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) AppendRestore(cap);
    g_outer.active = 1;
    std::atexit(RestoreOuterTerminal);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    meta(stdscr, TRUE);
    idlok(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    m.unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    m.metaBit = !m.unicode && tigetflag(const_cast<char*>("km")) > 0;
    if (has_colors()) {
        start_color();
        m.caps.colours = COLORS;
    }
    m.caps.blink = tigetstr(const_cast<char*>("blink")) != nullptr &&
                   tigetstr(const_cast<char*>("blink")) != reinterpret_cast<char*>(-1);
    m.caps.underline = (termattrs() & A_UNDERLINE) != 0;
    // The modified cursor and editing keys this terminal has (xterm's kUP5
    // and the others) get codes of their own.
    for (const ExtendedKeyName& e : ExtendedKeyNames()) {
        const char* s = tigetstr(const_cast<char*>(e.name.c_str()));
        if (!s || s == reinterpret_cast<const char*>(-1)) continue;
        if (int code = key_defined(s); code > 0) m.keyCodes.try_emplace(code, e.key);
    }
    m.image.onBeep = [&m] { m.bell = true; };
    FdWatchRegistry& w = *inner.Watches();
    m.stdinWatch = w.Watch(STDIN_FILENO, kFdRead, [&m](unsigned ready) {
        if (ready & kFdHangup && !(ready & kFdRead)) {
            // The terminal went away: nobody can see or type into the run.
            m.inner->Watches()->SetEvents(m.stdinWatch, 0);
            m.closed = true;
            return;
        }
        m.ReadKeys();
    });
    m.wakeWatch = w.Watch(g_outer.wake[0], kFdRead, [&m](unsigned) { m.HandleWake(); });
    m.DrawStatus();
    m.Flush();
    return self;
}

ConsoleFrontEnd::~ConsoleFrontEnd() {
    Impl& m = *impl_;
    if (m.inner && m.inner->Watches()) {
        m.inner->Watches()->Unwatch(m.stdinWatch);
        m.inner->Watches()->Unwatch(m.wakeWatch);
    }
    if (m.screen) {
        curs_set(1);
        endwin();
        delscreen(m.screen);
    }
    // endwin gave back the modes as they were when it started; the saved
    // ones again, in case anything changed them since.
    g_outer.active = 0;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_outer.saved);
    ReleaseSignals();
}

platform::DisplaySink& ConsoleFrontEnd::Display() { return impl_->image; }
platform::Dialogs& ConsoleFrontEnd::Dialogs() { return impl_->dialogs; }
int ConsoleFrontEnd::EndSignal() const { return g_outer.endSignal; }
void ConsoleFrontEnd::Flush() { impl_->Flush(); }

void ConsoleFrontEnd::Pump(bool fromMainLoop) {
    PumpPending();
    Impl& m = *impl_;
    if (fromMainLoop && m.roomChanged && m.events) {
        m.roomChanged = false;
        m.events->RoomChanged(COLS, m.ViewRows());
    }
}

bool ConsoleFrontEnd::PumpPending() {
    impl_->FlushThrottled();
    const bool any = impl_->inner->PumpPending();
    impl_->FlushThrottled();
    return any;
}

void ConsoleFrontEnd::WaitForEvents(int timeoutMs) {
    Impl& m = *impl_;
    platform::FdWatchRegistry& watches = *m.inner->Watches();
    if (timeoutMs != 0 && !watches.AnyReady() && m.Dirty()) {
        // A flood waits for its next bytes many times a second: only when
        // nothing comes for a moment is the loop at rest, and the terminal
        // shows everything first.
        const int settle = timeoutMs < 0 ? Impl::kSettleMs : std::min(timeoutMs, Impl::kSettleMs);
        m.inner->WaitForEvents(settle);
        if (watches.AnyReady()) return m.FlushThrottled();
        m.Flush();
        if (timeoutMs > 0) timeoutMs -= settle;
    }
    m.FlushThrottled();
    m.inner->WaitForEvents(timeoutMs);
}

platform::FdWatchRegistry* ConsoleFrontEnd::Watches() { return impl_->inner->Watches(); }

void ConsoleFrontEnd::Message(std::string_view text) { impl_->dialogs.Message("QuillWin", text); }
bool ConsoleFrontEnd::Closed() const { return impl_->closed || g_outer.endSignal; }
void ConsoleFrontEnd::Attach(core::WindowEvents& events) { impl_->events = &events; }

void ConsoleFrontEnd::ShowStatus(std::string_view text) {
    // The program's status texts are Latin-1, as in the window.
    display::StatusLineInput& status = impl_->status;
    status.text = std::u16string(text.begin(), text.end());
    for (char16_t& c : status.text) c = char16_t(uint8_t(c));
    if (status.text.empty()) status.text = display::DefaultStatusText();
    impl_->DrawStatus();
}

void ConsoleFrontEnd::ShowIndicators(const core::StatusIndicators& indicators) {
    impl_->status.indicators = indicators;
    impl_->DrawStatus();
}

void ConsoleFrontEnd::FollowScreen(const core::ScreenLook& look) {
    Impl& m = *impl_;
    if (m.status.statusColour != look.statusColour || m.status.indicatorColour != look.normalAttribute) {
        m.status.statusColour = look.statusColour;
        m.status.indicatorColour = look.normalAttribute;
        m.DrawStatus();
    }
    if (look.displayMode >= 0 && look.displayMode <= 5 && display::DisplayMode(look.displayMode) != m.mode) {
        m.mode = display::DisplayMode(look.displayMode);
        m.redrawAll = true;
    }
    if (look.normalAttribute != m.normalAttribute) {
        m.normalAttribute = look.normalAttribute;
        if (!m.caps.colours) m.redrawAll = true;  // only a terminal without colours draws by it
    }
    if (look.reverseScreen != m.reverseScreen) {
        m.reverseScreen = look.reverseScreen;
        m.redrawAll = true;
    }
}

}  // namespace qw::platform::console
