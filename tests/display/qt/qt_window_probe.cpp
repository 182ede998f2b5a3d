// Painting probes through the Qt canvas and the Qt window, offscreen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>

#include "display/paint.h"
#include "platform/fd_watch.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_colour_dialog.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_picture.h"
#include "platform/qt/qt_single_instance.h"
#include "platform/qt/qt_window.h"
#include "../../support/qt_offscreen.h"

QW_QT_LEAK_SUPPRESSIONS
// The leak checker reads the thread-local storage of the image plugins Qt
// loads at run time; this toolchain's checker can meet a stale entry there and
// crash at exit, depending on nothing but the executable's layout. Its
// interception of that storage stays off; leaks are still reported.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace qw::platform::qt {
namespace {

using display::Cell;
using display::DefaultPalette;

std::unique_ptr<TerminalWindowApp> OpenWindow(const display::DisplaySettings& s) {
    qw::qt_test::OffscreenApp();
    std::string error;
    int argc = 1;
    char name[] = "probe";
    char* argv[] = {name, nullptr};
    auto win = TerminalWindowApp::Create(argc, argv, s, error);
    EXPECT_TRUE(win) << error;
    return win;
}

// Paints a 10 x 2 image with the given face at 8 x 16 cells into an image.
struct QtPaint {
    display::DisplayImage image{10, 2};
    QtFonts fonts;
    display::PaintContext ctx;
    explicit QtPaint(const std::string& face) {
        qw::qt_test::OffscreenApp();
        image.SetNormalAttribute(0x07);
        image.Resize(10, 2);
        display::FontRequest r;
        r.face = face;
        r.height = 16;
        r.width = 8;
        fonts.SetScreenFont(r, "");
        ctx.image = &image;
        ctx.geometry.cellWidth = 8;
        ctx.geometry.cellHeight = 16;
        ctx.geometry.visibleCols = 10;
        ctx.clientWidth = 80;
        ctx.clientHeight = 32;
        ctx.fonts = &fonts;
        ctx.normalAttribute = 0x07;
    }
    void Put(int col, uint16_t ch, uint16_t attr) {
        Cell c{ch, attr};
        image.DrawCells(1, col + 1, &c, 1);
    }
    QImage Paint() {
        QImage out(80, 32, QImage::Format_RGB32);
        out.fill(Qt::magenta);
        QPainter p(&out);
        QtCanvas canvas(p, fonts.RawFonts(), fonts.Ascent(), fonts.Font());
        display::Paint(ctx, canvas, display::Rect{0, 0, 80, 32});
        return out;
    }
};

int Count(const QImage& img, const QRect& r, display::Rgb colour) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == colour;
    return n;
}

TEST(QtCanvas, FullModeBlinkAndUnderline) {
    QtPaint t("DejaVu Sans Mono");
    t.Put(0, 'A', 0x0317);
    const QRect cell(0, 0, 8, 16);
    QImage on = t.Paint();
    EXPECT_EQ(on.pixel(0, 0) & 0xFFFFFF, DefaultPalette()[1]);
    EXPECT_EQ(Count(on, QRect(0, 14, 8, 1), DefaultPalette()[7]), 8);  // underline 2 px above the bottom
    EXPECT_EQ(Count(on, QRect(0, 15, 8, 1), DefaultPalette()[7]), 0);
    EXPECT_GT(Count(on, QRect(0, 0, 8, 13), DefaultPalette()[7]), 8);   // the glyph, not anti-aliased
    t.ctx.blinkPhaseOn = true;
    QImage off = t.Paint();
    EXPECT_EQ(Count(off, cell, DefaultPalette()[7]), 0);
    EXPECT_EQ(Count(off, cell, DefaultPalette()[1]), 8 * 16);
}

TEST(QtCanvas, LineGlyphsAreTheSameWithTwoFaces) {
    QtPaint a("DejaVu Sans Mono"), b("Nimbus Mono PS");
    ASSERT_NE(a.fonts.ActualFamily(), b.fonts.ActualFamily());
    for (QtPaint* t : {&a, &b}) {
        t->Put(0, 0xE654, 0x1E);  // double down and right
        t->Put(1, 0xE650, 0x1E);
        t->Put(2, 0xE66C, 0x1E);
        t->Put(3, 0xE688, 0x1E);
        t->Put(4, 'g', 0x1E);
    }
    QImage ia = a.Paint(), ib = b.Paint();
    EXPECT_EQ(ia.copy(0, 0, 32, 16), ib.copy(0, 0, 32, 16));
    EXPECT_NE(ia.copy(32, 0, 8, 16), ib.copy(32, 0, 8, 16));
    EXPECT_EQ(Count(ia, QRect(24, 0, 8, 16), DefaultPalette()[14]), 8 * 16);
}

