// The settings dialogs as Qt builds them from their forms, offscreen: the
// controls show the record, take input, and write only on OK.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "platform/qt/qt_form_dialog.h"
#include "../../support/qt_offscreen.h"
#include "transfer/transfer_options.h"

namespace qw::platform::qt {
namespace {

template <typename W>
W* Named(QWidget& dialog, const char* name) {
    W* w = dialog.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void Press(QWidget& dialog, QDialogButtonBox::StandardButton which) {
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

TEST(QtFormDialog, AdvancedOptionsEditsEveryKindAndCommitsOnOk) {
    qw::qt_test::OffscreenApp();
    const settings::Form form = settings::AdvancedOptionsForm();
    settings::Record shadow = settings::Defaults();
    auto shown = RunFormDialogDriven(nullptr, form, shadow, 0, [](QWidget& d) {
        // General: the euro box fills "80" when checked; the beep type shows
        // the stored tone as an entry of its own.
        auto* euro = Named<QCheckBox>(d, "Euro character (hex)");
        euro->setChecked(true);
        EXPECT_EQ(Named<QLineEdit>(d, "Euro character (hex) field")->text(), "80");
        Named<QLineEdit>(d, "Euro character (hex) field")->setText("A4");
        auto* beep = Named<QComboBox>(d, "Beep type");
        EXPECT_EQ(beep->currentText(), "440");
        // Screen: review lines are clamped when the page is left.
        d.findChild<QTabWidget*>()->setCurrentIndex(1);
        Named<QLineEdit>(d, "Review (scrollback) lines")->setText("10");
        // Mouse.
        d.findChild<QTabWidget*>()->setCurrentIndex(settings::kMousePage);
        auto* right = Named<QComboBox>(d, "Right click");
        right->setCurrentIndex(right->findText("Copy"));
        Press(d, QDialogButtonBox::Ok);
    });
    ASSERT_EQ(shown, settings::kMousePage);
    EXPECT_EQ(settings::Get(shadow, settings::kEuroChar), 0xA4);
    EXPECT_EQ(settings::Get(shadow, settings::kBellPitch), 440);
    EXPECT_EQ(settings::Get(shadow, settings::kReviewLines), 44u);
    EXPECT_EQ(settings::Get(shadow, settings::kMouseRightClick), 10);
}

TEST(QtFormDialog, CancelGivesNothing) {
    qw::qt_test::OffscreenApp();
    settings::Record shadow = settings::Defaults();
    auto shown = RunFormDialogDriven(nullptr, settings::DelaysForm(), shadow, 0, [](QWidget& d) {
        Named<QLineEdit>(d, "Delay:")->setText("99");
        Press(d, QDialogButtonBox::Cancel);
    });
    EXPECT_FALSE(shown);
}

TEST(QtFormDialog, DialComposesFromTheFields) {
    qw::qt_test::OffscreenApp();
    settings::Record shadow = settings::Defaults();
    auto shown = RunFormDialogDriven(nullptr, settings::DialForm(), shadow, 0, [](QWidget& d) {
        Named<QLineEdit>(d, "Number:")->setText("555");
        Named<QLineEdit>(d, "Wait Between Retries (1/10 seconds)")->setText("30");
        Named<QLineEdit>(d, "Number Of Times To Retry")->setText("x");  // no number: kept
        Press(d, QDialogButtonBox::Ok);
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(settings::DialCommand(shadow),
              "Dial \"555\" 30 " + std::to_string(settings::Get(settings::Defaults(), settings::kDialRetries)));
}

}  // namespace
}  // namespace qw::platform::qt

namespace qw::platform::qt {
namespace {

TEST(QtFormDialog, CommunicationSettingsFollowTheKind) {
    qw::qt_test::OffscreenApp();
    settings::Record shadow = settings::Defaults();
    settings::Set(shadow, settings::kConnectionType, uint8_t(2));
    settings::Set(shadow, settings::kHostName, "");
    auto shown = RunFormDialogDriven(nullptr, settings::CommunicationSettingsForm(), shadow, 0, [](QWidget& d) {
        auto* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        auto* host = Named<QLineEdit>(d, "Host name or IP [: port]");
        auto* baud = Named<QComboBox>(d, "Baud Rate");
        EXPECT_FALSE(ok->isEnabled());  // telnet without a host
        EXPECT_TRUE(host->isEnabled());
        EXPECT_FALSE(baud->isEnabled());
        host->setText("127.0.0.1:2323");
        EXPECT_TRUE(ok->isEnabled());
        auto* kind = Named<QComboBox>(d, "Connection");
        kind->setCurrentIndex(kind->findText("Serial"));
        EXPECT_FALSE(host->isEnabled());
        EXPECT_TRUE(baud->isEnabled());
        kind->setCurrentIndex(kind->findText("SSH"));
        ok->click();
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(settings::Get(shadow, settings::kConnectionType), 7);
    EXPECT_EQ(settings::Get(shadow, settings::kHostName), "127.0.0.1:2323");
}

}  // namespace
}  // namespace qw::platform::qt

#include <QPlainTextEdit>
#include <QRadioButton>

#include "platform/qt/qt_key_editor.h"

namespace qw::platform::qt {
namespace {

TEST(QtKeyEditor, DefinesShowsAndDeletesAKey) {
    qw::qt_test::OffscreenApp();
    keyboard::KeyMap map;
    RunKeyEditor(nullptr, map, {}, [](QWidget& d) {
        Named<QRadioButton>(d, "List all available keys")->setChecked(true);
        auto* keys = Named<QComboBox>(d, "Key Name");
        keys->setCurrentIndex(keys->findText("a"));
        Named<QPlainTextEdit>(d, "Definition")->setPlainText("send \"hello\"|");
        Press(d, QDialogButtonBox::Ok);
    });
    const keyboard::KeyDefinition* def = keyboard::Fetch(map, 'a');
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(map.keysChanged);
    // Opened again, the defined key shows its script; Delete removes it.
    RunKeyEditor(nullptr, map, {}, [](QWidget& d) {
        auto* keys = Named<QComboBox>(d, "Key Name");
        EXPECT_EQ(keys->currentText(), "a");
        // The embedded command's line, without the bar that ends it.
        EXPECT_EQ(Named<QPlainTextEdit>(d, "Definition")->toPlainText().toStdString(), "send \"hello\"");
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == "Delete") b->click();
        Press(d, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(keyboard::Fetch(map, 'a'), nullptr);
}

}  // namespace
}  // namespace qw::platform::qt

namespace qw::platform::qt {
namespace {

// "Configure..." opens the chosen protocol's options on the same shadow:
// their OK keeps what they changed, their Cancel drops it.
TEST(QtFormDialog, ConfigureOpensTheChosenProtocolsOptions) {
    qw::qt_test::OffscreenApp();
    settings::Record shadow = settings::Defaults();
    int nested = 0;
    auto shown = RunFormDialogDriven(nullptr, transfer::TransferOptionsForm(), shadow, 1, [&](QWidget& d) {
        if (d.windowTitle() == "ZModem Options") {
            Named<QLineEdit>(d, "Finish retry:")->setText(nested == 0 ? "5" : "9");
            Press(d, nested++ == 0 ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
            return;
        }
        EXPECT_FALSE(Named<QLineEdit>(d, "Debug file name")->isEnabled());
        auto* configure = Named<QPushButton>(d, "Configure...");
        auto* list = Named<QComboBox>(d, "Default protocol");
        EXPECT_FALSE(configure->isEnabled()) << "no protocol has no options";
        list->setCurrentIndex(list->findText("ZMODEM"));
        ASSERT_TRUE(configure->isEnabled());
        configure->click();
        configure->click();
        Press(d, QDialogButtonBox::Ok);
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(shadow[7218], 5);
    EXPECT_EQ(shadow[7181], 9);
}

}  // namespace
}  // namespace qw::platform::qt
