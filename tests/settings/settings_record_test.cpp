#include "settings/settings_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace qw::settings {
namespace {

std::vector<uint8_t> BytesAt(const Record& r, std::size_t offset, std::size_t n) {
    return std::vector<uint8_t>(r.begin() + long(offset), r.begin() + long(offset + n));
}

TEST(SettingsRecord, DefaultBytesAtKnownOffsets) {
    struct Case {
        std::size_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {'e'}},
        {1, {0x07, 0x00}},
        {5, {0x00, 0x4B}},
        {135, {0x3B, 0x08}},
        {137, {5, 'V', 'T', '2', '2', '0'}},
        {174, {0x84, 0x00, 0x00, 0x00, 0x00, 0x40}},
        {1010, {0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80}},
        {3403, {0x00, 0x00, 0xCF, 0x00}},
        {3421, {0xE4, 0x04, 0x00, 0x00}},
        {3436, {0x80, 0x25, 0, 0, 8, 0, 0, 0x15, 0x23, 0, 0}},
        {4974, {9, 17, 25, 33, 41, 49, 57, 65, 73, 81, 0}},
        {5484, {0, 0, 0, 0, 0x00, 0x00, 0x80, 0x00}},          // black, blue
        {5484 + 15 * 4, {0xFF, 0xFF, 0xFF, 0x00}},               // white
        {5809, {0x33, 0x03, 0x00, 0x00}},
        {6862, {0x0F, 0x00, 0x07, 0x00, 0x8F, 0x00}},
        {7154, {0, 0, 0, 20, 1, 0, 91, 0, 0, 5, 0, 0, 1, 80, 0, 32, 13, '#', 'Y', '~', 0, 0, 13}},
        {7734, {1, 0, 0}},
    };
    const Record& d = Defaults();
    for (const auto& c : cases)
        EXPECT_EQ(BytesAt(d, c.offset, c.bytes.size()), c.bytes) << "offset " << c.offset;
}

TEST(SettingsRecord, DefaultValuesThroughAccessors) {
    const Record& d = Defaults();
    EXPECT_EQ(Get(d, kTerminalType), "VT220");
    EXPECT_EQ(Get(d, kLoginPrompts), "login:|logon:|user:|username:");
    EXPECT_EQ(Get(d, kScreenFontFace), "Terminal");
    EXPECT_EQ(Get(d, kPrintFontSize), 12.0);
    EXPECT_EQ(Get(d, kBaud), 19200);
    EXPECT_EQ(Get(d, kBellPitch), 440);
    EXPECT_EQ(Get(d, kWindowRectWide, 3), -32768);
    EXPECT_EQ(Get(d, kPalette, 12), 0x0000FFu);  // light red
    EXPECT_EQ(Get(d, kColourTable, 15), 0xF1);
    EXPECT_TRUE(Get(d, kAutoConnect));
    EXPECT_EQ(Get(d, kPromptSeparator), '|');
}

TEST(SettingsRecord, RealsRoundTripAndKnownEncodings) {
    struct Case {
        double value;
        std::array<uint8_t, 6> bytes;
    } cases[] = {
        {0.0, {0, 0, 0, 0, 0, 0}},
        {1.0, {0x81, 0, 0, 0, 0, 0}},
        {12.0, {0x84, 0, 0, 0, 0, 0x40}},
        {-12.0, {0x84, 0, 0, 0, 0, 0xC0}},
        {0.5, {0x80, 0, 0, 0, 0, 0}},
        {10.5, {0x84, 0, 0, 0, 0, 0x28}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeReal(c.value), c.bytes) << c.value;
        EXPECT_EQ(DecodeReal(c.bytes), c.value) << c.value;
    }
    for (double v : {72.25, 1e-30, 3.14159, 1e30})
        EXPECT_NEAR(DecodeReal(EncodeReal(v)), v, v * 1e-11);
    EXPECT_EQ(DecodeReal(EncodeReal(1e-60)), 0.0);  // below the smallest real
    EXPECT_GT(DecodeReal(EncodeReal(1e300)), 1e38);  // clamped, not wrapped
}

TEST(SettingsRecord, StringsAreCutToCapacityAndReadSafely) {
    Record r = Defaults();
    EXPECT_TRUE(Set(r, kTerminalType, "WYSE60"));
    EXPECT_EQ(Get(r, kTerminalType), "WYSE60");
    EXPECT_FALSE(Set(r, kTerminalType, std::string(30, 'X')));
    EXPECT_EQ(Get(r, kTerminalType), std::string(20, 'X'));
    EXPECT_EQ(r[kTerminalType.offset + 21], 0);  // the next field is untouched (kMode132)

    r[kRawPortName.offset] = 200;  // a corrupt length reads as the capacity
    EXPECT_EQ(Get(r, kRawPortName).size(), 8u);

    EXPECT_FALSE(Set(r, kPrinterPort, std::string(50, 'p')));
    EXPECT_EQ(Get(r, kPrinterPort), std::string(35, 'p'));
    EXPECT_EQ(r[kPrinterPort.offset + 35], 0);

    // Neighbours keep their own bytes: the local command and the Meta flag
    // before it once shared a byte.
    Set(r, kAltSendsEsc, false);
    Set(r, kLocalCommand, std::string(255, 'c'));
    EXPECT_FALSE(Get(r, kAltSendsEsc));
    EXPECT_EQ(Get(r, kC332CrLf), false);
    Set(r, kAltSendsEsc, true);
    EXPECT_EQ(Get(r, kLocalCommand), std::string(255, 'c'));
}

TEST(SettingsRecord, ArraysBitsAndPatches) {
    Record r = Defaults();
    Set(r, kColourTable, 16, 0x1234);  // beyond the array: ignored
    EXPECT_EQ(Get(r, kColourTable, 16), 0);
    EXPECT_EQ(Get(r, kGuessLinage), true);  // the byte after the table is unchanged

    SetBits(r, kBidiOptions, kBidiReshape | kBidiLigatures, true);
    EXPECT_TRUE(GetBits(r, kBidiOptions, kBidiReshape));
    SetBits(r, kBidiOptions, kBidiReshape, false);
    EXPECT_EQ(Get(r, kBidiOptions), kBidiLigatures);
    SetBits(r, kReceiveOptions, kShowReceivedGif, true);
    EXPECT_EQ(Get(r, kReceiveOptions), 1);

    const uint8_t two[] = {1, 2};
    EXPECT_TRUE(PatchBytes(r, 7735, two));
    EXPECT_FALSE(PatchBytes(r, 7736, two));
    EXPECT_EQ(r[7736], 2);
}

TEST(SettingsRecord, FindRowCoversEveryByte) {
    EXPECT_EQ(FindRow(0)->offset, 0);
    EXPECT_EQ(FindRow(700)->offset, kHostName.offset);
    EXPECT_EQ(FindRow(3407)->size, 1);
    EXPECT_EQ(FindRow(7736)->offset, 7736);
    EXPECT_EQ(FindRow(7737), nullptr);
    std::size_t expected = 0;
    for (const Row& row : kRows) {
        EXPECT_EQ(row.offset, expected) << row.name;
        expected += row.size;
    }
    EXPECT_EQ(expected, kRecordSize);
}

}  // namespace
}  // namespace qw::settings
