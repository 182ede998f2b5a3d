#include "platform/qt/qt_window.h"
#include "platform/qt/qt_form_dialog.h"
#include "platform/qt/qt_key_editor.h"
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_text_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLibraryInfo>
#include <QEventLoop>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <utility>

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QFontDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QIcon>
#include <QMouseEvent>
#include <QPen>
#include <QPixmap>
#include <QVariant>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <map>

#include <poll.h>

#include "core/window_mouse.h"
#include "display/display_settings.h"
#include "display/paint.h"
#include "display/soft_characters.h"
#include "display/status_line.h"
#include "platform/fd_watch.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_colour_dialog.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_lock_keys.h"
#include "platform/qt/qt_picture.h"
#include "platform/qt/qt_single_instance.h"
// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>

namespace qw::platform::qt {

using display::Rect;

namespace {

// Whether the toolkit will find a display. For X11 a connection is opened to
// ask (Qt ends the process when it cannot reach the server); *x11 receives it
// when wanted, so a server that resets after its last client leaves stays up
// until the toolkit has connected.
bool ProbeDisplay(std::string& why, ::Display** x11) {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (qpa && *qpa && std::string(qpa).rfind("xcb", 0) != 0) return true;
    const char* dpy = std::getenv("DISPLAY");
    if (!dpy || !*dpy) {
        // A Wayland session without X: only when Qt has its Wayland platform.
        const char* wl = std::getenv("WAYLAND_DISPLAY");
        if (wl && *wl && !qpa) {
            const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
            if (!platforms.entryList({"libqwayland*"}, QDir::Files).isEmpty()) return true;
            why = "no display: DISPLAY is not set and Qt has no Wayland platform";
            return false;
        }
        why = "no display: DISPLAY is not set";
        return false;
    }
    ::Display* d = XOpenDisplay(dpy);
    if (!d) {
        why = std::string("cannot open the display ") + dpy;
        return false;
    }
    if (x11) *x11 = d;
    else XCloseDisplay(d);
    return true;
}

}  // namespace

bool WindowSystemAvailable(std::string& why) { return ProbeDisplay(why, nullptr); }

namespace {

// The window's icon: a small terminal screen with a prompt, drawn at a few sizes.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        const qreal u = size / 16.0;
        p.setBrush(QColor(0xC0, 0xC0, 0xC0));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0.5 * u, 1.5 * u, 15 * u, 12 * u), 1.5 * u, 1.5 * u);
        p.setBrush(QColor(0x00, 0x00, 0x80));
        p.drawRect(QRectF(2 * u, 3 * u, 12 * u, 9 * u));
        p.setPen(QPen(QColor(0xFF, 0xFF, 0x00), std::max(1.0, 1.2 * u)));
        p.drawLine(QPointF(3.5 * u, 5 * u), QPointF(6 * u, 7.5 * u));
        p.drawLine(QPointF(6 * u, 7.5 * u), QPointF(3.5 * u, 10 * u));
        p.drawLine(QPointF(7.5 * u, 10 * u), QPointF(11 * u, 10 * u));
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace

namespace {

class TerminalView;
class TopWindow;

}  // namespace

struct TerminalWindowApp::Impl final : display::WindowHost, platform::EventPump, QObject {
    TerminalWindowApp* owner = nullptr;
    std::unique_ptr<QApplication> app;
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
    std::string programName = "quillwin";
    display::TerminalWindow model;
    QtFonts fonts;
    QtDialogs dialogs;
    SingleInstance single;
    bool endThisInstance = false;
    bool closed = false;
    display::SoftCharLoader softChars;  // the host's soft characters being loaded
    int displayMode = -1;               // the mode last taken from the emulation
    display::GraphicsScreen graphics;   // the host's, painted instead of the text while shown
    uint64_t graphicsChanges = 0;       // its change count last painted
    TopWindow* top = nullptr;  // owned through deleteLater/unique_ptr below
    std::unique_ptr<QWidget> topOwner;
    TerminalView* view = nullptr;
    QScrollBar* hbar = nullptr;
    QScrollBar* vbar = nullptr;
    QMenuBar* menu = nullptr;
    std::map<int, QAction*> menuActions;
    bool pumpedFromMainLoop = true;
    QTimer cursorTimer, waitTimer;
    uint64_t delivered = 0;
    bool wasMaximized = false;
    QSize laidOutSize;  // the size the layout last gave the window
    QtClipboard clipboard;
    int pointerX = 0, pointerY = 0;  // client pixels of the last mouse event
    core::WindowMouse mouse{model.image, clipboard, dialogs};

    // Layout of the top-level window: menu bar, view, scroll bars.
    int MenuHeight() const;
    void PlaceChildren();
    void ApplyWindowStyle(uint32_t style);

    // WindowHost
    void ClientSize(int& w, int& h) override;
    bool IsMaximized() override;
    bool IsMinimized() override;
    void Maximize() override;
    void Restore() override;
    Rect WorkArea() override;
    Rect WindowRect() override;
    int NonClientHeight() override;
    bool HScrollShown() override { return hbar && !hbar->isHidden(); }
    bool VScrollShown() override { return vbar && !vbar->isHidden(); }
    display::FrameMetrics Frame() override;
    void MoveWindow(const display::LayoutResult& layout) override;
    void UseFont(const display::FontRequest& request) override;
    void SetScrollBars(int hRange, int hPos, int vRange, int vPos) override;
    void SetTitle(const std::string& title) override;
    void Invalidate(const Rect& r) override;
    void ScrollPixels(const Rect& area, int dy) override;
    void Bell(int kind) override;

    // EventPump
    bool PumpPending() override;
    void WaitForEvents(int timeoutMs) override;
    platform::FdWatchRegistry* Watches() override { return &watches; }

    // Descriptor watches: notifiers wake the toolkit's wait, a poll with no
    // timeout says exactly what is ready, and the callbacks run in PumpPending.
    platform::FdWatchRegistry watches;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    uint64_t notifierGeneration = ~uint64_t(0);
    void SyncNotifiers();
    bool PollWatches();
    bool justWaited = false;  // WaitForEvents slept and ran the events that woke it

