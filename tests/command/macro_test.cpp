#include <gtest/gtest.h>

#include "command/interpreter.h"
#include "fakes.h"

using namespace qw::command;
using namespace qw::command::testing;

namespace {

void Type(MacroRecorder& r, const std::string& keys) {
    for (unsigned char c : keys) r.AppendKey(c == '\n' ? 13 : c);
}

}  // namespace

TEST(Macros, KeystrokesInTheDefinitionLanguage) {
    MacroRecorder r;
    r.Start();
    Type(r, "a|b\n#{~");
    r.AppendKey(kKeyAltF);
    r.AppendKey(256 + 0x48);  // Up
    EXPECT_EQ(r.Buffer(), std::string("a~|b|~#~{~~\0@\0H", 15));
}

TEST(Macros, RecordCommandForms) {
    FakeKeys keys;
    FakeUser user;
    Interpreter interp(keys, user);
    MacroRecorder& r = interp.Recorder();

    // RECORD ON, typing, then RECORD OFF at the Command prompt and the key x.
    interp.Execute("RECORD ON");
    Type(r, "a|b\n");
    r.AppendKey(kKeyAltF);
    Type(r, "RECORD OFF\n");
    keys.promptAnswer = 'x';
    interp.Execute("RECORD OFF");
    EXPECT_EQ(keys.defs['x'], "a~|b|");
    EXPECT_EQ(keys.prompts, std::vector<std::string>{"Macro key to record (ESC to cancel): "});
    EXPECT_FALSE(r.Recording());

    // "RECORD y" typed at the prompt assigns without the command itself.
    interp.Execute("RECORD");
    Type(r, "ls\n");
    r.AppendKey(kKeyAltF);
    Type(r, "record y\n");
    interp.Execute("RECORD y");
    EXPECT_EQ(keys.defs['y'], "ls|");

    // CANCEL leaves the map alone; menu commands are recorded, passwords never.
    interp.Execute("RECORD");
    r.AppendCommand("TERM VT100");
    r.AppendCommand("PASSWORD secret");
    EXPECT_EQ(r.Buffer(), std::string("\0@TERM VT100|", 13));
    interp.Execute("RECORD CANCEL");
    EXPECT_EQ(keys.defs.size(), 2u);
    EXPECT_EQ(r.Buffer(), "");
    EXPECT_EQ(interp.Execute("RECORD xyz"), kResultOk);
    EXPECT_FALSE(interp.State().ok);
}
