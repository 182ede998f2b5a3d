// The terminal window on a real X server (Xvfb): coloured text and line
// glyphs drawn through the display sink, a screenshot taken with ImageMagick's
// import, and the pixels of known cells checked. The screenshot is kept.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "display/colours.h"
#include "comm/connection.h"
#include "engine/interpreter.h"
#include "engine/screen_buffer.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "platform/qt/qt_lock_keys.h"
#include "platform/qt/qt_window.h"
#include "support/peers.h"
#include "../support/qt_offscreen.h"

#include <QEvent>
#include <QScreen>

QW_QT_LEAK_SUPPRESSIONS

namespace qw::e2e {
namespace {

using display::DefaultPalette;

struct Ppm {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    }
};

bool ReadPpm(const std::string& path, Ppm& out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> out.width >> out.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || out.width <= 0 || out.height <= 0) return false;
    out.rgb.resize(size_t(out.width) * out.height * 3);
    in.read(reinterpret_cast<char*>(out.rgb.data()), std::streamsize(out.rgb.size()));
    return bool(in);
}

void PumpFor(platform::EventPump& pump, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        pump.PumpPending();
        pump.WaitForEvents(10);
    }
}

class WindowScreen : public testing::Test {
protected:
    void SetUp() override {
        for (const char* p : {"Xvfb", "import", "convert"})
            if (FindProgram(p).empty())
                GTEST_SKIP() << p << " is not installed (packages xvfb and imagemagick)";
        ASSERT_TRUE(StartXServer(xvfb, dir.File("xvfb.log"), display)) << "Xvfb did not start";
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("WAYLAND_DISPLAY");
    }
    // A window on the private server.
    std::unique_ptr<platform::qt::TerminalWindowApp> Open(const display::DisplaySettings& s) {
        std::string error;
        int argc = 1;
        char* argv[] = {name_, nullptr};
        auto win = platform::qt::TerminalWindowApp::Create(argc, argv, s, error);
        EXPECT_TRUE(win) << error;
        return win;
    }
    // A screenshot of the window with ImageMagick's import, kept beside the
    // test build as artifacts/NAME.png.
    Ppm Screenshot(platform::qt::TerminalWindowApp& win, const std::string& name) {
        const std::string png = dir.File(name + ".png"), ppm = dir.File(name + ".ppm");
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", win.NativeWindowId());
        Ppm shot;
        if (Shell("import -window " + std::string(id) + " " + png + " 2>/dev/null") != 0 ||
            Shell("convert " + png + " " + ppm) != 0 || !ReadPpm(ppm, shot)) {
            ADD_FAILURE() << "no screenshot";
            return shot;
        }
        const std::string artifacts = std::string(QW_BINARY_DIR) + "/artifacts";
        mkdir(artifacts.c_str(), 0755);
        Shell("cp " + png + " " + artifacts + "/" + name + ".png");
        return shot;
    }
    static display::DisplaySettings Dejavu16() {
        display::DisplaySettings s;
        s.face = "DejaVu Sans Mono";
        s.narrow = {16, 8};
        return s;
    }
    TempDir dir;
    Peer xvfb;
    std::string display;
    char name_[9] = "quillwin";
};

