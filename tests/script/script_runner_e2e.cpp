// The script runner window on Qt's offscreen platform with the desktop's
// JavaScript engine: the file, then the procedure, its argument and the
// value it returns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>

#include "platform/qt/automation/qt_automation.h"
#include "platform/qt/automation/qt_script_runner.h"
#include "support/peers.h"
#include "../support/qt_offscreen.h"

QW_QT_LEAK_SUPPRESSIONS

namespace qw::e2e {
namespace {

TEST(ScriptRunnerWindow, RunsTheChosenProcedureAndShowsItsValue) {
    qw::qt_test::OffscreenApp();

    TempDir dir;
    std::ofstream(dir.File("s.js")) << "function Two(a, b) { return a + b; }\nfunction Go(x) { return 'TITLE ' + x; }\n";
    platform::qt::QtScriptRunner runner;
    script::AutomationContext ctx;
    ctx.newEngine = [] { return platform::qt::NewScriptEngine(); };
    std::vector<std::string> messages, prompts;
    ctx.message = [&](const std::string& t) { messages.push_back(t); };
    ctx.askText = [&](const std::string& p) -> std::optional<std::string> {
        prompts.push_back(p);
        return std::string("word");
    };

    auto w = [&] { return static_cast<QWidget*>(runner.Window()); };
    auto pick = [&](const QString& text) {
        auto* list = w()->findChild<QTreeWidget*>("procedures");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == text) list->setCurrentItem(list->topLevelItem(i));
        w()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
    std::vector<std::function<bool()>> steps = {
        [&] {  // an empty file name is refused, and the window comes again
            if (!w() || !w()->findChild<QLineEdit*>("file")) return false;
            w()->findChild<QLineEdit*>("file")->clear();
            w()->findChild<QPushButton*>("ok")->click();
            return true;
        },
        [&] {
            if (!w() || !w()->findChild<QLineEdit*>("file")) return false;
            w()->findChild<QLineEdit*>("file")->setText(QString::fromStdString(dir.File("s.js")));
            w()->findChild<QPushButton*>("ok")->click();
            return true;
        },
        [&] {
            if (!w() || !w()->findChild<QTreeWidget*>("procedures")) return false;
            pick("Function Two");  // two arguments: another must be chosen
            return true;
        },
        [&] {
            if (!w() || !w()->findChild<QTreeWidget*>("procedures")) return false;
            pick("Function Go");
            return true;
        },
    };
    size_t next = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next < steps.size() && steps[next]()) ++next;
    });
    timer.start(20);
    const std::optional<std::string> result = script::RunScriptRunner(runner, ctx);
    EXPECT_EQ(next, steps.size());
    EXPECT_EQ(result, std::optional<std::string>("TITLE word"));
    EXPECT_EQ(prompts, std::vector<std::string>{"Argument for Go"});
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Please input the script file here",
                            "More than one argument in startup subroutine is not allowed; please select another one",
                            "Value returned from function Go = \"TITLE word\""}));
}

}  // namespace
}  // namespace qw::e2e
