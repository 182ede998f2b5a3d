#include "engine/scanner.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "engine/tokens.h"

namespace {

using namespace qw::engine;

struct Vt220 {
    ScannerTables t;
    Vt220() { BuildScannerTables(*FindDescriptor("VT220"), t); }
    ScanStatus Run(const std::string& s, ScanMatch& m, ScanContext cx = {}) {
        return Scan(t, cx, reinterpret_cast<const uint8_t*>(s.data()), int(s.size()), m);
    }
};

std::string Esc(const std::string& rest) { return "\x1b" + rest; }

TEST(Scanner, MatchesTokensAndParameters) {
    struct Case {
        std::string bytes;
        Token token;
        std::vector<int> params;  // checked from the first
        uint8_t intermediate = 0;
    } cases[] = {
        {Esc("[H"), Token::CURSOR_POSITION, {1, 1}},
        {Esc("[12;40H"), Token::CURSOR_POSITION, {12, 40}},
        {Esc("[0012;040H"), Token::CURSOR_POSITION, {12, 40}},
        {Esc("[;7H"), Token::CURSOR_POSITION, {1, 7}},
        {Esc("[99999999A"), Token::CURSOR_UP, {kMaxDecimal}},
        // Mode and report rows match their exact parameters only.
        {Esc("[?1000h"), Token::MOUSE_ON, {}},
        {Esc("[?1h"), Token::CURSOR_KEYS_APP, {}},
        {Esc("[?001h"), Token::CURSOR_KEYS_APP, {}},
        {Esc("[?38h"), Token::GRAPHICS_ENTER, {}},
        {Esc("[?3h"), Token::COLUMNS_132, {}},
        {Esc("[?67h"), Token::PRIVATE_MODE_SET, {67}},
        {Esc("[?6h"), Token::ORIGIN_ON, {}},
        {Esc("[20h"), Token::MODE_SET, {20}},
        {Esc("[2h"), Token::HOST_NOT_READY, {}},
        {Esc("[?15n"), Token::PRINTER_STATUS, {}},
        {Esc("[?26n"), Token::PRIVATE_STATUS_REQUEST, {26}},
        {Esc("[n"), Token::CURSOR_REPORT, {}},
        {Esc("[6n"), Token::CURSOR_REPORT, {}},
        {Esc("[5n"), Token::DEVICE_STATUS, {}},
        {Esc("[?7;1h"), Token::PRIVATE_MODE_SET, {7, 1}},
        // The prefix form kept for erasing from the start of the screen.
        {Esc("[12J"), Token::ERASE_SCREEN_START, {}},
        {Esc("[1J"), Token::ERASE_SCREEN_START, {}},
        {Esc("[0J"), Token::ERASE_SCREEN_END, {0}},
        {Esc("[J"), Token::ERASE_SCREEN_END, {0}},
        {Esc("[2J"), Token::ERASE_SCREEN_ALL, {}},
        {Esc("[m"), Token::SGR, {kOmitted}},
        {Esc("[;1m"), Token::SGR, {kOmitted, 1, kOmitted}},
        {Esc("[1;2;3;4;5;6;7;8;9;10;11m"), Token::SGR, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {Esc("[38:5:196m"), Token::SGR, {38, 5, 196}},
        {Esc("[1$}"), Token::STATUS_TEXT_OR_SHIFT_LEFT, {1}, '$'},
        {Esc("[1\"q"), Token::WRITE_PROTECT_ON, {}},
        {Esc("[2 q"), Token::IGNORE, {2}, ' '},
        {Esc("[4;1;9600{"), Token::AUX_CLOSE, {0, 1, 9600}},
        {Esc("[=5H"), Token::SCO_REVERSE_FG, {5, 1}},
        {Esc("Pq"), Token::DCS_REQUEST, {0, 0, 0}},
        {Esc("P$q"), Token::DCS_REQUEST, {0}, '$'},
        {Esc("7"), Token::SAVE_CURSOR, {}},
        {Esc("#8"), Token::SCREEN_ALIGNMENT, {}},
        {Esc("#3"), Token::IGNORE, {'3'}},
        {Esc("(0"), Token::DESIGNATE_G0, {'0'}},
        {Esc(" G"), Token::REPLIES_8BIT, {}},
        {Esc("]P1ff00ff"), Token::LINUX_PALETTE_SET, {'1', 'f', 'f', '0', '0', 'f', 'f'}},
        {Esc("]R"), Token::LINUX_PALETTE_RESET, {}},
        {Esc("]2"), Token::OSC_STRING, {}},  // the interpreter collects the rest
        {"\x18" "B00", Token::ZMODEM_START, {}},
        {Esc("\x1b"), Token::ESC_ESC, {}},
        {"\x7f", Token::DEL_CHAR, {}},
        {"\a", Token::BELL, {}},
        {"\f", Token::FORM_FEED, {}},
        {"\r", Token::CARRIAGE_RETURN, {}},
        {"\xc0" "abc", Token::ENCODED_CHAR, {'a', 'b', 'c'}},
    };
    Vt220 v;
    for (const Case& c : cases) {
        ScanMatch m;
        ASSERT_EQ(v.Run(c.bytes, m), ScanStatus::Match) << c.bytes.substr(1);
        EXPECT_EQ(m.token, uint16_t(c.token)) << c.bytes.substr(1) << " gave " << TokenName(m.token);
        for (size_t i = 0; i < c.params.size(); ++i)
            EXPECT_EQ(m.params[i], c.params[i]) << c.bytes.substr(1) << " parameter " << i + 1;
        EXPECT_EQ(m.intermediate, c.intermediate) << c.bytes.substr(1);
        // Every shorter piece of a sequence asks for more.
        for (size_t n = 1; n < c.bytes.size(); ++n) {
            ScanMatch p;
            EXPECT_EQ(v.Run(c.bytes.substr(0, n), p), ScanStatus::NeedMore)
                << c.bytes.substr(1) << " cut at " << n;
        }
    }
}

TEST(Scanner, NeedMoreAndNoMatch) {
    struct Case {
        std::string bytes;
        ScanStatus status;
    } cases[] = {
        {Esc(""), ScanStatus::NeedMore},
        {Esc("["), ScanStatus::NeedMore},
        {Esc("[?1;"), ScanStatus::NeedMore},
        {Esc("[1$"), ScanStatus::NeedMore},
        {Esc("]"), ScanStatus::NeedMore},
        {Esc("[w"), ScanStatus::NoMatch},       // no row ends in w
        {Esc("[>h"), ScanStatus::NoMatch},      // a private marker no row has
        {Esc("[1?h"), ScanStatus::NoMatch},     // marker after a parameter
        {Esc("x"), ScanStatus::NoMatch},
        {Esc("]x"), ScanStatus::NoMatch},
        {"\x18" "B1", ScanStatus::NoMatch},
        {"\x9b", ScanStatus::NoMatch},          // 8-bit controls are rewritten before scanning
    };
    Vt220 v;
    for (const Case& c : cases) {
        ScanMatch m;
        EXPECT_EQ(v.Run(c.bytes, m), c.status) << c.bytes.substr(1);
    }
}

TEST(Scanner, ControlDisplaySets) {
    Vt220 v;
    ScanMatch m;
    ScanContext all;
    all.glCode = 10;
    ASSERT_EQ(v.Run("\n", m, all), ScanStatus::Match);
    EXPECT_EQ(m.token, uint16_t(Token::SHOW_CONTROL));
    EXPECT_EQ(v.Run(Esc(""), m, all), ScanStatus::NeedMore);  // ESC still starts sequences
    ScanContext some;
    some.glCode = 11;
    ASSERT_EQ(v.Run("\x01", m, some), ScanStatus::Match);
    EXPECT_EQ(m.token, uint16_t(Token::SHOW_CONTROL));
    ASSERT_EQ(v.Run("\n", m, some), ScanStatus::Match);
    EXPECT_EQ(m.token, uint16_t(Token::LINE_FEED));
}

TEST(Scanner, Continuations) {
    struct Case {
        Continuation c;
        std::string bytes;
        ScanStatus status;
        Token token;
        int textLength;
    } cases[] = {
        {Continuation::StatusRequest, "\"p", ScanStatus::NeedMore, Token::IGNORE, 0},
        {Continuation::StatusRequest, "\"p\x1b\\", ScanStatus::Match, Token::STATUS_STRING_REQUEST, 2},
        {Continuation::StatusRequest, "\"p\x9c", ScanStatus::Match, Token::STATUS_STRING_REQUEST, 2},
        {Continuation::HostStatusText, "hello\x1b[0$}", ScanStatus::Match, Token::HOST_STATUS_COLLECTED, 5},
        {Continuation::HostStatusText, "hello\x1b[$}", ScanStatus::Match, Token::HOST_STATUS_COLLECTED, 5},
        {Continuation::HostStatusText, "hello\x1b[1$", ScanStatus::NeedMore, Token::IGNORE, 0},
        {Continuation::C332Switch, "1", ScanStatus::Match, Token::SWITCH_TO_C332, 0},
        {Continuation::C332Switch, "2", ScanStatus::Match, Token::SWITCH_TO_VT220, 0},
        {Continuation::C332Switch, "3", ScanStatus::NoMatch, Token::IGNORE, 0},
        {Continuation::StatusControl, "c", ScanStatus::Match, Token::HOST_STATUS_OFF, 0},
        {Continuation::StatusControl, "q", ScanStatus::Match, Token::LOAD_KEYS_C332E, 0},
        {Continuation::StatusTextGs, "text\x1d", ScanStatus::Match, Token::HOST_STATUS_TEXT, 4},
        {Continuation::CharDefinition, "abc\x19", ScanStatus::Match, Token::CHAR_DEFINITION, 3},
        {Continuation::Designation, "%", ScanStatus::NeedMore, Token::IGNORE, 0},
        {Continuation::Designation, "%5", ScanStatus::Match, Token::IGNORE, 2},
        {Continuation::Designation, "!!!!!!!!!!", ScanStatus::NoMatch, Token::IGNORE, 0},
        {Continuation::DiscardString, "#;1~~\x1b\\", ScanStatus::Match, Token::IGNORE, 0},
    };
    Vt220 v;
    for (const Case& c : cases) {
        ScanContext cx;
        cx.continuation = c.c;
        ScanMatch m;
        ASSERT_EQ(v.Run(c.bytes, m, cx), c.status) << c.bytes;
        if (c.status != ScanStatus::Match) continue;
        EXPECT_EQ(m.token, uint16_t(c.token)) << c.bytes;
        EXPECT_EQ(m.textLength, c.textLength) << c.bytes;
    }
    ScanContext key;
    key.continuation = Continuation::KeyOrLabel;
    key.keySelector = '@';
    ScanMatch m;
    EXPECT_EQ(v.Run("dir\r", m, key), ScanStatus::NeedMore);  // keys end at DEL
    ASSERT_EQ(v.Run("dir\r\x7f", m, key), ScanStatus::Match);
    EXPECT_EQ(m.token, uint16_t(Token::KEY_PROGRAM));
    EXPECT_EQ(m.textLength, 4);
    key.keySelector = '1';
    key.labelLength = 8;
    ASSERT_EQ(v.Run("F2\r", m, key), ScanStatus::Match);
    EXPECT_EQ(m.token, uint16_t(Token::LABEL_LINE));
    EXPECT_EQ(v.Run("1234567", m, key), ScanStatus::NeedMore);
    EXPECT_EQ(v.Run("12345678", m, key), ScanStatus::Match);
}

// The index tables reach every row: each row's own sequence finds that row.
TEST(Scanner, EveryRowIsReachable) {
    Vt220 v;
    const TerminalDescriptor& d = *FindDescriptor("VT220");
    for (size_t i = 0; i < d.sequences.size(); ++i) {
        const SequenceEntry& e = d.sequences[i];
        std::string s(reinterpret_cast<const char*>(e.pattern), e.length);
        if (e.type == ParamType::Csi && s[0] == 27 && (s[1] == '[' || s[1] == 'P'))
            s.insert(s.size() - 1, "9");
        else if (e.type == ParamType::Binary)
            s.append(e.count, '@');
        ScanMatch m;
        ASSERT_EQ(v.Run(s, m), ScanStatus::Match) << "row " << i << " " << s.substr(1);
        EXPECT_EQ(m.row, int(i)) << s.substr(1) << " found row " << m.row;
    }
}

TEST(Scanner, AttributeMasksConvertTheParameter) {
    // A descriptor with Wyse-style masks: "4" (0x34) against 40 02 04 08 01 is reverse only.
    static const SequenceEntry rows[] = {
        {uint16_t(Token::CHAR_ATTRIBUTE), 2, {27, 'G'}, ParamType::Binary, 1, 0},
        {uint16_t(Token::ATTRIBUTE_BITS), 2, {27, '4'}, ParamType::Binary, 1, 0},
    };
    TerminalDescriptor d{};
    d.name = "W";
    const uint8_t masks[7] = {0x40, 0x02, 0x04, 0x08, 0x01, 0, 0};
    for (int i = 0; i < 7; ++i) d.attrMasks[i] = masks[i];
    for (auto& c : d.controlTokens) c = kNotAControl;
    d.sequences = rows;
    ScannerTables t;
    BuildScannerTables(d, t);
    ScanMatch m;
    const uint8_t g[] = {27, 'G', '4'};
    ASSERT_EQ(Scan(t, {}, g, 3, m), ScanStatus::Match);
    EXPECT_EQ(m.params[0], 4);
    const uint8_t a[] = {27, '4', 0x01 | 0x10};  // bits 1 and 16 become 1 and 4
    ASSERT_EQ(Scan(t, {}, a, 3, m), ScanStatus::Match);
    EXPECT_EQ(m.params[0], 5);
}

}  // namespace

// The shortcut for ESC [ <numbers> final gives what the full scan gives, for
// every descriptor and final byte; it is taken for the common ones.
TEST(Scanner, NumericShortcutAgreesWithFullScan) {
    const std::string middles[] = {"", "1", "12;40", ";7", "0", "31;41", "2", "1:2", "0;0", "7;", "007;0012",
                                   "99999999", "1;2;3;4;5;6;7;8;9;10;11;12"};
    auto bytesOf = [](const std::string& s) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    int taken = 0;
    for (const TerminalDescriptor* d : AllDescriptors()) {
        ScannerTables t;
        BuildScannerTables(*d, t);
        for (int fin = 64; fin <= 126; ++fin) {
            for (const std::string& mid : middles) {
                const std::string rest = mid + char(fin);
                ScanMatch fast;
                const std::size_t took = ScanNumericCsi(t, bytesOf(rest), 0xFF, fast);
                if (took == 0) continue;
                ++taken;
                const std::string whole = Esc("[") + rest;
                ScanMatch full;
                SCOPED_TRACE(std::string(d->name) + " ESC [" + rest);
                EXPECT_EQ(took, rest.size());
                ASSERT_EQ(Scan(t, ScanContext{}, bytesOf(whole).data(), int(whole.size()), full), ScanStatus::Match);
                EXPECT_EQ(fast.token, full.token);
                EXPECT_EQ(fast.row, full.row);
                EXPECT_EQ(fast.given, full.given);
                EXPECT_EQ(fast.intermediate, full.intermediate);
                EXPECT_EQ(fast.consumed, full.consumed);
                for (int k = 0; k < kMaxParams; ++k) EXPECT_EQ(fast.params[k], full.params[k]) << k;
            }
        }
    }
    EXPECT_GT(taken, 0);
    ScannerTables t;
    BuildScannerTables(*FindDescriptor("VT220"), t);
    ScanMatch m;
    // Bit 7 goes when the mask says so.
    EXPECT_EQ(ScanNumericCsi(t, bytesOf("3\xb1;41m"), 0x7F, m), 6u);
    EXPECT_EQ(m.token, uint16_t(Token::SGR));
    EXPECT_EQ(m.params[0], 31);
    EXPECT_EQ(m.params[1], 41);
    const struct {
        const char* bytes;
        const char* why;
    } declined[] = {
        {"2J", "ESC [ 2 J and ESC [ J are different rows"},
        {"31;41", "no final yet"},
        {"?25h", "a private marker"},
        {"1 q", "an intermediate"},
        {"1\x05m", "a control inside"},
    };
    for (const auto& c : declined) EXPECT_EQ(ScanNumericCsi(t, bytesOf(c.bytes), 0xFF, m), 0u) << c.why;
}
