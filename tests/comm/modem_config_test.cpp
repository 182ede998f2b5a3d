// The modem list and the modem configuration the program keeps in the
// Settings record, with its dialog on the headless answer queue.
#include "comm/modem_config.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_services.h"

using namespace qw;
using namespace qw::comm;

namespace {

using Names = std::vector<std::string>;

TEST(ModemList, NamesFromThePortsFileThenTheDevicesPresent) {
    const PortMap map = ParsePortMap("COM3=/dev/ttyUSB0\nmodem=/dev/ttyACM0\ncom3=/dev/ttyUSB9\n");
    struct Case {
        Names present;
        std::string named;
        Names want;
    } cases[] = {
        // A device a name stands for is listed once, by its name.
        {{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"}, "", {"COM3", "MODEM", "/dev/ttyS0", "/dev/ttyUSB1"}},
        {{}, "", {"COM3", "MODEM"}},
        // A path the settings name joins the list; a port name does not.
        {{"/dev/ttyS0"}, "/dev/pts/7", {"COM3", "MODEM", "/dev/ttyS0", "/dev/pts/7"}},
        {{"/dev/ttyS0"}, "/dev/ttyS0", {"COM3", "MODEM", "/dev/ttyS0"}},
        {{}, "COM9", {"COM3", "MODEM"}},
    };
    for (const auto& k : cases) EXPECT_EQ(ListModems(map, k.present, k.named), k.want) << k.named;
    EXPECT_TRUE(ListModems(PortMap{}, {}).empty());
}

TEST(ModemList, TheDialogsListSelectsTheSettingAndStoresTheChoice) {
    const Names modems = {"COM3", "/dev/ttyUSB1"};
    struct Case {
        std::string setting;
        Names items;
        int selected;
    } cases[] = {
        {"", modems, 0},
        {"com3", modems, 0},
        {"/dev/ttyUSB1", modems, 1},
        // A modem that is gone is kept, so opening the dialog loses nothing.
        {"/dev/ttyUSB7", {"COM3", "/dev/ttyUSB1", "/dev/ttyUSB7"}, 2},
    };
    for (const auto& k : cases) {
        ModemList list = ModemListOf(modems, k.setting);
        EXPECT_EQ(list.items, k.items) << k.setting;
        EXPECT_EQ(list.selected, k.selected) << k.setting;
    }
    EXPECT_EQ(ModemListOf({}, "").selected, -1);

    settings::Record rec = settings::Defaults();
    ModemList list = ModemListOf(modems, "");
    EXPECT_TRUE(StoreModemChoice(list, 1, rec));
    EXPECT_EQ(settings::Get(rec, settings::kModemName), "/dev/ttyUSB1");
    EXPECT_FALSE(StoreModemChoice(list, 2, rec));
    EXPECT_FALSE(StoreModemChoice(list, -1, rec));
    EXPECT_EQ(settings::Get(rec, settings::kModemName), "/dev/ttyUSB1");
}

std::vector<uint8_t> Field(const settings::Record& rec) {
    auto f = settings::Get(rec, settings::kModemConfig);
    return {f.begin(), f.end()};
}

TEST(ModemConfigBlock, RoundTripsAndReadsOtherBlocksSafely) {
    const ModemConfig config{"AT&F E1 V1 S0=0", DialMethod::kPulse, 57600};
    auto block = ModemConfigBlock(config);
    ASSERT_TRUE(block);
    EXPECT_LE(block->size(), 200u);
    std::vector<uint8_t> field(200, 0);
    std::copy(block->begin(), block->end(), field.begin());
    EXPECT_EQ(ModemConfigOf(field), config);
    // The rate word is the 32-bit word at 24, little-endian.
    EXPECT_EQ(field[24] | field[25] << 8 | field[26] << 16, 57600);

    EXPECT_EQ(ModemConfigOf(std::vector<uint8_t>(200, 0)), ModemConfig{}) << "size word 0: none";
    // Another program's block: only its rate word means the same here.
    std::vector<uint8_t> foreign(200, 0x41);
    foreign[0] = 120, foreign[1] = foreign[2] = foreign[3] = 0;
    foreign[24] = 0x00, foreign[25] = 0x4B, foreign[26] = foreign[27] = 0;  // 19200
    EXPECT_EQ(ModemConfigOf(foreign), (ModemConfig{"ATV1E1", DialMethod::kModemDefault, 19200}));
    foreign[24] = 7, foreign[25] = 0;
    EXPECT_EQ(ModemConfigOf(foreign).portSpeed, 0u) << "no driver makes 7 baud";
    // A size beyond the block, a length beyond the size, unprintable text.
    std::vector<uint8_t> bad = field;
    bad[0] = 250;
    EXPECT_EQ(ModemConfigOf(bad), ModemConfig{});
    bad = field;
    bad[28] = 90;
    EXPECT_EQ(ModemConfigOf(bad).init, "ATV1E1");
    bad = field;
    bad[30] = 0x07;
    EXPECT_EQ(ModemConfigOf(bad).init, "ATV1E1");

    EXPECT_FALSE(ModemConfigBlock(ModemConfig{std::string(61, 'A')}));
    EXPECT_EQ(DialPrefix(ModemConfig{}), "ATD");
    EXPECT_EQ(DialPrefix(ModemConfig{"AT", DialMethod::kTone}), "ATDT");
}

TEST(ConfigureModem, TheDialogsAnswersGoToTheRecord) {
    platform::QueueDialogs dialogs;
    settings::Record rec = settings::Defaults();
    dialogs.texts = {"ATZ ", "115200"};
    dialogs.answers = {1};  // tone
    ASSERT_TRUE(ConfigureModem(dialogs, "COM3", rec));
    EXPECT_EQ(ModemConfigOf(settings::Get(rec, settings::kModemConfig)),
              (ModemConfig{"ATZ", DialMethod::kTone, 115200}));
    // The dialog opens with what is stored.
    ASSERT_EQ(dialogs.choices.size(), 1u);
    EXPECT_EQ(dialogs.choices[0].selected, 0);
    dialogs.texts = {"", "0"};
    dialogs.answers = {2};
    ASSERT_TRUE(ConfigureModem(dialogs, "", rec));
    EXPECT_EQ(dialogs.shown.end()[-3], "Modem Configuration: Initialisation string: ATZ");
    EXPECT_EQ(dialogs.choices[1].selected, 1);
    EXPECT_EQ(ModemConfigOf(settings::Get(rec, settings::kModemConfig)),
              (ModemConfig{"ATV1E1", DialMethod::kPulse, 0}))
        << "an empty init string is the default one";

    // Cancel at each step, and values that are not valid: nothing changes.
    const std::vector<uint8_t> before = Field(rec);
    struct Case {
        std::deque<std::string> texts;
        std::deque<int> answers;
        const char* message;
    } cases[] = {
        {{}, {}, nullptr},
        {{"ATZ"}, {}, nullptr},
        {{"ATZ"}, {0}, nullptr},
        {{"ATZ", "fast"}, {0}, "The port speed is 0 or a rate from 50 to 4000000."},
        {{"ATZ", "10"}, {0}, "The port speed is 0 or a rate from 50 to 4000000."},
        {{std::string(61, 'A')}, {}, "The initialisation string is at most 60 printable characters."},
        {{"AT\x1b"}, {}, "The initialisation string is at most 60 printable characters."},
    };
    for (const auto& k : cases) {
        dialogs.texts = k.texts;
        dialogs.answers = k.answers;
        dialogs.shown.clear();
        EXPECT_FALSE(ConfigureModem(dialogs, "COM3", rec));
        EXPECT_EQ(Field(rec), before);
        if (k.message) {
            EXPECT_EQ(dialogs.shown.back(), std::string("Modem Configuration: COM3: ") + k.message);
        }
    }
}

}  // namespace