TEST_F(WindowScreen, ColouredTextAndLineGlyphsReachTheScreen) {
    auto win = Open(Dejavu16());
    ASSERT_TRUE(win);
    EXPECT_EQ(win->Model().title.notConnectedText, "-  NOT CONNECTED");

    // What a host's coloured listing and a box would leave on the screen,
    // written through the screen buffer that drives the window.
    engine::Screen screen;
    screen.sink = &win->Display();
    ASSERT_TRUE(engine::InitScreenMemory(screen, 0, 24));
    auto write = [&](int r, int c, std::u16string text, uint16_t attr) {
        engine::GotoRowCol(screen, r, c);
        screen.term.attributeIndex = engine::kExplicitColour;
        screen.term.explicitColour = attr;
        engine::WriteUnits(screen, text);
    };
    // Enough lines first that the screen scrolls: the window moves pixels.
    for (int i = 0; i < 40; ++i) {
        write(24, 1, u"scrolled away", 0x07);
        engine::LineFeed(screen);
    }
    engine::ClearScreen(screen);
    write(1, 1, u"RED ALERT", 0x4F);                  // white on red
    write(2, 1, u"\u2554\u2550\u2550\u2557", 0x0A);   // a double box top, bright green
    write(3, 1, u"\u2588\u2588\u2588", 0x0C);         // full blocks, bright red
    write(4, 5, u"blue", 0x1E);                       // yellow on blue
    engine::GotoRowCol(screen, 10, 1);
    engine::UpdateCursor(screen);
    PumpFor(win->Pump(), 500);
    // The buffer kept the box characters in their line-glyph form.
    EXPECT_EQ(win->Model().image.At(1, 1).ch, 0xE650);

    const Ppm shot = Screenshot(*win, "window_screen");
    const auto& g = win->Model().geometry;
    ASSERT_GE(shot.width, 80 * g.cellWidth);
    auto cellPixel = [&](int r, int c, int dx, int dy) {
        return shot.At(g.leftMargin + c * g.cellWidth + dx, g.topMargin + r * g.cellHeight + dy);
    };
    const auto& pal = DefaultPalette();
    EXPECT_EQ(cellPixel(0, 3, 1, 1), pal[4]);     // the blank between the words: red paper
    EXPECT_EQ(cellPixel(2, 1, g.cellWidth / 2, g.cellHeight / 2), pal[12]);  // solid block
    EXPECT_EQ(cellPixel(3, 4, 1, 1), pal[1]);     // blue paper
    EXPECT_EQ(cellPixel(5, 5, 1, 1), pal[0]);     // untouched screen: black
    // The double line: ink on its two strokes, paper between them.
    int ink = 0;
    for (int dy = 0; dy < g.cellHeight; ++dy) ink += cellPixel(1, 1, g.cellWidth / 2, dy) == pal[10];
    EXPECT_GE(ink, 2);
    EXPECT_EQ(cellPixel(1, 1, g.cellWidth / 2, (8 * g.cellHeight + 16) / 17), pal[0]);
}

// The connection's received bytes as the interpreter's input.
class LinkInput final : public engine::HostInput {
public:
    explicit LinkInput(comm::Connection& c) : c_(c) {}
    std::span<const uint8_t> Peek() override {
        if (pos_ == len_ && comm::HasInput(c_, 0)) {
            len_ = comm::ReadInputBlock(c_, buf_, sizeof buf_);
            pos_ = 0;
        }
        return {buf_ + pos_, len_ - pos_};
    }
    void Consume(size_t n) override { pos_ += std::min(n, len_ - pos_); }

private:
    comm::Connection& c_;
    uint8_t buf_[4096];
    size_t pos_ = 0, len_ = 0;
};