    // A frame is shown at most once a refresh of the screen the window is
    // on (its rate as the display server tells it; 60 a second when it
    // tells none).
    std::chrono::microseconds FrameInterval() const;
    // Whether anything on the window blinks now: the caret (when it blinks,
    // is shown and has the focus) or text whose attribute blinks in the
    // display mode. The blink timer runs only then: an idle window with
    // nothing blinking sleeps.
    bool Blinks() const {
        const display::TerminalWindow& w = model;
        if (w.cursor.blinking && w.cursor.hasFocus && w.image.CursorVisible()) return true;
        const display::DisplayMode mode = w.settings.mode;
        if (mode != display::DisplayMode::BlBright && mode != display::DisplayMode::BlDim &&
            mode != display::DisplayMode::Full)
            return false;
        for (int row = 0; row < w.image.Rows(); ++row) {
            const auto* cells = w.image.RowCells(row);
            for (int c = 0; c < w.image.Columns(); ++c)
                if (display::AttributeBlinks(cells[c].attr, mode)) return true;
        }
        return false;
    }
    int laidOutColumns = 80, laidOutRows = 25;
    // When the last frame with changes was handed to the toolkit. A frame
    // after a still moment (none for two refreshes) opens a burst: the
    // pieces of one answer that arrive within the refresh after it are
    // each shown as they come, up to kBurstFrames; a flood has no still
    // moment and is shown once a refresh.
    static constexpr int kBurstFrames = 4;
    std::chrono::steady_clock::time_point lastFrame{}, burstStart{};
    int burstFrames = 0;
    void NoteFrame();
    // How long until the next frame may be shown; zero when it may now.
    // About to sleep, a burst's frames may be shown at once.
    std::chrono::microseconds UntilNextFrame(bool aboutToSleep = false) const;
    void FlushThrottled();

    bool eventFilter(QObject*, QEvent*) override {
        ++delivered;
        return false;
    }

    void RefreshLockKeys();
    void OnScrollAction(bool horizontal, int action);
};

namespace {

class TerminalView final : public QWidget {
public:
    explicit TerminalView(TerminalWindowApp::Impl& impl, QWidget* parent) : QWidget(parent), impl_(impl) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_InputMethodEnabled);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        QtCanvas canvas(p, impl_.fonts.RawFonts(), impl_.fonts.Ascent(), impl_.fonts.Font());
        impl_.model.clientWidth = width();
        impl_.model.clientHeight = height();
        for (const QRect& r : e->region())
            display::PaintWindow(impl_.model, &impl_.fonts, canvas, Rect{r.x(), r.y(), r.width(), r.height()});
    }
    bool focusNextPrevChild(bool) override { return false; }  // Tab is a key for the host
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        // Input-method windows open at the cursor cell.
        if (query == Qt::ImCursorRectangle) {
            const display::Rect r = display::CursorRect(display::MakePaintContext(impl_.model, nullptr));
            return QRect(r.x, r.y, r.w, r.h);
        }
        return QWidget::inputMethodQuery(query);
    }
    void inputMethodEvent(QInputMethodEvent* e) override {
        // A committed composition arrives as a key with text and no keysym.
        if (e->commitString().isEmpty() || !impl_.owner->onKey) return;
        keyboard::KeyEvent k;
        k.text = e->commitString().toStdString();
        impl_.owner->onKey(k, true);
    }
    void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }
    void focusInEvent(QFocusEvent*) override {
        display::OnFocus(impl_.model, impl_, true);
        impl_.RefreshLockKeys();
    }
    void focusOutEvent(QFocusEvent*) override { display::OnFocus(impl_.model, impl_, false); }
    void mousePressEvent(QMouseEvent* e) override { Mouse(e, WindowMouseEvent::Kind::Press); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, WindowMouseEvent::Kind::Release); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, WindowMouseEvent::Kind::DoubleClick); }
    void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, WindowMouseEvent::Kind::Move); }
    void wheelEvent(QWheelEvent* e) override {
        if (impl_.owner->onMouse) {
            WindowMouseEvent m;
            m.kind = WindowMouseEvent::Kind::Wheel;
            m.x = int(e->position().x());
            m.y = int(e->position().y());
            Cell(m);
            m.wheelDelta = e->angleDelta().y();
            impl_.owner->onMouse(m);
        }
        // Whole notches (120 eighths of a degree); touchpads send parts of one.
        wheelRest_ += e->angleDelta().y();
        const int notches = wheelRest_ / 120;
        wheelRest_ -= notches * 120;
        if (notches) impl_.mouse.Wheel(notches, e->modifiers() & Qt::AltModifier, impl_.pumpedFromMainLoop);
    }

private:
    // The desktop's copy and paste keys, kept from the host (their releases
    // too, so the host never sees half a key).
    bool ClipboardKey(QKeyEvent* e, bool press) {
        const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (mods == (Qt::ShiftModifier | Qt::ControlModifier) && e->key() == Qt::Key_C) {
            if (press) impl_.mouse.CopyToClipboard();
        } else if ((mods == (Qt::ShiftModifier | Qt::ControlModifier) && e->key() == Qt::Key_V) ||
                   (mods == Qt::ShiftModifier && e->key() == Qt::Key_Insert)) {
            if (press) impl_.mouse.PasteFrom(platform::ClipboardKind::Clipboard);
        } else {
            return false;
        }
        return true;
    }
    void Key(QKeyEvent* e, bool press) {
        // Reading the indicators is a round trip to the display server:
        // only a lock key changes them while the window has the focus (the
        // focus change and the blink timer follow the other windows'), so
        // the other keys go out without that wait.
        const int code = e->key();
        if (press && (code == Qt::Key_CapsLock || code == Qt::Key_NumLock || code == Qt::Key_ScrollLock))
            impl_.RefreshLockKeys();
        if (ClipboardKey(e, press)) return;
        if (!impl_.owner->onKey) return;
        keyboard::KeyEvent k = KeyEventFromQt(*e);
        const display::LockKeys& locks = impl_.model.status.keys;
        k.capsLock = locks.caps;
        k.numLock = locks.num;
        k.scrollLock = locks.scroll;
        impl_.owner->onKey(k, press);
    }
    void Cell(WindowMouseEvent& m) {
        const auto& g = impl_.model.geometry;
        m.column = g.firstVisibleCol + (m.x - g.leftMargin) / std::max(g.cellWidth, 1);
        m.row = g.firstVisibleRow + (m.y - g.topMargin) / std::max(g.cellHeight, 1);
    }
    void Mouse(QMouseEvent* e, WindowMouseEvent::Kind kind) {
        WindowMouseEvent m;
        m.kind = kind;
        m.x = int(e->position().x());
        m.y = int(e->position().y());
        Cell(m);
        m.button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2
                   : e->button() == Qt::MiddleButton ? 3 : 0;
        m.shift = e->modifiers() & Qt::ShiftModifier;
        m.control = e->modifiers() & Qt::ControlModifier;
        m.alt = e->modifiers() & Qt::AltModifier;
        if (impl_.owner->onMouse) impl_.owner->onMouse(m);
        ToWindowMouse(m, e->buttons());
    }
    void ToWindowMouse(const WindowMouseEvent& m, Qt::MouseButtons held) {
        using K = core::WindowMouse::Kind;
        const K kind = m.kind == WindowMouseEvent::Kind::Press     ? K::Press
                       : m.kind == WindowMouseEvent::Kind::Release ? K::Release
                       : m.kind == WindowMouseEvent::Kind::Move    ? K::Move
                                                                   : K::DoubleClick;
        engine::MouseButton button = m.button == 2 ? engine::MouseButton::Right
                                      : m.button == 3 ? engine::MouseButton::Middle
                                                      : engine::MouseButton::Left;
        if (kind == K::Move) {
            if (!(held & (Qt::LeftButton | Qt::RightButton))) return;
            button = held & Qt::LeftButton ? engine::MouseButton::Left : engine::MouseButton::Right;
        }
        if (kind != K::Move && m.button == 0) return;
        impl_.pointerX = m.x;
        impl_.pointerY = m.y;
        impl_.mouse.Event(kind, button, {m.column + 1, m.row + 1}, {m.shift, m.control, m.alt});
    }
    TerminalWindowApp::Impl& impl_;
    int wheelRest_ = 0;
};

