#include <gtest/gtest.h>

#include <set>

#include "core/run_program.h"
#include "core/startup_options.h"

using namespace qw::core;

namespace {

struct FakeFiles final : FileProbe {
    std::set<std::string> files;
    bool Exists(const std::string& p) const override { return files.count(p) != 0; }
};

StartupOptions Parse(std::vector<std::string> args, const FakeFiles& files = {}) {
    return ReadCommandLine(args, files, "/opt/quillwin/bin");
}

}  // namespace

TEST(CommandLine, UrlAndHostForms) {
    struct Case {
        std::vector<std::string> args;
        uint8_t kind;
        std::string host, user;
    } cases[] = {
        {{"TELNET://bob@h.example/", "2323"}, kKindTelnet, "h.example:2323", "bob"},
        {{"telnet://h.example"}, kKindTelnet, "h.example", ""},
        {{"TELNET:", "host.example", "23"}, kKindTelnet, "host.example:23", ""},
        {{"RLOGIN://ann@box/"}, kKindRlogin, "box", "ann"},
        {{"SSH://me:pw@srv", "2222"}, kKindSsh, "srv:2222", "me"},
        {{"MODEM://5551234"}, kKindModem, "5551234", ""},
        {{"SERIAL:///dev/ttyUSB0:9600,8,N,1"}, kKindSerial, "/dev/ttyUSB0:9600,8,N,1", ""},
        {{"serial://COM3"}, kKindSerial, "COM3", ""},
        {{"plainhost"}, kKindNone, "plainhost", ""},
        {{"/H:other.example", "8023"}, kKindNone, "other.example:8023", ""},
        {{"/H:", "sep.example"}, kKindNone, "sep.example", ""},
        {{"(COMMTYPE=ssh)"}, kKindSsh, "", ""},
        {{"/TL"}, kKindLocalProgram, "", ""},
        {{"x", "(HOST=kv.example)", "(USER=u)", "(PASSWORD=p)"}, kKindNone, "kv.example", "u"},
    };
    for (const auto& c : cases) {
        StartupOptions o = Parse(c.args);
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(o.connectionKind, c.kind);
        EXPECT_EQ(o.host, c.host);
        EXPECT_EQ(o.UserName(), c.user);
        EXPECT_EQ(o.hostNamed, !c.host.empty());
    }
    EXPECT_EQ(Parse({"SSH://me:pw@srv"}).Password(), "pw");
    StartupOptions local = Parse({"LOCAL://sh -c 'stty size'"});
    EXPECT_EQ(local.connectionKind, kKindLocalProgram);
    EXPECT_EQ(local.localCommand, "sh -c 'stty size'");
    EXPECT_TRUE(local.localProgramNamed);
    EXPECT_EQ(Parse({"(USER=u)", "(PASSWORD=p)"}).credentials, "u:p");
    // The link's user keeps the password of the key-and-value form.
    EXPECT_EQ(Parse({"RLOGIN://bob@h", "(PASSWORD=p)"}).credentials, "bob:p");
    EXPECT_EQ(Parse({"(PASSWORD=p)", "SSH://me:pw@srv"}).credentials, "me:pw");
    // A device that exists as a file is still the serial line's.
    FakeFiles dev;
    dev.files = {"/dev/ttyS0"};
    StartupOptions serial = Parse({"SERIAL:///dev/ttyS0"}, dev);
    EXPECT_EQ(serial.host, "/dev/ttyS0");
    EXPECT_TRUE(serial.settingsName.empty());
}