TEST(QtCanvas, HebrewRowIsPlacedRightToLeft) {
    QtPaint t("DejaVu Sans");  // the monospaced face has no Hebrew
    t.Put(0, 0x05D0, 0x0F);
    t.Put(1, 0x05D1, 0x0F);
    t.ctx.bidiReorder = true;
    t.ctx.rightToLeftLines = true;
    QImage img = t.Paint();
    EXPECT_EQ(Count(img, QRect(0, 0, 40, 16), DefaultPalette()[15]), 0);
    EXPECT_GT(Count(img, QRect(56, 0, 24, 16), DefaultPalette()[15]), 4);
}

TEST(QtCanvas, CursorShapes) {
    QtPaint t("DejaVu Sans Mono");
    t.image.SetCursor(1, 3, true);
    t.ctx.cursor.hasFocus = t.ctx.cursor.drawn = true;
    t.ctx.cursor.shape = display::CursorShape::Block;
    QImage block = t.Paint();
    EXPECT_EQ(block.pixel(16, 5) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(block.pixel(19, 5) & 0xFFFFFF, 0xFFFFFFu);
    t.ctx.cursor.shape = display::CursorShape::Underline;
    QImage under = t.Paint();
    EXPECT_EQ(under.pixel(19, 5) & 0xFFFFFF, DefaultPalette()[0]);
    EXPECT_EQ(under.pixel(19, 15) & 0xFFFFFF, 0xFFFFFFu);
}

std::vector<uint8_t> Saved(const char* fmt) {
    QImage src(40, 20, QImage::Format_RGB32);
    src.fill(QColor(0, 0, 255));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!src.save(&buf, fmt)) return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(QtPicture, DecodesRealFilesAndRefusesDamagedOnes) {
    qw::qt_test::OffscreenApp();
    // Qt writes no GIF files: a 1 x 1 GIF with one blue palette entry.
    const std::vector<uint8_t> gif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0,
                                      0, 0, 0xFF, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                      2, 2, 0x44, 1, 0, 0x3B};
    struct Case {
        display::PictureFormat format;
        std::vector<uint8_t> bytes;
        int width, height;
    };
    const Case cases[] = {
        {display::PictureFormat::Jpeg, Saved("JPEG"), 40, 20},
        {display::PictureFormat::Bmp, Saved("BMP"), 40, 20},
        {display::PictureFormat::Gif, gif, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        ASSERT_FALSE(c.bytes.empty());
        display::PictureCheck check = display::CheckPictureBytes(c.bytes, c.format);
        ASSERT_TRUE(check.ok) << check.error;
        display::Picture pic;
        std::string error;
        ASSERT_TRUE(DecodePicture(check.bytes, c.format, pic, error)) << error;
        EXPECT_EQ(pic.width, c.width);
        EXPECT_EQ(pic.height, c.height);
        EXPECT_GT(pic.pixels[0] & 0xFF, 0xE0u);
        EXPECT_LT(pic.pixels[0] >> 16, 0x20u);
        // Cut short: refused before or by the decoder, never a crash.
        std::vector<uint8_t> cut(c.bytes.begin(), c.bytes.begin() + long(c.bytes.size() * 2 / 3));
        display::PictureCheck cutCheck = display::CheckPictureBytes(cut, c.format);
        if (cutCheck.ok) {
            EXPECT_FALSE(DecodePicture(cutCheck.bytes, c.format, pic, error));
        }
    }
}

TEST(QtSingleInstance, SecondStartRaisesTheFirst) {
    qw::qt_test::OffscreenApp();
    const std::string name = "QWinCrt-test-" + std::to_string(getpid());
    SingleInstance first(name), second(name);
    int raised = 0;
    first.onRaise = [&] { ++raised; };
    ASSERT_EQ(first.Claim(0), SingleInstance::Outcome::Continue);
    ASSERT_TRUE(first.Listening());
    EXPECT_EQ(second.Claim(1), SingleInstance::Outcome::EndThisInstance);
    for (int i = 0; i < 50 && raised == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(raised, 1);

    // Mode 2 asks the running window to close and takes the name once it has.
    auto running = std::make_unique<SingleInstance>(name + "-2");
    int closeRequests = 0;
    running->onCloseRequest = [&] { ++closeRequests; };
    ASSERT_EQ(running->Claim(0), SingleInstance::Outcome::Continue);
    SingleInstance next(name + "-2");
    EXPECT_EQ(next.Claim(2), SingleInstance::Outcome::Continue);
    for (int i = 0; i < 50 && closeRequests == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(next.Listening());
    // A later start now finds the new window.
    SingleInstance third(name + "-2");
    int raisedNext = 0;
    next.onRaise = [&] { ++raisedNext; };
    EXPECT_EQ(third.Claim(1), SingleInstance::Outcome::EndThisInstance);
    for (int i = 0; i < 50 && raisedNext == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(raisedNext, 1);
}

// The settings of a window in DejaVu Sans Mono of the given narrow size.
display::DisplaySettings Dejavu(int height, int width) {
    display::DisplaySettings s;
    s.face = "DejaVu Sans Mono";
    s.narrow = {height, width};
    return s;
}

// The window's top-level widget, which the user moves and resizes.
QWidget* TopWidget(TerminalWindowApp& win) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->winId() == win.NativeWindowId()) return w;
    return nullptr;
}

TEST(QtWindow, ShowsTheImageTitleAndStatusLine) {
    const display::DisplaySettings s = Dejavu(16, 8);
    auto win = OpenWindow(s);
    ASSERT_TRUE(win);
    auto& m = win->Model();
    EXPECT_EQ(m.geometry.cellWidth, 8);
    EXPECT_EQ(m.geometry.cellHeight, 16);
    Cell red[3] = {{'R', 0x4F}, {0xE650, 0x4F}, {' ', 0x4F}};
    win->Display().DrawCells(2, 1, red, 3);
    for (int i = 0; i < 5; ++i) win->Pump().PumpPending();
    display::Picture shot = win->Grab();
    ASSERT_GE(shot.width, 80 * 8);
    const int x0 = m.geometry.leftMargin, y0 = m.geometry.topMargin;
    EXPECT_EQ(shot.pixels[size_t(y0 + 16 + 2) * shot.width + x0 + 17], DefaultPalette()[4]);  // red paper
    EXPECT_EQ(shot.pixels[size_t(y0 + 16 + 13) * shot.width + x0 + 20], DefaultPalette()[4]);
    // The status line's default text is in the last row.
    EXPECT_EQ(m.image.At(24, 0).ch, 'Q');
    // A larger font lays the window out again.
    ASSERT_TRUE(win->SetScreenFont({"LARGER"}));
    EXPECT_GT(m.geometry.cellHeight, 16);
    EXPECT_FALSE(win->SetScreenFont({"12xZ"}));

    // Settings loaded later: the new face and size take over.
    display::DisplaySettings later = s;
    later.narrow = {20, 10};
    later.blockCursor = true;
    later.title = "Later";
    win->ApplySettings(later);
    EXPECT_EQ(m.metrics.height, 20);
    EXPECT_EQ(m.cursor.shape, display::CursorShape::Block);

    // A background picture shows through the normal background; a damaged
    // one is refused with a reason and the shown one stays.
    char dir[] = "/tmp/qw-picture-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string good = std::string(dir) + "/Sky.JPG", bad = std::string(dir) + "/cut.jpeg";
    {
        QImage sky(64, 64, QImage::Format_RGB32);
        sky.fill(QColor(0, 200, 0));
        ASSERT_TRUE(sky.save(QString::fromStdString(good), "JPEG", 100));
        QFile in(QString::fromStdString(good));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        QFile out(QString::fromStdString(bad));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() / 2));
    }
    m.settings.picture.mode = 2;  // watermark: the whole client area
    std::string why;
    ASSERT_TRUE(win->LoadPicture(good, why)) << why;
    display::Picture withPicture = win->Grab();
    const display::Rgb corner = withPicture.pixels[size_t(withPicture.width) * 300 + 600];
    EXPECT_GT((corner >> 8) & 0xFF, 0xB0u);  // green shows where the screen is blank
    EXPECT_FALSE(win->LoadPicture(bad, why));
    EXPECT_NE(why.find("damaged or truncated"), std::string::npos) << why;
    EXPECT_TRUE(m.picture.has_value());
    EXPECT_EQ(m.settings.picture.file, good);
    std::system((std::string("rm -rf ") + dir).c_str());

    // A menu bar takes room above the cells; its items report their ids.
    const int before = m.clientHeight;
    std::vector<int> chosen;
    win->onMenuCommand = [&](int id) { chosen.push_back(id); };
    win->SetMenus({{0, "&File", {{115, "E&xit"}, {}, {0, "&Options", {{207, "&Gauge\bAlt+G"}}}}}});
    win->Flush();
    EXPECT_EQ(m.clientHeight, before);  // the window grew by the menu bar, the cells kept their room
    win->ShowMenuLooks({{207, {true, true, {}}}, {115, {false, false, "Close x"}}});
    std::set<QAction*> actions;  // menus are top-level widgets too: each action once
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QAction* a : top->findChildren<QAction*>()) actions.insert(a);
    for (QAction* a : actions) {
        if (a->text() == "Close x") {
            EXPECT_FALSE(a->isEnabled());
            a->setEnabled(true);
            a->trigger();
        }
        if (a->text() == "&Gauge\tAlt+G") EXPECT_TRUE(a->isChecked());
    }
    EXPECT_EQ(chosen, std::vector<int>{115});

    // The screen buffer going to 132 columns brings the wide class's font and
    // a new layout; an absurd size from a host is cut to what the image holds.
    m.settings.wide = {16, 6};
    win->Display().Resize(132, 25);
    win->Flush();
    EXPECT_EQ(m.geometry.cellWidth, 6);
    EXPECT_EQ(m.geometry.cellHeight, 16);
    EXPECT_GE(m.clientWidth, 132 * 6);
    // A wide class too small to read (the built-in 6 pixels) is raised to a
    // readable cell.
    win->Display().Resize(80, 25);
    win->Flush();
    m.settings.wide = {6, 0};
    win->Display().Resize(132, 25);
    win->Flush();
    EXPECT_EQ(m.geometry.cellHeight, display::ReadableCellHeight(m.dpi));
    EXPECT_GE(m.geometry.cellWidth, 7);
    win->Display().Resize(100000, 100000);
    win->Flush();
    EXPECT_EQ(m.image.Columns(), display::kMaxImageColumns);
    EXPECT_EQ(m.image.Rows(), display::kMaxImageRows);
    for (int i = 0; i < 5; ++i) win->Pump().PumpPending();
}


