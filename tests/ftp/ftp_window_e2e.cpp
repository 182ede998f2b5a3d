// The FTP window on Qt's offscreen platform against pyftpdlib: New
// Connection with its port, listing, changing directory, receiving,
// sending, deleting, and the status window's Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/application.h"
#include "core/windowless_port.h"
#include "ftp_server.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_services.h"
#include "platform/posix/poll_pump.h"
#include "platform/qt/ftp/qt_ftp_window.h"
#include "../support/qt_offscreen.h"

QW_QT_LEAK_SUPPRESSIONS

namespace qw::e2e {
namespace {

// Steps a user takes while the windows run their own loops: each runs once
// its window is there and says whether it is done. What a click starts runs
// after the step, so the steps go on while a transfer runs.
struct User {
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    QTimer timer;
    User() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (next < steps.size() && steps[next]()) ++next;
        });
        timer.start(20);
    }
};

template <typename T>
T* Find(void* window, const char* name) {
    return window ? static_cast<QWidget*>(window)->findChild<T*>(name) : nullptr;
}

QListWidgetItem* Item(QListWidget* list, const QString& text) {
    for (int i = 0; list && i < list->count(); ++i)
        if (list->item(i)->text() == text) return list->item(i);
    return nullptr;
}

bool Click(QListWidget* list, const QString& text) {
    QListWidgetItem* item = Item(list, text);
    if (!item) return false;
    list->setCurrentItem(item);
    QTimer::singleShot(0, list, [list, item] { emit list->itemClicked(item); });
    return true;
}

TEST(FtpWindow, NewConnectionListsChangesDirectorySendsAndReceives) {
    QW_NEED_PYFTPDLIB();
    qw::qt_test::OffscreenApp();
    PyFtpServer server;
    ASSERT_TRUE(server.Start("user", "secret"));
    std::filesystem::create_directories(server.root.File("dir/deeper"));
    WriteText(server.root.File("dir/f.txt"), "from the host");
    WriteText(server.root.File("dir/big.bin"), std::string(64 << 20, 'b'));

    TempDir here;
    const std::string oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(here.path);
    WriteText(here.File("up.txt"), "from the PC");
    platform::PollPump pump;
    platform::QueueDialogs dialogs;
    platform::HeadlessDisplay display;
    core::WindowlessPort window{pump, dialogs};
    platform::qt::QtFtpWindow ftpWindow;
    platform::qt::QtFtpStatus ftpStatus;
    core::Platform plat{&platform::SystemClock(), &pump, &dialogs, &display, &window, false};
    plat.ftpWindow = &ftpWindow;
    plat.ftpStatus = &ftpStatus;
    platform::ProgramDirs dirs{here.path, here.path, here.path, here.path, here.path};
    auto app = std::make_unique<core::Application>(plat, dirs, core::ProgramOptions{});
    core::StartupOptions o;
    o.settingsOrigin = core::kOriginNone;
    o.settingsNamed = true;
    ASSERT_TRUE(app->Spine().Start(o, dirs));

    User user;
    std::string hostDirs, statusFrom;
    bool sawHome = false;
    auto w = [&] { return ftpWindow.Window(); };
    auto list = [&] { return Find<QListWidget>(w(), "hostList"); };
    auto press = [&](const char* name) {
        QPushButton* b = Find<QPushButton>(w(), name);
        if (b) QTimer::singleShot(0, b, [b] { b->click(); });
        return b != nullptr;
    };
    user.steps = {
        // New Connection: the host, port 2121 and the login.
        [&] {
            QLineEdit* host = Find<QLineEdit>(w(), "host");
            if (!host) return false;
            host->setText("127.0.0.1");
            Find<QSpinBox>(w(), "port")->setValue(server.port);
            Find<QLineEdit>(w(), "user")->setText("user");
            Find<QLineEdit>(w(), "password")->setText("secret");
            Find<QCheckBox>(w(), "passive")->setChecked(true);
            Find<QPushButton>(w(), "connect")->click();
            return true;
        },
        [&] {
            if (!Item(list(), "dir <DIR>")) return false;
            sawHome = Item(list(), "HOME <DIR>") && Item(list(), "UP <DIR>");
            hostDirs += Find<QLabel>(w(), "hostDirectory")->text().toStdString() + ";";
            return Click(list(), "dir <DIR>");
        },
        [&] {
            if (!Item(list(), "f.txt")) return false;
            hostDirs += Find<QLabel>(w(), "hostDirectory")->text().toStdString() + ";";
            Click(list(), "f.txt");
            return press("receive");
        },
        [&] {
            if (Find<QLabel>(w(), "status")->text() != "File receive completed") return false;
            Find<QLineEdit>(w(), "pcFile")->setText(QString::fromStdString(here.File("up.txt")));
            return press("send");
        },
        [&] {
            if (!Item(list(), "up.txt")) return false;
            // Delete in the host list removes the file named in the field.
            Click(list(), "up.txt");
            Find<QLineEdit>(w(), "hostFile")->setText("f.txt");
            list()->setFocus();
            QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(list(), &del);
            return true;
        },
        [&] {
            if (Item(list(), "f.txt")) return false;
            Find<QLineEdit>(w(), "hostFile")->setText("deeper");
            return press("changeDirectory");
        },
        [&] {
            if (Find<QLabel>(w(), "hostDirectory")->text() != "/dir/deeper") return false;
            return Click(list(), "UP <DIR>");
        },
        [&] {
            if (!Item(list(), "big.bin")) return false;
            Click(list(), "big.bin");
            return press("receive");
        },
        // The status window of the big file: its Cancel ends the transfer.
        [&] {
            void* status = ftpStatus.Window();
            if (!status) return false;
            statusFrom = Find<QLabel>(status, "from")->text().toStdString();
            static_cast<QWidget*>(status)->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            return true;
        },
        [&] {
            if (Find<QLabel>(w(), "status")->text() != "Receive of file big.bin failed!") return false;
            return press("done");
        },
    };
    app->Interpreter().Execute("FTP NEW");
    EXPECT_EQ(user.next, user.steps.size()) << "stopped before step " << user.next;
    EXPECT_TRUE(sawHome);
    EXPECT_EQ(hostDirs, "/;/dir;");
    EXPECT_EQ(ReadText(here.File("f.txt")), "from the host");
    EXPECT_EQ(app->Transfers().lastReceived, here.File("f.txt"));
    EXPECT_EQ(ReadText(server.root.File("dir/up.txt")), "from the PC");
    EXPECT_FALSE(std::filesystem::exists(server.root.File("dir/f.txt")));
    EXPECT_EQ(statusFrom, "ftp://big.bin");
    EXPECT_FALSE(std::filesystem::exists(here.File("big.bin"))) << "a cancelled receive leaves nothing";
    EXPECT_EQ(std::filesystem::current_path(), here.path) << "the program's directory is as it was";
    std::filesystem::current_path(oldCwd);
}