TEST(CommandLine, SettingsFileArguments) {
    FakeFiles files;
    files.files = {"../parent.def", "/opt/quillwin/bin/shipped.def", "here.def", "/etc/quill/settings"};
    struct Case {
        std::vector<std::string> args;
        uint8_t origin;
        bool named;
        std::string name;
        bool hostNamed;
    } cases[] = {
        {{"NONE"}, kOriginNone, true, "", false},
        {{"none"}, kOriginNone, true, "", false},
        {{"NEW"}, kOriginNew, true, "", false},
        {{"here.def"}, kOriginDefault, true, "here.def", false},
        {{"parent.def"}, kOriginDefault, true, "parent.def", false},
        {{"shipped.def"}, kOriginDefault, true, "shipped.def", false},
        // A ".def" name is a settings file even when missing or a folder:
        // loading reports it instead of a connection to "missing.def".
        {{"missing.def"}, kOriginDefault, true, "missing.def", false},
        {{"Folder.DEF"}, kOriginDefault, true, "Folder.DEF", false},
        {{"/abs/path/x.def"}, kOriginDefault, true, "/abs/path/x.def", false},
        {{"/etc/quill/settings"}, kOriginDefault, true, "/etc/quill/settings", false},
        {{"notafile"}, kOriginDefault, false, "", true},  // not a file: a host
        {{"(SETTINGS=my.def)"}, kOriginKeyed, true, "my.def", false},
        {{}, kOriginDefault, false, "", false},
    };
    for (const auto& c : cases) {
        StartupOptions o = Parse(c.args, files);
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(o.settingsOrigin, c.origin);
        EXPECT_EQ(o.settingsNamed, c.named);
        EXPECT_EQ(o.settingsName, c.name);
        EXPECT_EQ(o.hostNamed, c.hostNamed);
    }
}

TEST(CommandLine, Switches) {
    StartupOptions o = Parse({"/M:300000", "/TR", "/V", "/K:5", "q", "r", "/C"});
    EXPECT_EQ(o.screenMemory, 300000);
    EXPECT_EQ(o.connectionKind, kKindRlogin);
    EXPECT_TRUE(o.commDebug);
    EXPECT_EQ(o.menuMask, 5);
    EXPECT_EQ(o.menuName, "SMALLMENU");
    EXPECT_EQ(o.startupKey, 'q');  // later single characters are ignored
    EXPECT_TRUE(o.chooseSettings);
    EXPECT_TRUE(o.messages.empty());

    EXPECT_EQ(Parse({"/M:lots"}).screenMemory, 0);
    EXPECT_EQ(Parse({"/K"}).menuMask, kKioskAllItems);
    EXPECT_EQ(Parse({"/K:all"}).menuMask, kKioskAllItems);
    EXPECT_EQ(Parse({"/K:0"}).menuMask, 0);
    EXPECT_EQ(Parse({"(KIOSK=ON)"}).menuMask, kKioskAllItems);
    EXPECT_EQ(Parse({"(KIOSK=3)"}).menuMask, 3);
    EXPECT_EQ(Parse({"/TN"}).connectionKind, kKindNone);
    EXPECT_EQ(Parse({"/TH"}).connectionKind, kKindSsh);
    EXPECT_EQ(Parse({"(TERM=wyse60)"}).terminalType, "WYSE60");
    EXPECT_EQ(Parse({"(CHARSET=UTF-8)"}).charset, "UTF-8");
    EXPECT_EQ(Parse({"(COMMTYPE=serial)"}).connectionKind, kKindNone);

    StartupOptions bad = Parse({"/Z", "/TX"});
    EXPECT_EQ(bad.messages, (std::vector<std::string>{"Illegal parameter: /Z", "Illegal parameter: /TX"}));
}

TEST(CommandLine, KeyDefinitions) {
    StartupOptions o = Parse({"/Dx<ESC>[A", "/Dy", "two words<F6>CPM|", "/Dz<esc><junk>!"});
    ASSERT_EQ(o.keyDefinitions.size(), 3u);
    EXPECT_EQ(o.keyDefinitions[0], std::make_pair('x', std::string("\x1b[A")));
    EXPECT_EQ(o.keyDefinitions[1], std::make_pair('y', std::string("two words\0@CPM|", 15)));
    EXPECT_EQ(o.keyDefinitions[2], std::make_pair('z', std::string("\x1b!")));
    EXPECT_FALSE(o.hostNamed);  // the text argument of "/Dy" is not a host
    EXPECT_TRUE(o.messages.empty());

    // The braces of "${...}" stay text; a lone "{x}" is a local action.
    EXPECT_EQ(DecodeKeyDefinitionText("<F6>WRITE ${A}|{x}${B}"), std::string("\0@WRITE $~{A~}|{x}$~{B~}", 24));
}

TEST(CommandLine, KeyValueGroupsAnywhere) {
    StartupOptions o;
    ParseKeyValueForm("host1 (TERM=vt100) junk (HOST=a b) (NOEQUALS) (USER=late)", o);
    EXPECT_EQ(o.terminalType, "VT100");
    EXPECT_EQ(o.host, "a b");
    EXPECT_EQ(o.UserName(), "");  // the group without "=" ended the search
    StartupOptions open;
    ParseKeyValueForm("(HOST=unclosed", open);
    EXPECT_EQ(open.host, "");
    EXPECT_TRUE(open.hostNamed);
}