class TopWindow final : public QWidget {
public:
    explicit TopWindow(TerminalWindowApp::Impl& impl) : impl_(impl) {}

protected:
    void resizeEvent(QResizeEvent*) override {
        impl_.PlaceChildren();
        int w, h;
        impl_.ClientSize(w, h);
        const bool maximized = isMaximized();
        if (impl_.wasMaximized && !maximized) impl_.model.restoring = true;
        // A size the program did not ask for came from the user (or the
        // window manager's limits): the font follows it.
        const bool byUser = isVisible() && !maximized && !impl_.wasMaximized && size() != impl_.laidOutSize;
        display::FitFontToWindow(impl_.model, impl_, impl_.fonts, w, h, maximized, byUser);
        if (impl_.wasMaximized && !maximized) {
            impl_.wasMaximized = false;
            display::LayoutWindow(impl_.model, impl_);
        }
        impl_.wasMaximized = maximized;
    }
    void moveEvent(QMoveEvent*) override {
        const QRect f = frameGeometry();
        display::OnWindowMoved(impl_.model, Rect{f.x(), f.y(), f.width(), f.height()});
    }
    void closeEvent(QCloseEvent* e) override {
        if (impl_.owner->onCloseRequest && !impl_.owner->onCloseRequest()) {
            e->ignore();
            return;
        }
        impl_.closed = true;
        e->accept();
    }

private:
    TerminalWindowApp::Impl& impl_;
};

}  // namespace

// ---- the window host ----

int TerminalWindowApp::Impl::MenuHeight() const {
    return menu && !menu->isHidden() ? menu->sizeHint().height() : 0;
}

void TerminalWindowApp::Impl::PlaceChildren() {
    if (!top) return;
    const int mh = MenuHeight();
    const int sbw = VScrollShown() ? vbar->sizeHint().width() : 0;
    const int sbh = HScrollShown() ? hbar->sizeHint().height() : 0;
    if (menu && mh) menu->setGeometry(0, 0, top->width(), mh);
    const int w = std::max(0, top->width() - sbw), h = std::max(0, top->height() - mh - sbh);
    view->setGeometry(0, mh, w, h);
    if (sbw) vbar->setGeometry(w, mh, sbw, h);
    if (sbh) hbar->setGeometry(0, mh + h, w, sbh);
}

void TerminalWindowApp::Impl::ApplyWindowStyle(uint32_t style) {
    // Without a minimise or maximise box the window manager offers none (and
    // a restore has nothing to undo).
    constexpr uint32_t kMinimizeBox = 0x00020000, kMaximizeBox = 0x00010000;
    const bool visible = top->isVisible();
    top->setWindowFlag(Qt::WindowMinimizeButtonHint, style & kMinimizeBox);
    top->setWindowFlag(Qt::WindowMaximizeButtonHint, style & kMaximizeBox);
    if (visible && !top->isVisible()) top->show();  // changing flags hides a shown window
}

void TerminalWindowApp::Impl::ClientSize(int& w, int& h) {
    // From the top-level size, so it is right even before the children are placed.
    const int sbw = VScrollShown() ? vbar->sizeHint().width() : 0;
    const int sbh = HScrollShown() ? hbar->sizeHint().height() : 0;
    w = std::max(0, top->width() - sbw);
    h = std::max(0, top->height() - MenuHeight() - sbh);
}

bool TerminalWindowApp::Impl::IsMaximized() { return top->isMaximized(); }
bool TerminalWindowApp::Impl::IsMinimized() { return top->isMinimized(); }
void TerminalWindowApp::Impl::Maximize() {
    // Without a window manager nobody acts on the maximised state: take the
    // work area first (a window manager puts its own in place).
    if (QScreen* s = top->screen(); s && !top->isMaximized()) top->setGeometry(s->availableGeometry());
    top->showMaximized();
}
void TerminalWindowApp::Impl::Restore() { top->showNormal(); }

Rect TerminalWindowApp::Impl::WorkArea() {
    QScreen* s = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    if (!s) return Rect{0, 0, 1280, 1024};
    const QRect r = QGuiApplication::screens().size() > 1 ? s->availableVirtualGeometry()
                                                           : s->availableGeometry();
    return Rect{r.x(), r.y(), r.width(), r.height()};
}

Rect TerminalWindowApp::Impl::WindowRect() {
    const QRect f = top->frameGeometry();
    return Rect{f.x(), f.y(), f.width(), f.height()};
}

int TerminalWindowApp::Impl::NonClientHeight() {
    int w, h;
    ClientSize(w, h);
    return top->frameGeometry().height() - h;
}

display::FrameMetrics TerminalWindowApp::Impl::Frame() {
    display::FrameMetrics f;
    // The window manager draws the real frame; the cells keep a small margin
    // of this size from the client edge.
    f.frameWidth = f.frameHeight = 4;
    f.scrollBarWidth = vbar ? vbar->sizeHint().width() : 16;
    f.scrollBarHeight = hbar ? hbar->sizeHint().height() : 16;
    return f;
}

