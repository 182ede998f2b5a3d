// The "Protocol Status" window on Qt's offscreen platform during a real
// YMODEM receive from lrzsz's sb: it shows the transfer as it goes, and its
// Cancel ends the transfer at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/qt_transfer_progress.h"
#include "transfer_session.h"
#include "../support/qt_offscreen.h"

QW_QT_LEAK_SUPPRESSIONS

namespace qw::e2e {
namespace {

TEST(TransferProgressWindow, ShowsTheTransferAndCancelEndsIt) {
    if (FindProgram("sb").empty()) GTEST_SKIP() << "lrzsz is not installed (Debian package lrzsz)";
    qw::qt_test::OffscreenApp();
    TransferSession t;
    MakeFile(t.peerDir + "/big.bin", 64 << 20, 11);
    platform::qt::QtTransferProgress progress;
    t.driver.progress = &progress;
    ASSERT_TRUE(t.StartPeer("sb -q big.bin"));
    // Once bytes have come, the user reads the window and presses Cancel.
    std::string seenName, seenBytes;
    int seenPercent = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* w = static_cast<QWidget*>(progress.Window());
        if (!w) return;
        auto* bytes = w->findChild<QLabel*>("Bytes transferred");
        if (!bytes || bytes->text().toLongLong() < 200000) return;
        seenBytes = bytes->text().toStdString();
        seenName = w->findChild<QLabel*>("File name")->text().toStdString();
        seenPercent = w->findChild<QProgressBar*>()->value();
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        poll.stop();
    });
    poll.start(20);
    const auto started = std::chrono::steady_clock::now();
    const transfer::TransferOutcome r = t.Run(false, transfer::kYmodem, "");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.result, "05");
    EXPECT_NE(seenName.find("big.bin"), std::string::npos);
    EXPECT_FALSE(seenBytes.empty());
    EXPECT_GE(seenPercent, 0);
    EXPECT_LT(seenPercent, 100);
    EXPECT_LT(took, std::chrono::seconds(30)) << "Cancel ends the transfer long before its end";
    EXPECT_EQ(progress.Window(), nullptr) << "the window closes with the transfer";
    EXPECT_FALSE(std::filesystem::exists(t.downloads + "/big.bin")) << "a cancelled file is not put in place";
}

}  // namespace
}  // namespace qw::e2e
