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
        settings::LeavePage(form.pages[1],
                            {FieldValue(long(kZmodem)), FieldValue(false), FieldValue(4L), FieldValue(true),
                             FieldValue(true), FieldValue(std::string("ignored"))},
                            r);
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

// Sets one field, found by its label, as the dialog does when its page is
// left; false when the form has no such field.
bool SetField(const settings::Form& form, const std::string& label, const settings::FieldValue& v,
              settings::Record& r) {
    for (const settings::FormPage& page : form.pages)
        for (std::size_t i = 0; i < page.fields.size(); ++i) {
            if (page.fields[i].label != label) continue;
            std::vector<settings::FieldValue> values = settings::PageValues(page, r);
            values[i] = v;
            settings::LeavePage(page, values, r);
            return true;
        }
    return false;
}

settings::Form OptionsOf(uint8_t protocol) {
    settings::Form f;
    if (protocol == 0) return TransferOptionsForm();
    EXPECT_TRUE(ProtocolOptionsForm(protocol, f)) << int(protocol);
    return f;
}

// Every field of Protocol Options and of each protocol's own options
// changes its bytes of the record and nothing else.
TEST(ProtocolOptions, EachFieldChangesItsBytes) {
    using settings::FieldValue;
    struct Case {
        uint8_t form;  // 0 Protocol Options, else the protocol whose options
        const char* label;
        FieldValue value;
        uint16_t offset;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {0, "Include directory information", true, 7155, {1}},
        {0, "Ask for host name to use", true, 7156, {1}},
        {0, "Default protocol", long(kZmodem), 7181, {9}},
        {0, "Handshake retry:", 4L, 7180, {4}},
        {0, "Upper case file names", true, 7159, {1}},
        {0, "Debug transfer", true, 7154, {1}},
        {0, "Write fail action", long(kOverwrite), 7158, {2}},
        {0, "Finish wait:", 300L, 7157, {255}},  // a byte holds no more
        {kAscii, "Delay after character (MS):", 300L, 159, {0x2C, 0x01}},
        {kAscii, "Delay after line (MS):", 70000L, 161, {0xFF, 0xFF}},
        {kAscii, "CR handling", 2L, 7177, {2}},
        {kAscii, "LF handling", 1L, 7178, {1}},
        {kAscii, "EOL character:", 10L, 7176, {10}},
        {kAscii, "Stop on Ctrl-Z", true, 7179, {1}},
        {kKermit, "Block check", 5L, 7166, {5}},
        {kKermit, "Max length:", 500L, 7167, {255}},
        {kKermit, "Count:", 3L, 7168, {3}},
        {kKermit, "Character decimal value:", 0L, 7169, {0}},
        {kKermit, "Terminator decimal value:", 10L, 7170, {10}},
        {kKermit, "Control:", 38L, 7171, {38}},
        {kKermit, "Hi bit:", 38L, 7172, {38}},
        {kKermit, "Repeat:", 64L, 7173, {64}},
        {kKermit, "Kermit auto reception", true, 1018, {1}},
        {kKermit, "Use Windowing", true, 7174, {1}},
        {kKermit, "Number of Windows (1-27)", 40L, 7175, {27}},
        {kYmodemG, "XYModemBlockWait: ", 40L, 7160, {40}},
        {kZmodem, "File management option:", 7L, 7163, {7}},
        {kZmodem, "Override sender's options", true, 7164, {1}},
        {kZmodem, "Skip if file already exists", true, 7165, {1}},
        {kZmodem, "ZModem recover", true, 7215, {1}},
        {kZmodem, "Auto receive", true, 7216, {1}},
        {kZmodem, "Use windowed transfer", true, 7217, {1}},
        {kZmodem, "Use windowed transfer, size: ", 4096L, 7161, {0x00, 0x10}},
        {kZmodem, "Finish retry:", 5L, 7218, {5}},
        {kZmodem, "8K blocks", true, 7219, {1}},
    };
    for (const Case& c : cases) {
        const settings::Record before = settings::Defaults();
        settings::Record r = before;
        ASSERT_TRUE(SetField(OptionsOf(c.form), c.label, c.value, r)) << c.label;
        for (std::size_t i = 0; i < r.size(); ++i) {
            const std::size_t k = i - c.offset;
            const uint8_t want = i >= c.offset && k < c.bytes.size() ? c.bytes[k] : before[i];
            EXPECT_EQ(int(r[i]), int(want)) << c.label << " at offset " << i;
        }
    }
    // What the fields stored is what the transfers read.
    settings::Record r = settings::Defaults();
    for (const Case& c : cases) SetField(OptionsOf(c.form), c.label, c.value, r);
    const TransferSettings t = ReadTransferSettings(r);
    EXPECT_EQ(t.blockWaitTicks, 40);
    EXPECT_EQ(t.kermit.blockCheck, 5);
    EXPECT_EQ(t.kermit.windows, 27);
    EXPECT_EQ(t.zmodem.windowSize, 4096);
    EXPECT_TRUE(t.zmodem.blocks8K && t.zmodem.autoReceive && t.stopOnCtrlZ);
    EXPECT_EQ(t.charDelayMs, 300);
}

TEST(ProtocolOptions, ConfigureOpensTheChosenProtocolsOptions) {
    const settings::Form form = TransferOptionsForm();
    const settings::FormPage& general = form.pages[1];
    const settings::FormField& configure = general.fields[1];
    ASSERT_EQ(configure.kind, settings::FormField::Kind::Button);
    const std::pair<uint8_t, const char*> cases[] = {
        {0, ""}, {kAscii, "ASCII Options"}, {kKermit, "Kermit Options"}, {kXmodem, "X/YModem Options"},
        {kXmodem1KG, "X/YModem Options"}, {kYmodem, "X/YModem Options"}, {kZmodem, "ZModem Options"}};
    for (const auto& [code, title] : cases) {
        settings::Record r = settings::Defaults();
        ASSERT_TRUE(SetField(form, "Default protocol", long(code), r));
        const std::vector<settings::FieldValue> values = settings::PageValues(general, r);
        EXPECT_EQ(std::get<long>(values[0]), code);
        settings::Form opened;
        EXPECT_EQ(configure.opens(values, opened), *title != 0) << int(code);
        EXPECT_EQ(configure.enabledWhen(values), *title != 0) << int(code);
        if (*title) EXPECT_EQ(opened.title, title);
    }
}

TEST(ProtocolOptions, TheLogNameShowsWhereTheLogGoes) {
    const settings::Form form = TransferOptionsForm();
    const settings::FormPage& general = form.pages[1];
    settings::Record r = settings::Defaults();
    EXPECT_EQ(std::get<std::string>(settings::PageValues(general, r)[5]), "xfer.log");
    settings::Set(r, settings::kDownloadDir, "/tmp/in/");
    EXPECT_EQ(std::get<std::string>(settings::PageValues(general, r)[5]), "/tmp/in/xfer.log");
    // It cannot be edited, and leaving the page changes nothing.
    EXPECT_FALSE(general.fields[5].enabledWhen(settings::PageValues(general, r)));
    const settings::Record before = r;
    EXPECT_TRUE(SetField(form, "Debug file name", std::string("other.log"), r));
    EXPECT_EQ(r, before);
}

}  // namespace
}  // namespace qw::transfer