void TerminalWindowApp::Impl::MoveWindow(const display::LayoutResult& r) {
    const int sbw = VScrollShown() ? vbar->sizeHint().width() : 0;
    const int sbh = HScrollShown() ? hbar->sizeHint().height() : 0;
    const int w = std::clamp(r.clientWidth + sbw, 1, 16384);
    const int h = std::clamp(r.clientHeight + MenuHeight() + sbh, 1, 16384);
    laidOutSize = QSize(w, h);
    if (top->width() != w || top->height() != h) top->resize(w, h);
    const QPoint now = top->frameGeometry().topLeft();
    if (now != QPoint(r.window.x, r.window.y) && top->isVisible()) top->move(r.window.x, r.window.y);
    PlaceChildren();
}

void TerminalWindowApp::Impl::UseFont(const display::FontRequest& request) {
    fonts.SetScreenFont(request, model.settings.fontAlternatives);
    if (view) view->update();
}

void TerminalWindowApp::Impl::SetScrollBars(int hRange, int hPos, int vRange, int vPos) {
    const bool hWas = HScrollShown(), vWas = VScrollShown();
    const auto& g = model.geometry;
    hbar->setRange(0, hRange);
    hbar->setPageStep(std::max(1, g.visibleCols / 2));
    hbar->setValue(hPos);
    vbar->setRange(0, vRange);
    vbar->setPageStep(std::max(1, g.visibleRows));
    vbar->setValue(vPos);
    hbar->setVisible(hRange > 0);
    vbar->setVisible(vRange > 0);
    if (hWas != HScrollShown() || vWas != VScrollShown()) PlaceChildren();
}

void TerminalWindowApp::Impl::SetTitle(const std::string& title) {
    top->setWindowTitle(QString::fromStdString(title));
    QGuiApplication::setApplicationDisplayName(QString());
}

void TerminalWindowApp::Impl::Invalidate(const Rect& r) {
    if (!r.Empty()) view->update(QRect(r.x, r.y, r.w, r.h));
}

void TerminalWindowApp::Impl::ScrollPixels(const Rect& area, int dy) {
    if (!area.Empty() && dy != 0) view->scroll(0, dy, QRect(area.x, area.y, area.w, area.h));
}

void TerminalWindowApp::Impl::Bell(int) {
    // No tone generator on the desktop: every kind is the system's bell.
    QApplication::beep();
}

void TerminalWindowApp::Impl::RefreshLockKeys() {
    display::LockKeys keys = ReadLockKeys();
    auto& s = model.status;
    if (keys.caps == s.keys.caps && keys.num == s.keys.num && keys.scroll == s.keys.scroll) return;
    s.keys = keys;
    display::DrawStatusLine(model);
}

void TerminalWindowApp::Impl::OnScrollAction(bool horizontal, int action) {
    using display::ScrollAction;
    QScrollBar* bar = horizontal ? hbar : vbar;
    ScrollAction a;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: a = ScrollAction::LineBack; break;
        case QAbstractSlider::SliderSingleStepAdd: a = ScrollAction::LineForward; break;
        case QAbstractSlider::SliderPageStepSub: a = ScrollAction::PageBack; break;
        case QAbstractSlider::SliderPageStepAdd: a = ScrollAction::PageForward; break;
        case QAbstractSlider::SliderToMinimum: a = ScrollAction::Start; break;
        case QAbstractSlider::SliderToMaximum: a = ScrollAction::End; break;
        case QAbstractSlider::SliderMove: a = ScrollAction::Thumb; break;
        default: return;
    }
    display::OnScroll(model, *this, horizontal, a, bar->sliderPosition());
}

// ---- the event pump ----

void TerminalWindowApp::Impl::SyncNotifiers() {
    if (notifierGeneration == watches.Generation()) return;
    notifierGeneration = watches.Generation();
    notifiers.clear();
    for (const auto& e : watches.Entries()) {
        auto add = [&](QSocketNotifier::Type type) {
            notifiers.push_back(std::make_unique<QSocketNotifier>(qintptr(e.fd), type));
            notifiers.back()->setEnabled(false);  // WaitForEvents turns them on to sleep
        };
        if (e.events & platform::kFdRead) add(QSocketNotifier::Read);
        if (e.events & platform::kFdWrite) add(QSocketNotifier::Write);
        if (e.events & platform::kFdUrgent) add(QSocketNotifier::Exception);
    }
}

bool TerminalWindowApp::Impl::PollWatches() {
    std::vector<pollfd> fds;
    std::vector<int> ids;
    for (const auto& e : watches.Entries()) {
        if (e.events == 0) continue;  // paused
        short want = 0;
        if (e.events & platform::kFdRead) want |= POLLIN;
        if (e.events & platform::kFdWrite) want |= POLLOUT;
        if (e.events & platform::kFdUrgent) want |= POLLPRI;
        fds.push_back(pollfd{e.fd, want, 0});
        ids.push_back(e.id);
    }
    if (fds.empty() || ::poll(fds.data(), nfds_t(fds.size()), 0) <= 0) return false;
    bool any = false;
    for (size_t i = 0; i < fds.size(); ++i) {
        const short got = fds[i].revents;
        if (!got) continue;
        unsigned ready = 0;
        if (got & POLLIN) ready |= platform::kFdRead;
        if (got & POLLOUT) ready |= platform::kFdWrite;
        if (got & POLLPRI) ready |= platform::kFdUrgent;
        if (got & (POLLHUP | POLLERR | POLLNVAL)) ready |= platform::kFdHangup;
        watches.MarkReady(ids[i], ready);
        any = true;
    }
    return any;
}

std::chrono::microseconds TerminalWindowApp::Impl::FrameInterval() const {
    const QScreen* s = top && top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    const double rate = s ? s->refreshRate() : 0;
    return std::chrono::microseconds(int64_t(1e6 / (rate >= 20 && rate <= 500 ? rate : 60)));
}

std::chrono::microseconds TerminalWindowApp::Impl::UntilNextFrame(bool aboutToSleep) const {
    const auto now = std::chrono::steady_clock::now();
    const auto interval = FrameInterval();
    if (aboutToSleep && burstFrames < kBurstFrames && now - burstStart < interval) return {};
    return std::max(std::chrono::microseconds(0), std::chrono::ceil<std::chrono::microseconds>(lastFrame + interval - now));
}

void TerminalWindowApp::Impl::NoteFrame() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFrame >= 2 * FrameInterval()) {
        burstStart = now;
        burstFrames = 0;
    }
    ++burstFrames;
    lastFrame = now;
}

void TerminalWindowApp::Impl::FlushThrottled() {
    // Under a flood of output the screen changes far faster than anyone can
    // see: repaint at most at the display's pace; the damage meanwhile
    // merges (many scrolls become one repaint).
    if (UntilNextFrame().count() == 0) owner->Flush();
}