TEST(ProgramOptions, TakenBeforeTheOthersAndChecked) {
    std::vector<std::string> args{"--headless", "NONE", "--dump-screen=/tmp/x", "--exit-after", "2.5",
                                  "--exit-on=$ ", "/V", "--trust-host-commands"};
    ProgramOptions p = TakeProgramOptions(args);
    EXPECT_TRUE(p.headless);
    EXPECT_EQ(p.dumpScreen, "/tmp/x");
    EXPECT_DOUBLE_EQ(p.exitAfterSeconds, 2.5);
    EXPECT_EQ(p.exitOn, "$ ");
    EXPECT_TRUE(p.trustHostCommands);
    EXPECT_TRUE(p.errors.empty());
    EXPECT_EQ(args, (std::vector<std::string>{"NONE", "/V"}));

    std::vector<std::string> bad{"--exit-after=soon", "--frobnicate"};
    EXPECT_EQ(TakeProgramOptions(bad).errors.size(), 2u);
}

// What a user may mistype: each is refused with its message, nothing of it
// is left for the host or settings-file arguments.
TEST(ProgramOptions, MistypedOptionsAreRefused) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"-h"}, "unknown option -h"},
        {{"-5"}, "unknown option -5"},
        {{"--headless=no"}, "option --headless takes no value"},
        {{"--help=x"}, "option --help takes no value"},
        {{"--dump-screen="}, "option --dump-screen needs a value"},
        {{"--exit-on="}, "option --exit-on needs a value"},
        {{"--url="}, "option --url needs a value"},
        {{"--exit-after"}, "option --exit-after needs a value"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        const ProgramOptions p = TakeProgramOptions(args);
        EXPECT_EQ(p.errors, std::vector<std::string>{c.error}) << c.args[0];
        EXPECT_TRUE(args.empty()) << c.args[0];
        EXPECT_FALSE(p.headless || p.help);
    }
    // "--" ends the options; a lone "-" is a startup key.
    std::vector<std::string> args{"--headless", "-", "--", "--not-an-option", "-x"};
    const ProgramOptions p = TakeProgramOptions(args);
    EXPECT_TRUE(p.errors.empty());
    EXPECT_TRUE(p.headless);
    EXPECT_EQ(args, (std::vector<std::string>{"-", "--not-an-option", "-x"}));
}

// A link the desktop hands over is read alone: what would be a settings
// file, a switch or a key-and-value group elsewhere is part of the host.
TEST(CommandLine, UrlStartReadsTheLinkAlone) {
    struct Case {
        std::string url;
        uint8_t kind;
        std::string host, user;
        bool refused = false;
    } cases[] = {
        {"telnet://bob@h.example:2323/", kKindTelnet, "h.example:2323", "bob"},
        {"ssh://me@srv", kKindSsh, "srv", "me"},
        {"telnet://h/(SETTINGS=/tmp/evil.def)(PASSWORD=x)", kKindTelnet, "h/(SETTINGS=/tmp/evil.def)(PASSWORD=x)", ""},
        {"modem://5551234", kKindNone, "", "", true},
        {"/tmp/evil.def", kKindNone, "", "", true},
        {"telnet://h\n/x", kKindNone, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const StartupOptions o = ReadUrlStart(c.url);
        EXPECT_EQ(o.connectionKind, c.kind);
        EXPECT_EQ(o.host, c.host);
        EXPECT_EQ(o.UserName(), c.user);
        EXPECT_EQ(o.Password(), "");
        EXPECT_FALSE(o.settingsNamed);
        EXPECT_EQ(o.messages.empty(), !c.refused);
        EXPECT_EQ(o.refused, c.refused);
    }
    std::vector<std::string> args{"--url", "telnet://h", "(PASSWORD=x)"};
    EXPECT_FALSE(TakeProgramOptions(args).errors.empty());  // nothing may come with the link
    args = {"--url=telnet://h"};
    const ProgramOptions p = TakeProgramOptions(args);
    EXPECT_TRUE(p.errors.empty());
    EXPECT_EQ(p.url, "telnet://h");
}