// The window the user resizes: the screen keeps its rows and columns and the
// font follows the window, down to a readable cell; below that scroll bars.
TEST(QtWindow, ResizeByHandRefitsTheFont) {
    auto win = OpenWindow(Dejavu(20, 10));
    ASSERT_TRUE(win);
    auto& m = win->Model();
    QWidget* top = TopWidget(*win);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(m.geometry.cellHeight, 20);
    struct Case {
        int width, height;
        bool scrollBars;
    } cases[] = {{560, 400, false}, {1000, 700, false}, {200, 120, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        top->resize(c.width, c.height);
        for (int i = 0; i < 5; ++i) win->Pump().PumpPending();
        const auto& g = m.geometry;
        EXPECT_EQ(m.image.Columns(), 80);
        EXPECT_EQ(m.image.Rows(), 25);
        EXPECT_EQ(g.hRange > 0 || g.vRange > 0, c.scrollBars);
        if (c.scrollBars) {
            EXPECT_EQ(g.cellHeight, display::ReadableCellHeight(m.dpi));
            continue;
        }
        // The largest cells that fit, give or take a pixel of the face's sizes.
        EXPECT_LE(80 * g.cellWidth, m.clientWidth);
        EXPECT_LE(25 * g.cellHeight, m.clientHeight);
        EXPECT_GE(g.cellWidth, m.clientWidth / 80 - 1);
        EXPECT_GE(g.cellHeight, m.clientHeight / 25 - 1);
    }
}

TEST(QtWindow, TitleFollowsTitleSettingAndHost) {
    auto win = OpenWindow(display::DisplaySettings{});
    ASSERT_TRUE(win);
    QWidget* top = TopWidget(*win);
    ASSERT_NE(top, nullptr);
    struct Case {
        core::TitleFacts facts;
        const char* title;
    } cases[] = {
        {{"my title", false, false, "", ""}, "my title"},
        {{"", true, false, "example.host", "vi notes.txt"}, "QuillWin  -  vi notes.txt"},
        {{"", true, false, "example.host", ""}, "QuillWin  -  example.host"},
        {{"", false, false, "example.host", "vi notes.txt"}, "QuillWin  -  NOT CONNECTED"},
    };
    for (const Case& c : cases) {
        win->UpdateTitle(c.facts);
        EXPECT_EQ(top->windowTitle().toStdString(), c.title);
    }
}

TEST(QtWindow, PaintsTheGraphicsScreenInsteadOfTheText) {
    auto win = OpenWindow(Dejavu(16, 8));
    ASSERT_TRUE(win);
    auto& m = win->Model();
    Cell blue[2] = {{' ', 0x1F}, {' ', 0x1F}};
    win->Display().DrawCells(1, 1, blue, 2);
    auto at = [](const display::Picture& p, int x, int y) { return p.pixels[size_t(y) * p.width + x]; };
    // Inside the second cell, to the right of what the picture draws.
    const int tx = m.geometry.leftMargin + m.geometry.cellWidth + 3, ty = m.geometry.topMargin + 3;
    const display::Rgb textColour = at(win->Grab(), tx, ty);
    ASSERT_NE(textColour, 0u);  // blue paper

    const core::ScreenLook look{-1, 0x0F, 0x70};
    win->EnterGraphics();
    for (char c : std::string("#1;2;100;0;0#1!4~")) win->SixelData(uint8_t(c));
    win->EndSixel();
    win->FollowScreen(look);
    display::Picture shot = win->Grab();
    EXPECT_EQ(at(shot, 0, 0), 0xFF0000u);
    EXPECT_EQ(at(shot, 3, 5), 0xFF0000u);
    EXPECT_EQ(at(shot, 4, 0), 0u);
    EXPECT_EQ(at(shot, tx, ty), 0u);  // the text is hidden
    // What the host draws next shows on the next paint.
    for (char c : std::string("-~")) win->SixelData(uint8_t(c));
    win->FollowScreen(look);
    EXPECT_EQ(at(win->Grab(), 0, 6), 0xFF0000u);

    win->LeaveGraphics();
    win->FollowScreen(look);
    EXPECT_EQ(at(win->Grab(), tx, ty), textColour);
}

TEST(QtPump, ServesDescriptorWatches) {
    auto win = OpenWindow(display::DisplaySettings{});
    ASSERT_TRUE(win);
    FdWatchRegistry* watches = win->Pump().Watches();
    ASSERT_NE(watches, nullptr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<unsigned> seen;
    watches->Watch(fds[0], kFdRead, [&](unsigned ready) {
        seen.push_back(ready);
        char buf[16];
        (void)!read(fds[0], buf, sizeof buf);
    });
    win->Pump().PumpPending();
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    const auto start = std::chrono::steady_clock::now();
    win->Pump().WaitForEvents(5000);  // readiness ends the wait
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    win->Pump().PumpPending();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0] & kFdRead);
    close(fds[1]);
    win->Pump().WaitForEvents(1000);
    win->Pump().PumpPending();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1] & kFdHangup);
    close(fds[0]);
}