bool TerminalWindowApp::Impl::PumpPending() {
    FlushThrottled();
    const uint64_t before = delivered;
    // Right after a wait its events have just run and its poll has just
    // looked at the descriptors: the key or the bytes that ended it are
    // handled without a second turn of the toolkit's loop.
    if (!justWaited) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The wait before found the descriptors ready, or none were: a
        // pseudo-terminal polled again costs the kernel a flush of its buffers.
        if (!watches.AnyReady()) PollWatches();
    }
    justWaited = false;
    const bool dispatched = watches.DispatchReady();
    SyncNotifiers();
    FlushThrottled();
    return dispatched || delivered != before;
}

void TerminalWindowApp::Impl::WaitForEvents(int timeoutMs) {
    SyncNotifiers();
    if (watches.AnyReady() || PollWatches() || timeoutMs == 0) {
        FlushThrottled();
        return;
    }
    // About to sleep: the window shows everything first, at once in a
    // burst after a still moment (an echo is painted as soon as each of its
    // pieces is read), else when the frame falls due, so that a flood that
    // pauses for a moment is not painted at every pause.
    const auto untilFrame = std::chrono::ceil<std::chrono::milliseconds>(UntilNextFrame(true));
    if (untilFrame.count() == 0 || !model.image.PendingDamage().Any()) owner->Flush();
    else if (timeoutMs < 0 || timeoutMs > untilFrame.count()) timeoutMs = int(untilFrame.count());
    // Waiting runs the events that end the wait; the next PumpPending finds
    // whatever else arrived. Without a timeout only an event (input, a
    // descriptor, the window's own blink timer) ends it.
    // The descriptors' notifiers wake the event loop only here: the pump's
    // own polls look at the descriptors, and the toolkit's polls of a busy
    // pseudo-terminal between would be work for nothing.
    if (timeoutMs > 0) waitTimer.start(timeoutMs);
    for (auto& n : notifiers) n->setEnabled(true);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (auto& n : notifiers) n->setEnabled(false);
    waitTimer.stop();
    PollWatches();
    justWaited = true;
}

// ---- the application object ----

TerminalWindowApp::TerminalWindowApp() : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    Impl* m = impl_.get();
    // The selection is inverted over whatever was painted beneath it.
    m->model.selection = [m](display::Canvas& canvas, const display::Rect& update) {
        const display::PaintContext ctx = display::MakePaintContext(m->model, nullptr);
        for (const display::RowSpan& s : m->mouse.Highlight())
            canvas.InvertRect(display::Intersect(display::CellRect(ctx, s.first - 1, s.last - 1, s.row - 1, s.row - 1), update));
    };
    m->mouse.onHighlightChanged = [m] {
        if (m->view) m->view->update();
    };
    // A copy carries the picture of its cells too, drawn without the highlight.
    m->mouse.onCopyPicture = [m](display::CellPos from, display::CellPos to) {
        if (!m->view) return;
        const display::PaintContext ctx = display::MakePaintContext(m->model, nullptr);
        const display::Rect r = display::CellRect(ctx, from.col - 1, to.col - 1, from.row - 1, to.row - 1);
        auto selection = std::exchange(m->model.selection, nullptr);
        const QPixmap picture = m->view->grab(QRect(r.x, r.y, r.w, r.h));
        m->model.selection = std::move(selection);
        m->clipboard.AddPicture(picture.toImage());
    };
    // The background picture follows the pointer: contrast across, brightness down.
    m->mouse.onAdjustPicture = [m] {
        int contrast = m->model.settings.picture.contrast, brightness = m->model.settings.picture.brightness;
        display::ContrastFromMouse(m->pointerX, m->pointerY, m->model.clientWidth, m->model.clientHeight, contrast,
                                   brightness);
        display::AdjustPicture(m->model, *m, contrast, brightness);
    };
    // A right or middle click with a double-click action waits the system's
    // double-click time before it acts.
    m->mouse.onWaitForDoubleClick = [m] {
        QTimer::singleShot(QApplication::doubleClickInterval(), m->top, [m] { m->mouse.DoubleClickTimeOver(); });
    };
}

TerminalWindowApp::~TerminalWindowApp() {
    if (impl_->app) impl_->app->removeEventFilter(impl_.get());
    else if (qApp) qApp->removeEventFilter(impl_.get());
    impl_->notifiers.clear();
    impl_->topOwner.reset();
    impl_->cursorTimer.stop();
    impl_.reset();
}

