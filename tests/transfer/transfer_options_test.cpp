#include "transfer/transfer_options.h"

#include <gtest/gtest.h>

#include "transfer/progress.h"
#include "transfer/transfer_codes.h"

namespace qw::transfer {
namespace {

TEST(TransferArguments, SwitchesGiveProtocolCodes) {
    struct Case {
        uint8_t command;
        const char* line;
        uint8_t code;
        const char* file;
    };
    const Case cases[] = {
        {kXmodem, "-C -K name", kXmodemCrc, "name"},  // C made it 4: K changes only code 3
        {kXmodem, "-K name", kXmodem1K, "name"},
        {kXmodem, "/k name", kXmodem1K, "name"},
        {kXmodem, "-G x", kXmodem1KG, "x"},
        {kYmodem, "-G a b", kYmodemG, "b"},  // the last name wins
        {kYmodem, "-C a", kYmodem, "a"},       // C is XMODEM's alone
        {kXmodem, "/tmp/data.bin", kXmodem, "/tmp/data.bin"},  // an absolute path is no switch
        {kXmodem, "\"my file.txt\" -c", kXmodemCrc, "my file.txt"},
    };
    for (const Case& c : cases) {
        const TransferRequest r = ParseTransferArguments(c.command, c.line, {});
        EXPECT_EQ(r.protocol, c.code) << c.line;
        EXPECT_EQ(r.file, c.file) << c.line;
    }
}

TEST(TransferArguments, OptionSwitchesChangeOnlyThisTransfer) {
    TransferSettings saved;
    const TransferRequest r = ParseTransferArguments(kZmodem, "-D -U -A -W 4096 -O -8 f", saved);
    EXPECT_TRUE(r.options.log);
    EXPECT_TRUE(r.options.upperCaseNames);
    EXPECT_FALSE(r.options.binary);
    EXPECT_EQ(r.windows, 4096);
    EXPECT_TRUE(r.zmodemRegardless);
    EXPECT_TRUE(r.recoverFlag2);
    EXPECT_EQ(r.file, "f");
    EXPECT_FALSE(saved.log);
    EXPECT_EQ(ParseTransferArguments(kKermit, "-K", saved).kermitCheck, 5);
    EXPECT_EQ(ParseTransferArguments(kKermit, "-1", saved).kermitCheck, 3);
    // A quoted word keeps at most 255 characters.
    EXPECT_EQ(ParseTransferArguments(kXmodem, "\"" + std::string(300, 'a') + "\"", saved).file.size(), 255u);
}

TEST(TransferArguments, SavedSettingsComeFromTheRecord) {
    const settings::Record& rec = settings::Defaults();
    TransferSettings s = ReadTransferSettings(rec);
    EXPECT_FALSE(s.log);
    EXPECT_EQ(s.writeFailAction, kRenameIncoming);
    EXPECT_EQ(s.blockWaitTicks, 91);
    EXPECT_EQ(s.finishWaitTicks, 20);
    EXPECT_EQ(s.eolChar, 13);
    // Kermit's options: one-character check, 80, no padding, CR, # Y ~.
    EXPECT_EQ(s.kermit.blockCheck, 1);
    EXPECT_EQ(s.kermit.maxLength, 80);
    EXPECT_EQ(s.kermit.padChar, ' ');
    EXPECT_EQ(s.kermit.terminator, '\r');
    EXPECT_EQ(s.kermit.controlPrefix, '#');
    EXPECT_EQ(s.kermit.highBitPrefix, 'Y');
    EXPECT_EQ(s.kermit.repeatPrefix, '~');
    EXPECT_FALSE(s.kermit.windowing);
    settings::Record changed = rec;
    const auto block = settings::Mutable(changed, settings::kTransferBlock);
    block[12] = 5;
    block[20] = 1;
    block[21] = 8;
    s = ReadTransferSettings(changed);
    EXPECT_EQ(s.kermit.blockCheck, 5);
    EXPECT_TRUE(s.kermit.windowing);
    EXPECT_EQ(s.kermit.windows, 8);
}

TEST(TransferProgress, ElapsedTimeAndMeter) {
    const std::pair<uint64_t, const char*> times[] = {{0, "0:00"}, {18, "0:01"}, {1092, "1:00"}, {1110, "1:01"},
                                                      {65536, "60:00"}};
    for (auto [ticks, text] : times) EXPECT_EQ(FormatElapsed(ticks), text) << ticks;
    EngineRecord r;
    r.fileSize = 3;
    r.bytesTransferred = 2;
    EXPECT_EQ(PercentDone(r), 67);
    r.fileSize = 0;
    EXPECT_EQ(PercentDone(r), 0);
    r.fileSize = 1000;
    r.bytesTransferred = 250;
    r.blockSize = 128;
    EXPECT_EQ(SecondsLeft(r, 1000), 3);
    r.fileName = "/home/someone/a/rather/long/folder/name/and/the/file.bin";
    ProgressFields f{kXmodem1K, r, 1000};
    const auto lines = ProgressLines(f);
    auto value = [&](const std::string& label) {
        for (auto& [l, v] : lines)
            if (l == label) return v;
        return std::string("?");
    };
    EXPECT_EQ(value("Protocol"), "XMODEM1K");
    EXPECT_EQ(value("File name"), "...rather/long/folder/name/and/the/file.bin");
    EXPECT_EQ(value("Total Blocks"), "7");
    EXPECT_EQ(value("Blocks remaining"), "6");  // rounded up
    EXPECT_EQ(value("Bytes remaining"), "750");
    r.bytesTransferred = 2000;  // more than announced: never below 0
    EXPECT_EQ(r.RemainingBytes(), 0u);
}

TEST(ProtocolOptions, TheFormStoresIntoTheSavedSettings) {
    using settings::FieldValue;
    const settings::Form form = TransferOptionsForm();
    ASSERT_EQ(form.pages.size(), 3u);
    struct Case {
        std::string dir;
        bool lock;
        std::string storedDir;
        uint8_t mode;
    };
    for (const Case& c : {Case{"/tmp/in", true, "/tmp/in/", 2}, Case{"/tmp/in/", false, "/tmp/in/", 1},
                          Case{"", true, "", 0}}) {
        settings::Record r = settings::Defaults();
        settings::LeavePage(form.pages[0], {FieldValue(true), FieldValue(false)}, r);
        settings::LeavePage(form.pages[1], {FieldValue(4L), FieldValue(true), FieldValue(true)}, r);
        settings::LeavePage(form.pages[2], {FieldValue(c.dir), FieldValue(c.lock), FieldValue(long(kOverwrite)), FieldValue(300L)}, r);
        const TransferSettings t = ReadTransferSettings(r);
        EXPECT_TRUE(t.includeDirectory);
        EXPECT_FALSE(t.askHostName);
        EXPECT_EQ(t.handshakeRetry, 4);
        EXPECT_TRUE(t.upperCaseNames && t.log);
        EXPECT_EQ(t.writeFailAction, kOverwrite);
        EXPECT_EQ(t.finishWaitTicks, 255);  // a byte holds no more
        EXPECT_EQ(settings::Get(r, settings::kDownloadDir), c.storedDir);
        EXPECT_EQ(settings::Get(r, settings::kDownloadDirMode), c.mode) << c.dir;
        // The form shows what it stored.
        EXPECT_EQ(std::get<bool>(settings::PageValues(form.pages[2], r)[1]), c.mode == 2);
    }
}

}  // namespace
}  // namespace qw::transfer