TEST_F(WindowScreen, LocalProgramPrintsColoursAndLineDrawing) {
    auto win = Open(Dejavu16());
    ASSERT_TRUE(win);
    // The whole road of a host byte: a local program on a pseudo-terminal,
    // the connection, the interpreter, the screen buffer, the window.
    comm::Connection link{platform::SystemNetwork(), win->Pump(), platform::SystemClock()};
    link.settings.kind = comm::kKindLocalProgram;
    link.settings.localCommand =
        "printf '\\033[H\\033[2J\\033[37;41mRED ALERT\\033[0m\\r\\n"
        "\\033(0lqqk\\033(B\\r\\n\\033[1;32;44mgreen\\033[0m\\r\\n'; echo all-printed; sleep 30";
    link.settings.lineDropPolicy = comm::kDropStay;
    comm::ApproveLocalProgram(link, link.settings.localCommand);
    ASSERT_EQ(comm::OpenConnection(link, true), comm::kOpened) << link.traceText;
    engine::Screen screen;
    screen.sink = &win->Display();
    ASSERT_TRUE(engine::InitScreenMemory(screen, 0, 24));
    LinkInput input(link);
    engine::PendingReplies replies;
    engine::Interpreter in;
    engine::InitInterpreter(in, screen, &input, &replies, nullptr);
    win->Model().settings.mode = display::DisplayMode(in.displayMode);
    auto rowText = [&](int r) {
        std::string t;
        for (int c = 0; c < 20; ++c) t += char(win->Model().image.At(r, c).ch & 0x7F);
        return t;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rowText(3).rfind("all-printed", 0) != 0 && std::chrono::steady_clock::now() < end) {
        win->Pump().WaitForEvents(20);
        win->Pump().PumpPending();
        comm::PollConnection(link);
        engine::ReceiveStep(in);
        engine::UpdateCursor(screen);
    }
    ASSERT_EQ(rowText(3).substr(0, 11), "all-printed");
    PumpFor(win->Pump(), 300);

    const Ppm shot = Screenshot(*win, "window_local_program");

    const auto& m = win->Model();
    const auto& g = m.geometry;
    const auto& pal = DefaultPalette();
    auto cellPixel = [&](int r, int c, int dx, int dy) {
        return shot.At(g.leftMargin + c * g.cellWidth + dx, g.topMargin + r * g.cellHeight + dy);
    };
    // Red paper behind "RED ALERT" (the blank between the words), blue behind "green".
    const uint16_t red = m.image.At(0, 3).attr, blue = m.image.At(2, 0).attr;
    EXPECT_EQ(display::BackgroundIndex(red, m.settings.mode) & 7, 4) << std::hex << red;
    EXPECT_EQ(display::BackgroundIndex(blue, m.settings.mode) & 7, 1) << std::hex << blue;
    EXPECT_EQ(cellPixel(0, 3, 1, 1), pal[display::BackgroundIndex(red, m.settings.mode)]);
    EXPECT_EQ(cellPixel(2, 0, 0, 1), pal[display::BackgroundIndex(blue, m.settings.mode)]);
    // The DEC line-drawing "lqqk" arrived as built-in glyphs: a corner and lines.
    EXPECT_EQ(m.image.At(1, 0).ch, 0xE60C);
    EXPECT_EQ(m.image.At(1, 1).ch, 0xE600);
    const display::Rgb ink = pal[m.image.At(1, 0).attr & 15];
    auto at = [&](int c, int sx, int sy) {  // the pixel of bitmap point (sx, sy) in a cell
        return cellPixel(1, c, (sx * g.cellWidth + 6) / 7, (sy * g.cellHeight + 16) / 17);
    };
    EXPECT_EQ(at(0, 3, 12), ink);  // the corner's downward stroke
    EXPECT_EQ(at(0, 5, 8), ink);   // and its rightward stroke
    EXPECT_NE(at(0, 1, 12), ink);
    EXPECT_EQ(at(1, 1, 8), ink);   // the horizontal line
    EXPECT_NE(at(1, 1, 3), ink);
    comm::CloseConnection(link);
}

TEST_F(WindowScreen, LockKeysComeFromTheKeyboardExtension) {
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (package xdotool)";
    auto win = Open(display::DisplaySettings{});
    ASSERT_TRUE(win);
    const bool before = platform::qt::ReadLockKeys().caps;
    ASSERT_EQ(Shell("xdotool key Caps_Lock"), 0);
    PumpFor(win->Pump(), 100);
    EXPECT_NE(platform::qt::ReadLockKeys().caps, before);
    Shell("xdotool key Caps_Lock");
    PumpFor(win->Pump(), 100);
    EXPECT_EQ(platform::qt::ReadLockKeys().caps, before);
}

TEST_F(WindowScreen, KeysReachTheKeyboardWithTheirKeysyms) {
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (package xdotool)";
    auto win = Open(display::DisplaySettings{});
    ASSERT_TRUE(win);
    std::vector<keyboard::KeyEvent> keys;
    win->onKey = [&](const keyboard::KeyEvent& k, bool press) {
        // Modifier keys alone arrive too; the keyboard ignores them.
        if (press && !(k.keysym >= 0xFFE1 && k.keysym <= 0xFFEE)) keys.push_back(k);
    };
    PumpFor(win->Pump(), 200);
    char id[32];
    std::snprintf(id, sizeof id, "%lu", win->NativeWindowId());
    ASSERT_EQ(Shell(std::string("xdotool windowfocus --sync ") + id + " key a Tab shift+b F5"), 0);
    for (int i = 0; i < 300 && keys.size() < 4; ++i) PumpFor(win->Pump(), 10);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].text, "a");
    EXPECT_EQ(keys[0].keysym, 0x61u);
    EXPECT_EQ(keys[1].keysym, keyboard::keysym::kTab);  // Tab stays in the window
    EXPECT_TRUE(keys[2].shift);
    EXPECT_EQ(keys[2].text, "B");
    EXPECT_EQ(keys[3].keysym, 0xFFC2u);
    EXPECT_GT(keys[3].scanCode, 8u);
}

