#include "print/printer_choice.h"

#include <gtest/gtest.h>

#include "print_fixture.h"

namespace qw::print {
namespace {

namespace st = settings;

struct PrinterChoiceTest : PrintFixture, ::testing::Test {};

TEST_F(PrinterChoiceTest, ChoosePrinter) {
    ASSERT_TRUE(ChoosePrinter(state, "laser"));
    EXPECT_EQ(st::Get(record, st::kChosenPrinter), "WINSPOOL,laser");
    EXPECT_FALSE(st::Get(record, st::kDefaultPrinter));
    ASSERT_TRUE(ChoosePrinter(state, "default"));
    EXPECT_EQ(st::Get(record, st::kChosenPrinter), "");
    EXPECT_TRUE(st::Get(record, st::kDefaultPrinter));

    dialogs.answers = {0};
    ASSERT_TRUE(ChoosePrinter(state, std::nullopt));  // the recording desktop has "default"
    EXPECT_EQ(st::Get(record, st::kChosenPrinter), "WINSPOOL,default");
    EXPECT_FALSE(ChoosePrinter(state, std::nullopt));  // cancelled: kept
    EXPECT_EQ(st::Get(record, st::kChosenPrinter), "WINSPOOL,default");

    state.services.desktop = nullptr;
    EXPECT_FALSE(ChoosePrinter(state, std::nullopt));
    EXPECT_EQ(dialogs.shown.back(), "QuillWin  : Printer dialog error 4103: No printers are defined on the system");
}

TEST_F(PrinterChoiceTest, SpoolerSetupAndTheOpenJob) {
    UseWizard(false);
    UseLevel(PrintLevel::kSpooler);
    spooler.printers = {"default", "label"};
    dialogs.answers = {2};
    ASSERT_TRUE(PrintText(state, "first"));
    ASSERT_TRUE(ChooseSpoolerPrinter(state));  // closes the job on the old printer
    EXPECT_TRUE(spooler.jobs.at(0).finished);
    EXPECT_EQ(st::Get(record, st::kSpooler), "label");
    ASSERT_TRUE(PrintText(state, "second"));
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_EQ(spooler.jobs.at(1).printer, "label");
    dialogs.answers = {0};
    ASSERT_TRUE(ChooseSpoolerPrinter(state));
    EXPECT_EQ(st::Get(record, st::kSpooler), "(same)");
}

TEST_F(PrinterChoiceTest, TurnOffDebug) {
    TurnOffPrinterDebug(state);
    EXPECT_FALSE(st::Get(record, st::kDebugPrinting));
    state.debug.Add("quiet");
    state.debug.Add("failure", true);
    EXPECT_EQ(state.debug.text, "failure\r\n");
}

}  // namespace
}  // namespace qw::print