std::unique_ptr<TerminalWindowApp> TerminalWindowApp::Create(int& argc, char** argv,
                                                             const display::DisplaySettings& settings,
                                                             std::string& error) {
    ::Display* probe = nullptr;
    if (!ProbeDisplay(error, QApplication::instance() ? nullptr : &probe)) return nullptr;
    std::unique_ptr<TerminalWindowApp> self(new TerminalWindowApp());
    Impl& m = *self->impl_;
    if (!QApplication::instance()) {
        if (argc > 0 && argv && argv[0]) m.programName = argv[0];
        m.argv[0] = m.programName.data();
        m.argc = 1;
        m.app = std::make_unique<QApplication>(m.argc, m.argv);
    }
    if (probe) XCloseDisplay(probe);
    (void)argc;
    qApp->installEventFilter(&m);
    m.waitTimer.setSingleShot(true);
    // A watch that goes takes its notifiers at once: its descriptor may be
    // closed next, and a notifier left on a closed descriptor makes the
    // toolkit complain at its next wait (in a dialog's loop too).
    m.watches.onUnwatch = [&m] { m.SyncNotifiers(); };

    if (settings.singleInstance == 1 || settings.singleInstance == 2) {
        if (m.single.Claim(settings.singleInstance) == SingleInstance::Outcome::EndThisInstance) {
            m.endThisInstance = true;
            return self;
        }
    }

    m.model.settings = settings;
    if (QScreen* s = QGuiApplication::primaryScreen()) m.model.dpi = int(s->logicalDotsPerInchY() + 0.5);
    m.dialogs.parent = nullptr;
    m.topOwner = std::make_unique<TopWindow>(m);
    m.top = static_cast<TopWindow*>(m.topOwner.get());
    m.top->setAttribute(Qt::WA_DeleteOnClose, false);
    m.view = new TerminalView(m, m.top);
    m.hbar = new QScrollBar(Qt::Horizontal, m.top);
    m.vbar = new QScrollBar(Qt::Vertical, m.top);
    m.hbar->hide();
    m.vbar->hide();
    m.menu = new QMenuBar(m.top);
    m.menu->hide();
    m.dialogs.parent = m.top;
    QObject::connect(m.hbar, &QAbstractSlider::actionTriggered, m.top,
                     [&m](int a) { m.OnScrollAction(true, a); });
    QObject::connect(m.vbar, &QAbstractSlider::actionTriggered, m.top,
                     [&m](int a) { m.OnScrollAction(false, a); });
    m.single.onRaise = [&m] {
        if (m.top->isMinimized()) m.top->showNormal();
        m.top->raise();
        m.top->activateWindow();
    };
    m.single.onCloseRequest = [&m] { m.top->close(); };
    if (settings.singleInstance == 0) m.single.Claim(0);

    m.ApplyWindowStyle(settings.windowStyle);
    m.top->setWindowIcon(ProgramIcon());
    // Logging out asks the same question as closing the window.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, m.top, [self = self.get()](QSessionManager& sm) {
        if (self->onCloseRequest && !self->onCloseRequest()) sm.cancel();
    });
    m.model.image.onBeep = [&m] { m.Bell(0); };
    m.model.image.SetNormalAttribute(m.model.normalAttribute);
    if (settings.trackPosition && settings.narrow.left != display::kUnsetPosition)
        m.top->move(settings.narrow.left, settings.narrow.top);
    display::CreateWindowModel(m.model, m, m.fonts);

    // The caret-blink time is a full period; each half is one timer step.
    // The caret and blinking text share the one timer, so an idle window
    // wakes once a half period, not twice.
    const int half = std::max(100, QGuiApplication::styleHints()->cursorFlashTime() / 2);
    m.cursorTimer.setInterval(half);
    QObject::connect(&m.cursorTimer, &QTimer::timeout, [&m] {
        display::OnCursorBlink(m.model, m);
        display::OnAttributeBlink(m.model, m);
        // Lock keys change in other windows too; the indicators follow
        // while the timer runs, and at the next key or focus change otherwise.
        m.RefreshLockKeys();
        if (!m.Blinks()) m.cursorTimer.stop();  // Flush starts it again
    });

    if (settings.narrow.maximized) m.Maximize();
    else m.top->show();
    m.view->setFocus();
    if (!settings.picture.file.empty()) {
        std::string why;
        if (!self->LoadPicture(settings.picture.file, why)) m.dialogs.Message("QuillWin", why);
    }
    m.cursorTimer.start();
    display::DrawStatusLine(m.model);
    self->Flush();
    return self;
}

void TerminalWindowApp::ApplySettings(const display::DisplaySettings& settings) {
    Impl& m = *impl_;
    if (!m.top) return;
    const bool wasMaximized = m.model.settings.narrow.maximized;
    const std::string oldPicture = m.model.settings.picture.file;
    m.model.settings = settings;
    m.ApplyWindowStyle(settings.windowStyle);
    display::CreateWindowModel(m.model, m, m.fonts);
    if (settings.narrow.maximized && !wasMaximized) m.Maximize();
    if (settings.picture.file != oldPicture) {
        if (settings.picture.file.empty()) {
            display::RemovePicture(m.model, m);
        } else {
            std::string why;
            if (!LoadPicture(settings.picture.file, why)) m.dialogs.Message("QuillWin", why);
        }
    }
    display::DrawStatusLine(m.model);
    Flush();
}

bool TerminalWindowApp::EndThisInstance() const { return impl_->endThisInstance; }
platform::DisplaySink& TerminalWindowApp::Display() { return impl_->model.image; }
platform::EventPump& TerminalWindowApp::Pump() { return *impl_; }
platform::Dialogs& TerminalWindowApp::Dialogs() { return impl_->dialogs; }
display::TerminalWindow& TerminalWindowApp::Model() { return impl_->model; }
display::FontSystem& TerminalWindowApp::Fonts() { return impl_->fonts; }

bool TerminalWindowApp::SetScreenFont(const std::vector<std::string>& words) {
    return display::SetScreenFont(impl_->model, *impl_, impl_->fonts, words);
}

bool TerminalWindowApp::ScreenSizeChanged() {
    return display::ApplySizeClassFont(impl_->model, *impl_, impl_->fonts);
}

void TerminalWindowApp::UpdateTitle() { display::UpdateTitle(impl_->model, *impl_); }
void TerminalWindowApp::DrawStatusLine() { display::DrawStatusLine(impl_->model); }
void TerminalWindowApp::SetDisplayMode(display::DisplayMode mode) {
    display::SetDisplayMode(impl_->model, *impl_, mode);
}
void TerminalWindowApp::SetPalette(const display::Palette& palette) {
    display::SetPalette(impl_->model, *impl_, palette);
}
bool TerminalWindowApp::LoadPicture(const std::string& path, std::string& error) {
    return display::LoadPicture(impl_->model, *impl_, path, DecodePicture, error);
}
void TerminalWindowApp::LoadSoftCharacters() { impl_->view->update(); }
void TerminalWindowApp::Bell(int kind) { impl_->Bell(kind); }

bool TerminalWindowApp::EditColours(display::ColourSettings& colours,
                                    const display::ColourTableConverter& convert) {
    if (!qt::EditColours(impl_->top, colours, convert)) return false;
    impl_->model.settings.mode = colours.mode;
    impl_->model.normalAttribute = colours.table[0];
    impl_->model.image.SetNormalAttribute(colours.table[0]);
    display::SetPalette(impl_->model, *impl_, colours.palette);
    return true;
}

namespace {

// A caption as Qt shows it: the accelerator hint after a tab, right-aligned.
QString MenuText(const std::string& caption) {
    std::string text = caption;
    std::replace(text.begin(), text.end(), settings::kHintMark, '\t');
    return QString::fromStdString(text);
}

void AddItems(TerminalWindowApp& app, QMenu* menu, const settings::Menu& items, std::map<int, QAction*>& actions) {
    for (const auto& item : items) {
        if (item.IsSeparator()) {
            menu->addSeparator();
        } else if (item.IsSubmenu()) {
            AddItems(app, menu->addMenu(MenuText(item.caption)), item.items, actions);
        } else {
            QAction* a = menu->addAction(MenuText(item.caption));
            const int id = item.id;
            QObject::connect(a, &QAction::triggered, menu, [&app, id] {
                if (app.onMenuCommand) app.onMenuCommand(id);
            });
            actions[id] = a;
        }
    }
}

void ApplyLooks(const settings::MenuLooks& looks, const std::map<int, QAction*>& actions) {
    for (const auto& [id, look] : looks) {
        auto it = actions.find(id);
        if (it == actions.end()) continue;
        QAction* a = it->second;
        a->setEnabled(look.enabled);
        // Only the items that carry a check mark now show one.
        a->setCheckable(look.checked);
        a->setChecked(look.checked);
        if (!look.caption.empty()) a->setText(MenuText(look.caption));
    }
}

}  // namespace