TEST_F(WindowScreen, MaximisedWindowFitsTheFontToTheScreenAndRestores) {
    display::DisplaySettings s = Dejavu16();
    s.narrow.maximized = true;
    auto win = Open(s);
    ASSERT_TRUE(win);
    auto& m = win->Model();
    for (int i = 0; i < 100 && !(m.maximized && m.clientWidth >= 1200); ++i) PumpFor(win->Pump(), 10);
    ASSERT_TRUE(m.maximized);
    // The largest cells that fit 80 x 25 on 1280 x 1024, centred.
    const auto& g = m.geometry;
    EXPECT_LE(80 * g.cellWidth, m.clientWidth);
    EXPECT_GE(80 * (g.cellWidth + 1), m.clientWidth - 2 * 41);
    EXPECT_LE(25 * g.cellHeight, m.clientHeight);
    EXPECT_EQ(g.cellHeight, 40);  // 1024 / 25, and 15-pixel columns leave a 40-pixel margin
    EXPECT_EQ(g.cellWidth, 15);
    EXPECT_EQ(g.leftMargin, (m.clientWidth - 80 * g.cellWidth) / 2);
    // Restoring returns to the configured size.
    win->Model().settings.narrow.maximized = false;
    ASSERT_TRUE(win->SetScreenFont({"16x8"}));
    for (int i = 0; i < 100 && m.geometry.cellHeight != 16; ++i) PumpFor(win->Pump(), 10);
    EXPECT_EQ(m.geometry.cellHeight, 16);
    EXPECT_EQ(m.geometry.cellWidth, 8);
}

// Changes after a still moment are painted before the window sleeps, each
// piece of the answer as it comes; a flood of changes is painted at most
// once a refresh of the screen, however often the loop rests between them.
TEST_F(WindowScreen, AnEchoIsPaintedAtOnceAndAFloodOnceARefresh) {
    auto win = Open(Dejavu16());
    ASSERT_TRUE(win);
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    engine::Screen screen;
    screen.sink = &win->Display();
    ASSERT_TRUE(engine::InitScreenMemory(screen, 0, 24));
    platform::EventPump& pump = win->Pump();
    auto change = [&](int n) {
        engine::GotoRowCol(screen, 5, 1);
        engine::WriteUnits(screen, n % 2 ? u"odd " : u"even");
    };
    PumpFor(pump, 300);  // shown, and still
    for (int piece = 0; piece < 2; ++piece) {
        const int before = paints.count;
        change(piece);
        pump.WaitForEvents(5);
        EXPECT_GT(paints.count, before) << "piece " << piece;
    }
    PumpFor(pump, 300);
    const double told = QGuiApplication::primaryScreen()->refreshRate();
    const double rate = told >= 20 && told <= 500 ? told : 60;
    const int before = paints.count;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500); ++n) {
        change(n);
        pump.PumpPending();
        pump.WaitForEvents(1);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int painted = paints.count - before;
    EXPECT_GE(painted, 5);
    EXPECT_LE(painted, int(seconds * rate) + 6);  // and the burst at its start
    qApp->removeEventFilter(&paints);
}

TEST(WindowSystem, UnreachableDisplayIsReportedNotFatal) {
    setenv("DISPLAY", ":987", 1);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    std::string why;
    EXPECT_FALSE(platform::qt::WindowSystemAvailable(why));
    EXPECT_NE(why.find(":987"), std::string::npos);
    unsetenv("DISPLAY");
    EXPECT_FALSE(platform::qt::WindowSystemAvailable(why));
    EXPECT_NE(why.find("DISPLAY"), std::string::npos);
    // A Wayland socket alone is no help when Qt cannot speak Wayland here.
    setenv("WAYLAND_DISPLAY", "wayland-9", 1);
    const bool wayland = platform::qt::WindowSystemAvailable(why);
    if (!wayland) {
        EXPECT_NE(why.find("Wayland"), std::string::npos);
    }
    unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
}  // namespace qw::e2e