TEST(FtpWindow, AHostThatCannotBeReachedOpensNoWindow) {
    qw::qt_test::OffscreenApp();
    platform::PollPump pump;
    platform::QueueDialogs dialogs;
    platform::HeadlessDisplay display;
    core::WindowlessPort window{pump, dialogs};
    platform::qt::QtFtpWindow ftpWindow;
    core::Platform plat{&platform::SystemClock(), &pump, &dialogs, &display, &window, false};
    plat.ftpWindow = &ftpWindow;
    TempDir here;
    platform::ProgramDirs dirs{here.path, here.path, here.path, here.path, here.path};
    core::Application app(plat, dirs, core::ProgramOptions{});
    core::StartupOptions o;
    o.settingsOrigin = core::kOriginNone;
    o.settingsNamed = true;
    ASSERT_TRUE(app.Spine().Start(o, dirs));
    const int port = FreePort();  // nothing listens there
    User user;
    user.steps = {[&] {
        QLineEdit* host = Find<QLineEdit>(ftpWindow.Window(), "host");
        if (!host) return false;
        host->setText("127.0.0.1");
        Find<QSpinBox>(ftpWindow.Window(), "port")->setValue(port);
        Find<QLineEdit>(ftpWindow.Window(), "user")->setText("u");
        Find<QLineEdit>(ftpWindow.Window(), "password")->setText("p");
        Find<QPushButton>(ftpWindow.Window(), "connect")->click();
        return true;
    }};
    app.Interpreter().Execute("FTP NEW");
    ASSERT_EQ(user.next, 1u);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_NE(dialogs.shown.back().find("Unable to establish FTP connection with 127.0.0.1"), std::string::npos);
}

}  // namespace
}  // namespace qw::e2e