// A watch removed and its descriptor closed between two turns of the pump
// leaves no notifier behind for the toolkit to complain about.
TEST(QtPump, RemovedWatchLeavesNoNotifier) {
    auto win = OpenWindow(display::DisplaySettings{});
    ASSERT_TRUE(win);
    static std::vector<std::string> warnings;
    warnings.clear();
    QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings.push_back(text.toStdString());
    });
    FdWatchRegistry* watches = win->Pump().Watches();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int id = watches->Watch(fds[0], kFdRead, [](unsigned) {});
    win->Pump().PumpPending();
    watches->Unwatch(id);
    close(fds[0]);
    close(fds[1]);
    // The toolkit's own loop runs first (as a dialog's does).
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    win->Pump().PumpPending();
    qInstallMessageHandler(old);
    for (const std::string& w : warnings) EXPECT_EQ(w.find("QSocketNotifier"), std::string::npos) << w;
}


TEST(QtColourDialog, ModesEntriesAndDefaults) {
    qw::qt_test::OffscreenApp();
    display::ColourSettings start;
    std::vector<std::pair<int, int>> conversions;
    display::ColourTableConverter convert = [&](const display::ColourTable& t, display::DisplayMode from,
                                                display::DisplayMode to) {
        conversions.push_back({int(from), int(to)});
        return t;
    };
    ColourDialog d(nullptr, start, convert);
    // "8 bit attributes" with "Blink" and bright backgrounds: display mode 2.
    d.findChild<QAbstractButton*>("eightBit")->click();
    d.findChild<QAbstractButton*>("bit7Blink")->click();
    d.findChild<QAbstractButton*>("bright")->click();
    EXPECT_EQ(d.Result().mode, display::DisplayMode::BlBright);
    ASSERT_FALSE(conversions.empty());
    EXPECT_EQ(conversions.front(), std::make_pair(5, 4));  // 8 bit with bit 7 off first
    EXPECT_EQ(conversions.back().second, 2);
    // "Select Colors" for entry 1: yellow on blue, blinking.
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), "Select Colors");
        w->findChild<QComboBox*>("foreground")->setCurrentIndex(14);
        w->findChild<QComboBox*>("background")->setCurrentIndex(1);
        EXPECT_FALSE(w->findChild<QCheckBox*>("underline")->isEnabled());
        w->findChild<QCheckBox*>("blink")->setChecked(true);
        static_cast<QDialog*>(w)->accept();
    });
    d.findChild<QAbstractButton*>("edit1")->click();
    EXPECT_EQ(d.Result().table[1], 0x009E);
    // Full attributes again, then the colour defaults as they are.
    d.findChild<QAbstractButton*>("full")->click();
    EXPECT_EQ(d.Result().mode, display::DisplayMode::Full);
    d.findChild<QAbstractButton*>("colourDefaults")->click();
    EXPECT_EQ(d.Result().table, display::ColourDefaultsMode5());
}

}  // namespace
}  // namespace qw::platform::qt