void TerminalWindowApp::SetMenus(const settings::Menu& menus) {
    Impl& m = *impl_;
    m.menu->clear();
    m.menuActions.clear();
    for (const auto& top : menus) {
        if (!top.IsSubmenu()) continue;
        // No mnemonics on the bar itself: Alt with a letter belongs to the
        // terminal (the program's own Alt keys, Meta for the host).
        QString title = MenuText(top.caption);
        title.remove('&');
        QMenu* menu = m.menu->addMenu(title);
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this] {
            if (onMenuOpen) onMenuOpen(impl_->pumpedFromMainLoop);
        });
        AddItems(*this, menu, top.items, m.menuActions);
    }
    const bool show = !menus.empty();
    if (show != !m.menu->isHidden()) {
        m.menu->setVisible(show);
        display::LayoutWindow(m.model, m);
    }
}

void TerminalWindowApp::ShowMenuLooks(const settings::MenuLooks& looks) { ApplyLooks(looks, impl_->menuActions); }

int TerminalWindowApp::PopupMenu(const settings::Menu& items, const settings::MenuLooks& looks) {
    QMenu popup(impl_->top);
    std::map<int, QAction*> actions;
    int chosen = 0;
    // The pop-up answers with the item; nothing reaches onMenuCommand.
    auto hook = std::exchange(onMenuCommand, [&chosen](int id) { chosen = id; });
    AddItems(*this, &popup, items, actions);
    ApplyLooks(looks, actions);
    popup.exec(QCursor::pos());
    onMenuCommand = std::move(hook);
    return chosen;
}

void TerminalWindowApp::ShowAbout(const std::vector<std::string>& lines, int closeAfterSeconds, bool withoutOk) {
    QString text;
    for (const auto& l : lines) text += QString::fromStdString(l) + "\n";
    auto* box = new QMessageBox(QMessageBox::Information, "QuillWin", text.trimmed(),
                                withoutOk ? QMessageBox::NoButton : QMessageBox::Ok, impl_->top);
    box->setWindowIcon(ProgramIcon());
    box->setIconPixmap(ProgramIcon().pixmap(64, 64));
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (closeAfterSeconds <= 0) {
        box->exec();
        return;
    }
    // The splash: shown while the program goes on starting, closed by its timer.
    box->setModal(false);
    QTimer::singleShot(closeAfterSeconds * 1000, box, &QWidget::close);
    box->show();
}

std::optional<core::WindowPort::MouseCell> TerminalWindowApp::CellUnderMouse() const {
    const Impl& m = *impl_;
    const display::CellPos at = m.mouse.LastCell();
    const auto& image = m.model.image;
    if (at.row < 1 || at.col < 1 || at.row > image.Rows() || at.col > image.Columns()) return std::nullopt;
    MouseCell cell;
    cell.ch = char16_t(image.At(at.row - 1, at.col - 1).ch);
    cell.row = at.row;
    cell.col = at.col;
    cell.font = m.model.font.face;
    return cell;
}

std::optional<core::WindowPort::FontChoice> TerminalWindowApp::ChooseFont(std::string_view title,
                                                                         const FontChoice& start, bool fixedPitchOnly) {
    QFont initial(QString::fromStdString(start.face));
    initial.setPointSizeF(start.points > 0 ? start.points : 10);
    initial.setBold(start.bold);
    QFontDialog::FontDialogOptions options;
    if (fixedPitchOnly) options |= QFontDialog::MonospacedFonts;
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, impl_->top, QString::fromUtf8(title.data(), int(title.size())), options);
    if (!ok) return std::nullopt;
    return FontChoice{f.family().toStdString(), f.pointSizeF(), f.bold()};
}

bool TerminalWindowApp::EditKeys(keyboard::KeyMap& map, const std::function<void(uint16_t)>& play) {
    RunKeyEditor(impl_->top, map, play);
    return true;
}

std::optional<int> TerminalWindowApp::EditForm(const settings::Form& form, settings::Record& shadow, int page) {
    impl_->mouse.ImageChanged();  // a selection does not outlive the dialog's changes
    return RunFormDialog(impl_->top, form, shadow, page);
}

std::optional<core::MarkedRegion> TerminalWindowApp::Marked() const {
    const auto& selection = impl_->mouse.Selection();
    if (!selection) return std::nullopt;
    return core::MarkedRegion{int(selection->type), selection->anchor.row, selection->anchor.col, selection->end.row,
                              selection->end.col};
}

bool TerminalWindowApp::WindowAction(settings::MenuAction action) {
    using settings::MenuAction;
    Impl& m = *impl_;
    switch (action) {
    case MenuAction::Copy: m.mouse.CopyToClipboard(); return true;
    case MenuAction::Paste: m.mouse.PasteFrom(platform::ClipboardKind::Clipboard); return true;
    case MenuAction::CopyAndPaste:
        m.mouse.CopyToClipboard();
        m.mouse.PasteFrom(platform::ClipboardKind::Clipboard);
        return true;
    case MenuAction::Zoom:
        if (m.IsMaximized()) m.Restore();
        else m.Maximize();
        return true;
    default: return false;
    }
}

bool TerminalWindowApp::Closed() const { return impl_->closed; }

bool TerminalWindowApp::ScreenPixels(int& width, int& height) const {
    QScreen* s = impl_->top && impl_->top->screen() ? impl_->top->screen() : QGuiApplication::primaryScreen();
    if (!s) return false;
    width = s->geometry().width();
    height = s->geometry().height();
    return width > 0 && height > 0;
}

QWidget* TerminalWindowApp::MediaHost() const { return impl_->view; }

std::optional<core::WindowPixels> TerminalWindowApp::PixelSizes() const {
    if (!impl_->top) return std::nullopt;
    core::WindowPixels p;
    const Rect frame = impl_->WindowRect(), work = impl_->WorkArea();
    p.windowWidth = frame.w;
    p.windowHeight = frame.h;
    impl_->ClientSize(p.clientWidth, p.clientHeight);
    p.maxWidth = work.w;
    p.maxHeight = work.h;
    return p;
}

bool TerminalWindowApp::Create(const core::StartupOptions&) { return true; }  // made before the program
void TerminalWindowApp::Pump(bool fromMainLoop) {
    impl_->pumpedFromMainLoop = fromMainLoop;
    impl_->PumpPending();
}
void TerminalWindowApp::WaitForEvents(int timeoutMs) { impl_->WaitForEvents(timeoutMs); }
void TerminalWindowApp::Message(std::string_view text) { impl_->dialogs.Message("QuillWin", text); }

