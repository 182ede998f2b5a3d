#include "keyboard/key_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vt220_keys.h"

namespace qw::keyboard {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A keyboard wired to recorders, with the VT220 terminal type's keys.
struct Keyboard : ::testing::Test {
    KeyboardState kb;
    TerminalKeys terminal{testing::Vt220Keys(), false, 8};
    std::vector<Bytes> writes;
    std::vector<Bytes> shown;
    std::vector<std::string> commands;
    std::vector<std::string> statuses;
    std::vector<std::string> calls;

    void SetUp() override {
        kb.services.send = [this](std::span<const uint8_t> b) {
            writes.emplace_back(b.begin(), b.end());
            return true;
        };
        kb.services.terminal = [this] { return terminal; };
        kb.services.showLocally = [this](std::span<const uint8_t> b) { shown.emplace_back(b.begin(), b.end()); };
        kb.services.runCommand = [this](const std::string& c) {
            commands.push_back(c);
            return true;
        };
        kb.services.status = [this](std::string_view s) { statuses.emplace_back(s); };
        kb.services.interrupt = [this] { calls.push_back("interrupt"); };
        kb.services.sendBreak = [this] { calls.push_back("break"); };
        kb.services.unlock = [this] { calls.push_back("unlock"); };
    }

    void Type(std::initializer_list<KeyCode> codes, bool mainLoop = true) {
        for (KeyCode c : codes) PumpKey(kb, c, mainLoop);
    }
    void TypeText(std::string_view s) {
        for (unsigned char c : s) PumpKey(kb, c, true);
    }
    // Runs transmit steps until nothing more happens.
    void Transmit() {
        for (int i = 0; i < 1000 && TransmitKeys(kb); ++i) {
        }
    }
    Bytes All() const {
        Bytes out;
        for (const auto& w : writes) out.insert(out.end(), w.begin(), w.end());
        return out;
    }
    void DefineText(KeyCode code, std::string_view data, KeyLayer layer = KeyLayer::kUser) {
        ASSERT_TRUE(Define(kb.map, code, B(data), true, layer));
    }
};

TEST_F(Keyboard, HostSequencesOfTheVt220) {
    struct Case {
        KeyCode code;
        bool application;
        uint8_t backspace;
        Bytes expected;
    };
    const Case cases[] = {
        {key::kUp, false, 8, B("\x1b[A")},
        {key::kUp, true, 8, B("\x1bOA")},
        {key::kLeft, false, 8, B("\x1b[D")},
        {315, false, 8, B("\x1bOP")},  // ESC O P is not a cursor key: never rewritten
        {315, true, 8, B("\x1bOP")},
        {key::kPgUp, false, 8, B("\x1b[5~")},
        {key::kBackspace, false, 8, {0x08}},
        {key::kBackspace, false, 127, {0x7F}},
        {key::kCtrlSpace, false, 8, {0x00}},
        {key::kShiftBackspace, false, 8, {0x7F}},
        {key::kKeypadUp, false, 8, B("\x1b[A")},  // Num Lock off
        {key::kKeypadUp, true, 8, B("\x1bOA")},
        {key::kKeypadEnter, false, 8, {13}},
        {key::kPadEnter, false, 8, {13}},
        {458, false, 8, B("*")},
        {key::kF11, false, 8, {}},      // an extended key the type does not know
        {'x', false, 8, B("x")},
    };
    for (const auto& c : cases) {
        terminal.applicationCursorKeys = c.application;
        terminal.backspace = c.backspace;
        EXPECT_EQ(HostSequenceOf(kb, c.code), c.expected) << c.code << " app=" << c.application;
    }
}

TEST_F(Keyboard, TypedKeysReachTheHost) {
    TypeText("ab");
    Type({key::kUp, key::kBackspace, key::kCtrlSpace, 315});
    Transmit();
    EXPECT_EQ(writes, (std::vector<Bytes>{B("a"), B("b"), B("\x1b[A"), {8}, {0}, B("\x1bOP")}));
}

// A caller that takes the bytes itself gets each turn's bytes back, and the
// send service sees none of them.
TEST_F(Keyboard, TransmitStepCanReturnItsBytes) {
    TypeText("a");
    Type({key::kUp});
    DefineText(316, "ls|");
    Type({316});
    std::vector<std::string> turns;
    for (std::string bytes; TransmitKeys(kb, bytes); bytes.clear())
        if (!bytes.empty()) turns.push_back(bytes);  // starting a run sends nothing yet
    EXPECT_EQ(turns, (std::vector<std::string>{"a", "\x1b[A", "ls\r"}));
    EXPECT_TRUE(writes.empty());
    TypeText("b");
    Transmit();  // without an output the send service has them again
    EXPECT_EQ(writes, std::vector<Bytes>{B("b")});
}

TEST_F(Keyboard, DefinitionIsReplayedAsOneBlock) {
    DefineText(316, "ls -l|");
    Type({316});
    Transmit();
    EXPECT_EQ(writes, std::vector<Bytes>{B("ls -l\r")});

    writes.clear();
    DefineText(317, "a~|b|");
    Type({317});
    Transmit();
    EXPECT_EQ(writes, std::vector<Bytes>{B("a|b\r")});
}

TEST_F(Keyboard, BlocksEndBeforeTabAndExtendedKeys) {
    DefineText(316, std::string("cd\tx\0\x48y~", 8));
    Type({316});
    Transmit();
    EXPECT_EQ(writes, (std::vector<Bytes>{B("cd"), {9}, B("x"), B("\x1b[A"), B("y~")}));
}

TEST_F(Keyboard, PauseTakesTheUsersTextAndSwallowsTheReturn) {
    DefineText(316, "echo #|done|");
    Type({316});
    Transmit();
    EXPECT_EQ(All(), B("echo "));
    TypeText("hi\r");
    Transmit();
    EXPECT_EQ(All(), B("echo hi\rdone\r"));
}

TEST_F(Keyboard, EightBitDefinitionsAreCodePageCharacters) {
    ASSERT_TRUE(Define(kb.map, 316, Bytes{'a', 0xE9, 'b', 0xC3, 0xA9}, false, KeyLayer::kUser));
    ASSERT_TRUE(Define(kb.map, 317, Bytes{0xC3, 0xA9}, true, KeyLayer::kUser));
    Type({316, 317});
    Transmit();
    // Without the text flag every byte is a character of code page 1252.
    EXPECT_EQ(writes, (std::vector<Bytes>{B("a"), {0xC3, 0xA9}, B("b"), {0xC3, 0x83}, {0xC2, 0xA9},
                                          {0xC3, 0xA9}}));
}

TEST_F(Keyboard, EmbeddedCommandRunsThroughTheInterpreter) {
    DefineText(316, std::string("x\0@DIAL 123|y", 13));
    Type({316});
    Transmit();
    EXPECT_EQ(commands, std::vector<std::string>{"DIAL 123"});
    EXPECT_EQ(All(), B("xy"));
    // A DLE stays in the command (its hex escapes); other controls do not.
    commands.clear();
    DefineText(317, std::string("\0@WRITE a\x10" "41\x01|", 14));
    Type({317});
    Transmit();
    EXPECT_EQ(commands, std::vector<std::string>{"WRITE a\x10" "41"});
}

TEST_F(Keyboard, EmbeddedCommandCanPauseForTheUser) {
    DefineText(316, std::string("\0@DIAL #|", 9));
    Type({316});
    Transmit();
    TypeText("555\r");
    Transmit();
    EXPECT_EQ(commands, std::vector<std::string>{"DIAL 555"});
    EXPECT_TRUE(writes.empty());
}

TEST_F(Keyboard, HostLayerDefinitionsAreLiteralBytes) {
    // The host cannot make a key run a command, pause or act locally.
    DefineText(316, std::string("\0@RUN x|#{~", 11), KeyLayer::kHost);
    Type({316});
    Transmit();
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(All(), Bytes({0, '@', 'R', 'U', 'N', ' ', 'x', '|', '#', '{', '~'}));
}

TEST_F(Keyboard, LocalActionShowsSequencesAndSendsNothing) {
    DefineText(316, std::string("{\0\x48Z}", 5));
    Type({316});
    Transmit();
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(shown, (std::vector<Bytes>{B("\x1b[A"), B("Z")}));
}

TEST_F(Keyboard, PrintableDefinitionsReplayOnlyThroughF1) {
    terminal.table = {};  // F1 must reach the system keys
    DefineText('a', "hello|");
    TypeText("a");
    Transmit();
    EXPECT_EQ(All(), B("a"));
    writes.clear();
    Type({key::kF1, 'a'});
    Transmit();
    EXPECT_EQ(All(), B("hello\r"));
    // F1 alone asks for the key; a key without a definition cancels.
    writes.clear();
    Type({key::kF1});
    Transmit();
    EXPECT_EQ(statuses.back(), kTransmitKeyPrompt);
    TypeText("a");
    Transmit();
    EXPECT_EQ(All(), B("hello\r"));
    writes.clear();
    Type({key::kF1});
    Transmit();
    TypeText("q");
    Transmit();
    EXPECT_TRUE(writes.empty());
}

TEST_F(Keyboard, InterruptActsAtOnceFromAWaitingLoop) {
    DefineText(key::kAltBackspace, "long text|");
    Type({key::kAltBackspace});
    TransmitKeys(kb);  // the run starts
    // A wait (not the main loop): other keys wait in the ring, F9 acts.
    Type({'q', key::kF6}, false);
    EXPECT_FALSE(RingEmpty(kb.ring));
    terminal.table = {};
    Type({key::kF9 + 25}, false);  // Shift-F9
    EXPECT_TRUE(RingEmpty(kb.ring));
    EXPECT_FALSE(AnyRunActive(kb.runs));
    EXPECT_EQ(calls, std::vector<std::string>{"interrupt"});
    Type({key::kAltA}, false);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Keyboard, SystemKeysYieldToTheTerminalTableAndDefinitions) {
    Type({key::kF10});  // VT220 F10 is a terminal key
    Transmit();
    EXPECT_EQ(All(), B("\x1b[21~"));
    EXPECT_TRUE(calls.empty());
    Type({key::kPause});
    EXPECT_EQ(calls, (std::vector<std::string>{"break", "unlock"}));
}

TEST_F(Keyboard, RestrictedModeLetsTypedSystemKeysTravelOn) {
    terminal.table = {};
    kb.config.restricted = true;
    Type({key::kAltF});
    Transmit();
    EXPECT_FALSE(kb.commandLine.has_value());
    // Inside a definition they act only when the setting allows it.
    kb.config.allowFunctionsInKiosk = false;
    DefineText(316, std::string("\0@QUIT|", 7));
    Type({316});
    Transmit();
    EXPECT_TRUE(commands.empty());
    kb.config.allowFunctionsInKiosk = true;
    Type({316});
    Transmit();
    EXPECT_EQ(commands, std::vector<std::string>{"QUIT"});
}

TEST_F(Keyboard, TypedFunctionKeyCollectsACommandLine) {
    terminal.table = {};
    Type({key::kAltF});
    TypeText("HANGX");
    Type({key::kBackspace});
    TypeText("UP\r");
    Transmit();
    EXPECT_EQ(commands, std::vector<std::string>{"HANGUP"});
    EXPECT_EQ(statuses.back(), "");
    Type({key::kAltF, 'Q', key::kEsc});
    Transmit();
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(Keyboard, CharactersForTheHost) {
    kb.config.upperCase = true;
    TypeText("ab1");
    Transmit();
    EXPECT_EQ(All(), B("AB1"));
    kb.config.upperCase = false;
    writes.clear();
    // UTF-8 bytes from the keyboard are one character, encoded for the host.
    std::vector<char32_t> encoded;
    kb.services.encodeForHost = [&](char32_t c) {
        encoded.push_back(c);
        return Bytes{static_cast<uint8_t>(c & 0xFF)};
    };
    TypeText("\xc3\xa9\xe2\x82\xac");
    Transmit();
    EXPECT_EQ(encoded, (std::vector<char32_t>{0xE9, 0x20AC}));
    // The euro replacement byte.
    kb.config.euroByte = 0xD5;
    writes.clear();
    TypeText("\xe2\x82\xac");
    Transmit();
    EXPECT_EQ(writes, (std::vector<Bytes>{{0xD5}}));
    // A broken sequence is dropped, the next character survives.
    writes.clear();
    TypeText("\xc3z");
    Transmit();
    EXPECT_EQ(All(), B("z"));
}

TEST_F(Keyboard, CodePageKeyboardWithDoubleByteCharacters) {
    kb.config.keyboardUtf8 = false;
    kb.config.keyboardCodePage = 932;  // Shift-JIS: 0x93 0xFA is U+65E5, 0xB1 alone U+FF71
    Type({0x93, 0xFA, 0xB1});
    EXPECT_TRUE(TransmitKeys(kb));  // one step takes the lead byte and its trail byte
    EXPECT_EQ(writes, (std::vector<Bytes>{{0xE6, 0x97, 0xA5}}));
    Transmit();
    EXPECT_EQ(writes.back(), (Bytes{0xEF, 0xBD, 0xB1}));
    kb.config.keyboardCodePage = 1252;
    writes.clear();
    Type({0xE9, 0x80});
    Transmit();
    EXPECT_EQ(writes, (std::vector<Bytes>{{0xC3, 0xA9}, {0xE2, 0x82, 0xAC}}));
}

TEST_F(Keyboard, CodePage1252EuroReplacement) {
    kb.config.keyboardUtf8 = false;
    kb.config.euroByte = 0xA4;
    Type({0x80});
    Transmit();
    EXPECT_EQ(writes, (std::vector<Bytes>{{0xA4}}));
}

TEST_F(Keyboard, FlowControlAndHold) {
    bool takes = true;
    std::vector<KeyCode> offered;
    kb.services.flowControl = [&](KeyCode c) {
        offered.push_back(c);
        return takes;
    };
    kb.hold = true;
    Type({19, 17});
    EXPECT_FALSE(kb.hold);
    EXPECT_TRUE(RingEmpty(kb.ring));
    takes = false;
    Type({19});
    Transmit();
    EXPECT_EQ(All(), Bytes{19});
    EXPECT_EQ(offered.size(), 3u);
    kb.config.scrollLockIsHold = true;
    kb.scrollLock = true;
    EXPECT_TRUE(IsHold(kb));
    kb.capsLock = true;
    EXPECT_EQ(KeyboardLights(kb), 0x50);
}

TEST_F(Keyboard, PromptReaderMarksItemsFromRuns) {
    DefineText(316, "ab|");
    StartRun(kb.runs, kb.map, 316, false);
    auto k = ReadPromptKey(kb);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->value, 'a');
    EXPECT_TRUE(k->fromRun);
    ReadPromptKey(kb);
    EXPECT_EQ(ReadPromptKey(kb)->value, 13u);
    EXPECT_FALSE(ReadPromptKey(kb));
    TypeText("z");
    k = ReadPromptKey(kb);
    EXPECT_EQ(k->value, 'z');
    EXPECT_FALSE(k->fromRun);
}

TEST_F(Keyboard, RecordingSkipsSecretEntry) {
    std::vector<KeyCode> recorded;
    kb.services.record = [&](KeyCode c) { recorded.push_back(c); };
    TypeText("u");
    kb.secretEntry = true;
    TypeText("pw");
    kb.secretEntry = false;
    TypeText("\r");
    EXPECT_EQ(recorded, (std::vector<KeyCode>{'u', 13}));
    // The host asked for a password: left out up to its Return, a pause instead.
    int pauses = 0;
    kb.services.recordPause = [&] { ++pauses; };
    kb.secretUntilReturn = true;
    TypeText("secret\rls");
    EXPECT_EQ(pauses, 1);
    EXPECT_FALSE(kb.secretUntilReturn);
    EXPECT_EQ(recorded, (std::vector<KeyCode>{'u', 13, 'l', 's'}));
}

}  // namespace
}  // namespace qw::keyboard