// The text and secret questions: the dialog that opens is answered by a timer.
TEST(QtDialogsProbe, TextAndSecretQuestions) {
    qw::qt_test::OffscreenApp();
    qw::platform::qt::QtDialogs dialogs;
    auto answer = [](const QString& text, bool expectHidden, bool accept) {
        QTimer::singleShot(50, [=] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QInputDialog*>(w);
                if (!dialog || !dialog->isVisible()) continue;
                EXPECT_EQ(dialog->textEchoMode() == QLineEdit::Password, expectHidden);
                dialog->setTextValue(text);
                accept ? dialog->accept() : dialog->reject();
            }
        });
    };
    answer("bob", false, true);
    EXPECT_EQ(dialogs.AskText("QuillWin", "Username", "guest"), std::optional<std::string>("bob"));
    answer("s3cret", true, true);
    EXPECT_EQ(dialogs.AskSecret("QuillWin", "Password:"), std::optional<std::string>("s3cret"));
    answer("x", true, false);
    EXPECT_EQ(dialogs.AskSecret("QuillWin", "Password:"), std::nullopt);
}

// A choice from a list shows its text in the dialog, opens on the selected
// item and has the buttons it names.
TEST(QtDialogsProbe, ListChoiceShowsTextSelectionAndButtons) {
    qw::qt_test::OffscreenApp();
    qw::platform::qt::QtDialogs dialogs;
    qw::platform::ListChoice choice;
    choice.caption = "Welcome to QuillWin";
    choice.text = {"Please select a terminal type to emulate", "If in doubt, select VT220."};
    choice.items = {"VT420", "VT320", "VT220", "VT100"};
    choice.selected = 2;
    choice.accept = "OK";
    choice.reject = "Abort";
    auto press = [](const QString& button, int moveTo) {
        QTimer::singleShot(50, [=] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowTitle(), "Welcome to QuillWin");
            QStringList labels;
            for (QLabel* l : w->findChildren<QLabel*>())
                if (l->isVisible()) labels << l->text();
            EXPECT_EQ(labels, QStringList({"Please select a terminal type to emulate", "If in doubt, select VT220."}));
            auto* list = w->findChild<QListWidget*>("choices");
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->currentItem()->text(), "VT220");
            if (moveTo >= 0) list->setCurrentRow(moveTo);
            QStringList names;
            QAbstractButton* target = nullptr;
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
                names << b->text();
                if (b->text() == button) target = b;
            }
            EXPECT_TRUE(names.contains("OK") && names.contains("Abort")) << names.join(",").toStdString();
            ASSERT_NE(target, nullptr);
            target->click();
        });
    };
    press("OK", -1);
    EXPECT_EQ(dialogs.Choose(choice), 2);
    press("OK", 3);
    EXPECT_EQ(dialogs.Choose(choice), 3);
    press("Abort", -1);
    EXPECT_EQ(dialogs.Choose(choice), -1);
}
