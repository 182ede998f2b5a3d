#include <gtest/gtest.h>

#include "command/interpreter.h"
#include "fakes.h"
#include "text/hex.h"

using namespace qw::command;
using namespace qw::command::testing;
namespace s = qw::settings;

namespace {

struct Words : ::testing::Test {
    FakeKeys keys;
    FakeUser user;
    Interpreter interp{keys, user};
    s::Record rec = s::Defaults();
    std::vector<bool> reconfigured;  // portChanged of each reconfigure
    std::vector<int> ends;
    void SetUp() override {
        interp.SetRecord(&rec);
        interp.reconfigureLine = [this](bool portChanged) { reconfigured.push_back(portChanged); };
        interp.endProgram = [this](uint8_t st) {
            ends.push_back(st);
            return true;
        };
    }
    std::string Bytes(size_t offset, size_t n) const {
        return qw::text::HexGroups(std::string_view(reinterpret_cast<const char*>(rec.data()) + offset, n));
    }
};

}  // namespace

// Each line's bytes in the record afterwards; a line that is invalid
// (ok false, result 0: "INVALID FUNCTION") leaves the bytes as they were.
TEST_F(Words, RecordBytesAfterEachWord) {
    struct Case {
        const char* line;
        uint16_t offset;
        uint8_t size;
        const char* bytes;
        bool ok = true;
    } cases[] = {
        // The serial line.
        {"7E1", 0, 5, "45 07 00 01 00"},
        {"8n2", 0, 5, "4E 08 00 02 00"},
        {"7S1", 0, 1, "53"},
        {"BAUD 1152", 5, 2, "80 04"},
        {"BAUD 115200", 5, 2, "80 04"},
        {"BAUD 9600", 5, 2, "80 25"},
        {"BAUD 70000", 5, 2, "80 25", false},
        {"BAUD 0", 5, 2, "80 25", false},
        {"DATA 8", 1, 2, "08 00"},
        {"DATA BITS 5", 1, 2, "05 00"},
        {"DATA 9", 1, 2, "05 00", false},
        {"DATA 78", 1, 2, "05 00", false},
        {"PARITY ODD", 0, 1, "4F"},
        {"PARITY EVN", 0, 1, "4F", false},
        {"PARITY MARK", 0, 1, "4D"},
        {"STOP 1.5", 3, 2, "03 00"},
        {"STOP BITS 2", 3, 2, "02 00"},
        {"STOP 3", 3, 2, "02 00", false},
        {"PORT 2", 55, 1, "02"},
        {"PORT 2", 164, 2, "03 00"},
        {"PORT 1", 164, 2, "04 00"},
        {"PORT 0", 55, 1, "01", false},
        {"IRQ 11", 164, 2, "0B 00"},
        {"IRQ 8", 164, 2, "0B 00", false},
        // Switches and choices.
        {"AUTO-LF", 56, 1, "01"},
        {"AUTO-LF OFF", 56, 1, "00"},
        {"AUTO-LF TOGGLE", 56, 1, "01"},
        {"AUTO-LF MAYBE", 56, 1, "01", false},
        {"LOCK OFF", 13, 1, "01"},  // kept as "lock disabled"
        {"LOCK ON", 13, 1, "00"},
        {"UPPERCASE ON", 1735, 1, "01"},
        {"PREVIEW", 7153, 1, "01"},
        {"JUMP", 864, 2, "64 00"},
        {"JUMP MEDIUM", 864, 2, "32 00"},
        {"JUMP SLOW", 864, 2, "32 00", false},
        {"SYNC FAST", 86, 1, "02"},
        {"BLOCKTYPE STREAM", 3434, 1, "01"},
        {"RECONNECT STAY", 606, 1, "02"},
        {"RECONNECT", 606, 1, "01"},
        {"RTS-MODE 2", 80, 1, "02"},
        {"RTS-MODE 3", 80, 1, "02", false},
        {"STATUS LINE OFF", 90, 1, "00"},
        {"STATUS ON", 90, 1, "01"},
        {"CURSOR BLINK OFF", 89, 1, "01"},
        {"CURSOR UNDERLINE", 605, 1, "00"},
        {"HALF DUP", 12, 1, "00"},
        {"FULL", 12, 1, "01"},
        {"UNIX", 8, 1, "07"},
        {"RMCOS", 8, 1, "06"},
        // Numbers, texts and keys.
        {"DELAY 12", 159, 2, "0C 00"},
        {"LINE DELAY 300", 161, 2, "2C 01"},
        {"PITCH 440", 91, 2, "B8 01"},
        {"BACKSPACE 127", 87, 1, "7F"},
        {"BACKSPACE 0", 87, 1, "7F", false},
        {"STAYALIVE 30", 6338, 4, "1E 00 00 00"},
        {"MODE-132 1f", 158, 1, "1F"},
        {"MODE-132 1", 158, 1, "1F", false},
        {"ANSWERBACK Hi|there", 1704, 10, "08 48 69 0D 74 68 65 72 65 00"},
        {"FONT-ALT Mono,Fixed", 5826, 11, "0A 4D 6F 6E 6F 7C 46 69 78 65 64"},
        {"TERMNAME xterm", 866, 6, "05 78 74 65 72 6D"},
        {"PRINTMACRO p", 5480, 2, "70 00"},
        {"ONSTARTUP", 4456, 2, "00 00"},
        {"ONSTARTUP ab", 4456, 2, "00 00", false},
        // Patches of the record by offset.
        {"HEXPATCH 1E37 0102", 7735, 2, "01 02"},
        {"HEXPATCH 1E37 030", 7735, 2, "01 02", false},  // an odd count of digits
        {"HEXPATCH 1E38 0303", 7736, 1, "02", false},    // passes the record's end
        {"STRINGPATCH 3A WPRN2", 58, 6, "05 57 50 52 4E 32"},
        {"STRINGPATCH 1E38 toolong", 7736, 1, "02"},  // ignored, not invalid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        interp.Execute(c.line);
        EXPECT_EQ(interp.State().ok, c.ok);
        if (!c.ok) EXPECT_EQ(interp.State().result, kResultOk);
        EXPECT_EQ(Bytes(c.offset, c.size), c.bytes);
    }
}