namespace qw::keyboard {
namespace {

// The ANSI types: the type's table first, the xterm forms for what it lacks,
// the user's definitions and the program's system keys before either.
TEST_F(Keyboard, AnsiTypesSendTheXtermFormsTheTableLacks) {
    terminal.forms = KeyForms::kXterm;
    terminal.altSendsEsc = true;
    Type({key::kF11, key::kShiftUp, key::kUp, key::kCtrlSpace, key::kScanBase + 0x30});
    Transmit();
    EXPECT_EQ(All(), B("\x1b[23~\x1b[1;2A\x1b[A" + std::string(1, '\0') + "\x1b" "b"));
}

TEST_F(Keyboard, DefinitionsAndSystemKeysComeBeforeTheXtermForms) {
    terminal.forms = KeyForms::kXterm;
    terminal.altSendsEsc = true;
    DefineText(key::kF12, "mine");
    Type({key::kF12, key::kAltU});  // Alt-U: the program's unlock key
    Transmit();
    EXPECT_EQ(All(), B("mine"));
    EXPECT_EQ(calls, std::vector<std::string>{"unlock"});
}

TEST_F(Keyboard, MetaOffOrOtherTypesKeepTheAltKeysSilent) {
    terminal.forms = KeyForms::kXterm;
    Type({key::kScanBase + 0x30});
    Transmit();
    terminal.forms = KeyForms::kNone;
    terminal.altSendsEsc = true;
    Type({key::kScanBase + 0x30, key::kF11});
    Transmit();
    EXPECT_EQ(All(), Bytes{});
}

}  // namespace
}  // namespace qw::keyboard