void TerminalWindowApp::Attach(core::WindowEvents& events) {
    onKey = [&events](const keyboard::KeyEvent& key, bool press) {
        if (press) events.KeyPressed(key);
    };
    onCloseRequest = [&events] { return events.CloseRequested(); };
    onMenuCommand = [&events](int id) { events.MenuChosen(id); };
    onMenuOpen = [&events](bool atTop) { events.MenuOpening(atTop); };
    onSplash = [&events] { events.SplashWanted(); };
    impl_->mouse.Attach(&events);
}

void TerminalWindowApp::SetUrlOpener(platform::UrlOpener* opener) { impl_->mouse.SetUrlOpener(opener); }

void TerminalWindowApp::ShowStatus(std::string_view text) {
    auto& status = impl_->model.status;
    status.text = std::u16string(text.begin(), text.end());
    if (status.text.empty()) status.text = display::DefaultStatusText();
    DrawStatusLine();
}

void TerminalWindowApp::ShowIndicators(const core::StatusIndicators& indicators) {
    impl_->model.status.indicators = indicators;
    DrawStatusLine();
}

void TerminalWindowApp::ApplySettings(const settings::Record& record) {
    impl_->mouse.SetBlockType(display::BlockType(std::min<int>(settings::Get(record, settings::kBlockType), 2)));
    ApplySettings(display::DisplaySettingsFromRecord(record));
}

platform::Clipboard* TerminalWindowApp::DesktopClipboard() { return &impl_->clipboard; }

bool TerminalWindowApp::SetWindowState(WindowState state) {
    Impl& m = *impl_;
    if (!m.top) return false;
    switch (state) {
        case WindowState::kMaximized: m.top->showMaximized(); break;
        case WindowState::kNormal: m.top->showNormal(); break;
        case WindowState::kMinimized: m.top->showMinimized(); break;
    }
    return true;
}

void TerminalWindowApp::StoreSettings(settings::Record& record) {
    display::StoreDisplaySettings(record, impl_->model.settings);
}

void TerminalWindowApp::UpdateTitle(const core::TitleFacts& facts) {
    display::TitleInput& t = impl_->model.title;
    // The title is composed from the window's settings: TITLE changes them.
    impl_->model.settings.title = facts.titleSetting;
    t.hostTitle = facts.hostTitle;
    t.connected = facts.connected;
    t.serialOrModem = facts.serialOrModem;
    t.hostName = facts.hostName;
    UpdateTitle();
}

// The window paints with the emulation's display mode and colours.
void TerminalWindowApp::FollowScreen(const core::ScreenLook& look) {
    display::TerminalWindow& m = impl_->model;
    if (m.reverseScreen != look.reverseScreen) {
        m.reverseScreen = look.reverseScreen;
        if (impl_->view) impl_->view->update();
    }
    m.normalAttribute = look.normalAttribute;
    m.status.statusColour = look.statusColour;
    m.status.indicatorColour = look.normalAttribute;
    if (look.displayMode != impl_->displayMode && look.displayMode >= 0 && look.displayMode <= 5) {
        impl_->displayMode = look.displayMode;
        SetDisplayMode(display::DisplayMode(look.displayMode));
    }
    // The host's graphics screen is painted whole when it comes, changes or goes.
    if (impl_->graphics.changes != impl_->graphicsChanges) {
        impl_->graphicsChanges = impl_->graphics.changes;
        m.graphics = &impl_->graphics;
        if (impl_->view) impl_->view->update();
    }
}

void TerminalWindowApp::EnterGraphics() { display::EnterGraphics(impl_->graphics); }
void TerminalWindowApp::LeaveGraphics() { display::LeaveGraphics(impl_->graphics); }
void TerminalWindowApp::ClearGraphics() { display::ClearGraphics(impl_->graphics); }
void TerminalWindowApp::HomeGraphics() { display::HomeGraphics(impl_->graphics); }
void TerminalWindowApp::SixelData(uint8_t b) { display::SixelByte(impl_->graphics, b); }
void TerminalWindowApp::EndSixel() { display::EndSixel(impl_->graphics); }

bool TerminalWindowApp::BeginSoftCharacters(const std::vector<int>& params) {
    impl_->softChars.Begin(impl_->model.softChars, params);
    return true;
}

void TerminalWindowApp::SoftCharacterData(uint8_t b) {
    if (impl_->softChars.Active() && !impl_->softChars.Feed(b)) impl_->softChars.End();
}

void TerminalWindowApp::EndSoftCharacters() {
    impl_->softChars.End();
    LoadSoftCharacters();
}

void TerminalWindowApp::Flush() {
    Impl& m = *impl_;
    if (!m.view) return;
    if (m.model.image.PendingDamage().Any()) m.NoteFrame();
    // The screen buffer changed the image's size: the size class's font and
    // a new layout, as for every screen-size change.
    if (m.model.image.Columns() != m.laidOutColumns || m.model.image.Rows() != m.laidOutRows) {
        m.laidOutColumns = m.model.image.Columns();
        m.laidOutRows = m.model.image.Rows();
        if (!display::ApplySizeClassFont(m.model, m, m.fonts)) display::LayoutWindow(m.model, m);
    }
    // A change of the screen's text removes the selection over it; the
    // status line's own updates do not.
    const display::Damage& d = m.model.image.PendingDamage();
    bool textChanged = d.all || !d.scrolls.empty();
    for (int r = 0; r + 1 < int(d.rows.size()) && !textChanged; ++r) textChanged = d.rows[r].first <= d.rows[r].second;
    if (textChanged) m.mouse.ImageChanged();
    display::FlushDamage(m.model, m);
    if (!m.cursorTimer.isActive() && m.Blinks()) m.cursorTimer.start();
}

display::Picture TerminalWindowApp::Grab() {
    Flush();
    QImage img = impl_->view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    display::Picture p;
    p.width = img.width();
    p.height = img.height();
    p.pixels.resize(size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < p.width; ++x) p.pixels[size_t(y) * p.width + x] = line[x] & 0xFFFFFF;
    }
    return p;
}

unsigned long TerminalWindowApp::NativeWindowId() { return impl_->top ? impl_->top->winId() : 0; }

void TerminalWindowApp::AppendTextWindow(std::string_view title, std::string_view line) {
    qt::AppendTextWindow(impl_->top, title, line);
}

}  // namespace qw::platform::qt