TEST_F(Words, LineWordsReconfigureTheLineAndPortClosesFirst) {
    s::Set(rec, s::kPort, 1);
    for (const char* line : {"BAUD 2400", "8N1", "PARITY EVN", "PORT 1", "PORT 3", "STOP 2"}) interp.Execute(line);
    EXPECT_EQ(reconfigured, (std::vector<bool>{false, false, false, true, false}));
    EXPECT_TRUE(ends.empty());
    interp.Execute("STOP");  // alone: the quit command
    EXPECT_EQ(ends, std::vector<int>{1});
}

TEST_F(Words, TabStops) {
    auto stops = [this](size_t n) { return Bytes(s::kTabStops.offset, n); };
    interp.Execute("TAB 5 10 20");
    EXPECT_EQ(stops(4), "05 0A 14 00");
    EXPECT_EQ(s::Get(rec, s::kTabStops)[249], 0);
    interp.Execute("TAB RESET");
    EXPECT_EQ(stops(3), "01 09 11");
    EXPECT_EQ(s::Get(rec, s::kTabStops)[31], 249);
    EXPECT_EQ(s::Get(rec, s::kTabStops)[32], 1);  // 257 kept in a byte
    interp.Execute("TAB CHARACTER");
    EXPECT_EQ(s::Get(rec, s::kTabCharacter), ' ');
    interp.Execute("TAB CHAR ;");
    EXPECT_EQ(s::Get(rec, s::kTabCharacter), ';');
    interp.Execute("TAB OFF");
    EXPECT_FALSE(s::Get(rec, s::kTabsActive));
    interp.Execute("TAB 5 X");
    EXPECT_FALSE(interp.State().ok);
    EXPECT_EQ(stops(3), "01 09 11");
    interp.Execute("TAB");
    EXPECT_EQ(user.messages.back(), "BAD TAB FORMAT");
}

TEST_F(Words, Replies) {
    s::Set(rec, s::kCharDelay, 5);
    s::Set(rec, s::kLineDelay, 250);
    s::Set(rec, s::kHostName, "db.example:2323");
    ProgramFacts f;
    f.userName = [] { return std::string("bob ${QUL_PROGRAM}"); };
    std::string password = "pw";
    f.password = [&password] { return password; };
    interp.SetFacts(f);
    interp.timeOfDay = [] { return std::string("12:34:56"); };
    struct Case {
        const char* line;
        const char* lineReply;
        const char* rawReply;
    } cases[] = {
        {"DELAY/S", "     5   250", ""},
        {"HOSTNAME/S", "db.example:2323", ""},
        {"TIME", "12:34:56", ""},
        {"_UTFDEC E9", "[d][195][169]", ""},
        {"_UTFDEC 41", "[d][65]", ""},
        {"USERNAME/S", "", "bob QUILLWIN\r"},
        {"PASSWORD/S", "", "pw\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        interp.State().lineReply.clear();
        interp.State().rawReply.clear();
        interp.Execute(c.line);
        EXPECT_EQ(interp.State().lineReply, c.lineReply);
        EXPECT_EQ(interp.State().rawReply, c.rawReply);
    }
    password = "|";
    interp.Execute("PASSWORD/S");
    EXPECT_EQ(interp.State().rawReply, "\r");
    // The host never gets the password or the user name, nor moves the link.
    interp.State().rawReply.clear();
    for (const char* line : {"PASSWORD/S", "USERNAME/S", "PORT 4", "RECONNECT OFF"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(interp.Execute(line, 0, Source::kHost), kResultFailed);
        EXPECT_EQ(interp.State().rawReply, "");
    }
    EXPECT_EQ(s::Get(rec, s::kPort), 1);
    interp.State().trustHost = true;
    interp.Execute("PORT 4", 0, Source::kHost);
    EXPECT_EQ(s::Get(rec, s::kPort), 4);
}

TEST_F(Words, WordsWithoutAnActionFail) {
    for (const char* line : {"DATE", "HOTKEY", "SFTPGET a b", "SFTPDELETE/S x", "ZSND f"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(interp.Execute(line), kResultFailed);
    }
    EXPECT_EQ(LookupWord("DAT"), nullptr);  // DATA and DATE share it
}
