#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "platform/headless/headless_services.h"
#include "settings/password.h"
#include "settings_fixture.h"

namespace qw::settings {
namespace {

using testing::ReadBytes;
using testing::ScratchDirs;
using testing::ToBytes;
using testing::WriteBytes;

TEST(SettingsLookup, FollowsTheSearchOrder) {
    ScratchDirs t;
    auto file = ToBytes(Defaults());
    WriteBytes(t.work + "/here.def", file);
    WriteBytes(t.root + "/parent/up.def", file);
    WriteBytes(t.dirs.programDir + "/prog.def", file);
    WriteBytes(t.root + "/opt/share/quillwin/shared.def", file);
    WriteBytes(t.dirs.configDir + "/mine.def", file);
    std::filesystem::create_directories(t.work + "/sub");
    WriteBytes(t.work + "/sub/Deep.def", file);

    const std::string cfg = t.dirs.configDir;
    struct Case {
        std::string name;
        uint8_t origin;
        bool named;
        std::string read, save;
        FileState state;
    } cases[] = {
        {"", kOriginNone, true, "", "", FileState::None},
        {"", kOriginNew, true, "", cfg + "/QUILLWIN.DEF", FileState::New},
        {"", kOriginDefault, false, "", cfg + "/QUILLWIN.DEF", FileState::DefaultName},
        {"here.def", kOriginDefault, true, t.work + "/here.def", t.work + "/here.def", FileState::Named},
        {"HERE.DEF", kOriginDefault, true, t.work + "/here.def", t.work + "/here.def", FileState::Named},
        {"sub\\deep.def", kOriginKeyed, true, t.work + "/sub/Deep.def", t.work + "/sub/Deep.def",
         FileState::Named},
        {"up.def", kOriginDefault, true, t.work + "/../up.def", t.work + "/../up.def", FileState::Named},
        {"mine.def", kOriginKeyed, true, cfg + "/mine.def", cfg + "/mine.def", FileState::Named},
        // Read-only defaults beside the program: read there, saved to the user's folder.
        {"prog.def", kOriginKeyed, true, t.dirs.programDir + "/prog.def", cfg + "/prog.def",
         FileState::Named},
        {"shared.def", kOriginKeyed, true, t.dirs.shareDir + "/shared.def", cfg + "/shared.def",
         FileState::Named},
        {"gone.def", kOriginKeyed, true, t.work + "/gone.def", t.work + "/gone.def",
         FileState::NotFound},
        {"gone.def", kOriginDefault, false, "", cfg + "/gone.def", FileState::DefaultName},
        {t.work + "/here.def", kOriginKeyed, true, t.work + "/here.def", t.work + "/here.def",
         FileState::Named},
    };
    for (const auto& c : cases) {
        Lookup l = LookUpSettingsFile(c.name, c.origin, c.named, t.dirs);
        EXPECT_EQ(l.readPath, c.read) << c.name;
        EXPECT_EQ(l.savePath, c.save) << c.name;
        EXPECT_EQ(l.state, c.state) << c.name;
    }

    // The default name in the user's folder, and NEW beside an existing file.
    WriteBytes(cfg + "/quillwin.def", file);
    EXPECT_EQ(LookUpSettingsFile("", kOriginDefault, false, t.dirs).readPath, cfg + "/quillwin.def");
    WriteBytes(t.work + "/QUILLWIN.DEF", file);
    EXPECT_EQ(LookUpSettingsFile("", kOriginNew, true, t.dirs).savePath, t.work + "/QUILLWIN.DEF");
}

// A file of `n` bytes as older versions wrote it: values in the old places.
std::vector<uint8_t> OlderFile(std::size_t n) {
    Record r = Defaults();
    Set(r, kOldestKeysFile, "OLD.KYS");
    Set(r, kOldKeysFile, "");
    const uint8_t tabs[] = {5, 10, 15, 20, 25, 30, 35, 40, 45, 50};
    std::copy(std::begin(tabs), std::end(tabs), Mutable(r, kOldTabStops).begin());
    for (std::size_t i = 0; i < 16; ++i) Mutable(r, kOldColours)[i] = uint8_t(0x20 + i);
    Set(r, kMouseRightClick, uint8_t(4));
    Set(r, kUnicodeMode, false);
    return ToBytes(r, n);
}

TEST(SettingsLoad, UpgradesOlderFilesInOrder) {
    for (std::size_t n : {std::size_t(3985), std::size_t(4972), std::size_t(6862), kRecordSize}) {
        ScratchDirs t;
        WriteBytes(t.work + "/old.def", OlderFile(n));
        SettingsState s;
        LoadResult r = LoadSettings(s, LookUpSettingsFile("old.def", kOriginDefault, true, t.dirs));
        ASSERT_EQ(r.status, LoadStatus::Loaded) << n;
        EXPECT_EQ(r.bytesRead, n);
        EXPECT_EQ(Get(s.record, kOldKeysFile), "OLD.KYS") << n;
        EXPECT_EQ(Get(s.record, kMouseRightClick), n <= 3985 ? 7 : 4) << n;
        EXPECT_EQ(Get(s.record, kUnicodeMode), n <= 3985) << n;
        EXPECT_EQ(Get(s.record, kTabStops)[0], n <= 4972 ? 5 : 9) << n;
        EXPECT_EQ(Get(s.record, kTabStops)[10], 0) << n;
        EXPECT_EQ(Get(s.record, kKeysFile), n <= 4972 ? "OLD.KYS" : "") << n;
        EXPECT_EQ(Get(s.record, kColourTable, 5), n <= 6862 ? 0x25 : 0x01) << n;
        // The bytes past a short file are the defaults.
        EXPECT_EQ(Get(s.record, kReviewLines), 819u);
        // Upgrades alone are no change to ask about.
        EXPECT_FALSE(SettingsChanged(s)) << n;
        platform::QueueDialogs dialogs;
        EXPECT_TRUE(ExitCheck(s, dialogs));
        EXPECT_TRUE(dialogs.shown.empty()) << n;
        // Whatever its length, the file written back is a whole record.
        ASSERT_EQ(WriteSettingsFile(s, t.work + "/new.def").status, SaveStatus::Saved);
        EXPECT_EQ(ReadBytes(t.work + "/new.def").size(), kRecordSize);
    }
}

TEST(SettingsLoad, LineDelayAndInterruptAdjustments) {
    struct Case {
        std::size_t size;
        uint8_t host;
        uint8_t port;
        int16_t irq;
        uint16_t lineDelay;
        uint8_t wantPort;
        int16_t wantIrq;
        uint16_t wantDelay;
    } cases[] = {
        {4000, kHostIrx, 1, 4, 0, 1, 4, 2000},
        {4000, kHostItx, 1, 4, 7, 1, 4, 7},        // a delay of its own stays
        {kRecordSize, kHostIrx, 1, 4, 0, 1, 4, 0},  // only shorter files
        {4000, kHostUnix, 1, 4, 0, 1, 4, 0},
        {kRecordSize, kHostUnix, 1, 0, 0, 1, 4, 0},
        {kRecordSize, kHostUnix, 2, 0, 0, 2, 3, 0},
        {kRecordSize, kHostUnix, 17, 0, 0, 1, 3, 0},
        {kRecordSize, kHostUnix, 18, 0, 0, 2, 4, 0},
        {kRecordSize, kHostUnix, 18, 5, 0, 18, 5, 0},  // an IRQ of its own: untouched
    };
    for (const auto& c : cases) {
        Record r = Defaults();
        Set(r, kHostSystem, c.host);
        Set(r, kPort, c.port);
        Set(r, kIrq, c.irq);
        Set(r, kLineDelay, c.lineDelay);
        UpgradeOlderRecord(r, c.size);
        EXPECT_EQ(Get(r, kPort), c.wantPort) << int(c.port);
        EXPECT_EQ(Get(r, kIrq), c.wantIrq) << int(c.port);
        EXPECT_EQ(Get(r, kLineDelay), c.wantDelay) << int(c.host);
    }
}

TEST(SettingsSave, AFileFromElsewhereSavesByteForByte) {
    ScratchDirs t;
    Record r = Defaults();
    // Bytes that no field here gives a meaning are carried as they are.
    for (std::size_t o : {std::size_t(10), std::size_t(11), std::size_t(81), std::size_t(3407),
                          std::size_t(3500), std::size_t(7500), std::size_t(7735)})
        r[o] = uint8_t(0xA0 + o % 50);
    Set(r, kHostName, "host.example:2323");
    Set(r, kTerminalType, "WYSE60");
    r[kHostName.offset + 100] = 0x5A;  // junk after a string's text
    Set(r, kPassword, ScramblePassword("secret", {9, 8, 7, 6}));
    auto original = ToBytes(r);
    WriteBytes(t.work + "/win.def", original);

    SettingsState s;
    ASSERT_EQ(LoadSettings(s, LookUpSettingsFile("win.def", kOriginDefault, true, t.dirs)).status,
              LoadStatus::Loaded);
    EXPECT_EQ(CurrentPassword(s), "secret");  // old files still log in
    EXPECT_FALSE(SettingsChanged(s));
    platform::QueueDialogs dialogs;
    ASSERT_EQ(SaveSettings(s, dialogs, false).status, SaveStatus::Saved);
    EXPECT_EQ(ReadBytes(t.work + "/win.def"), original);
}

TEST(SettingsSave, NewThenSaveWritesTheDefaults) {
    ScratchDirs t;
    SettingsState s;
    Lookup where = LookUpSettingsFile("", kOriginNew, true, t.dirs);
    EXPECT_EQ(LoadSettings(s, where).status, LoadStatus::NoFile);
    platform::QueueDialogs dialogs;
    EXPECT_EQ(SaveSettings(s, dialogs, false).status, SaveStatus::Cancelled);  // a name is asked for
    dialogs.fileNames.push_back(where.savePath);
    SaveResult r = SaveSettings(s, dialogs, false);
    ASSERT_EQ(r.status, SaveStatus::Saved) << r.message;
    EXPECT_EQ(r.path, t.dirs.configDir + "/QUILLWIN.DEF");
    EXPECT_EQ(ReadBytes(r.path), ToBytes(Defaults()));
    EXPECT_EQ(s.state, FileState::Named);
    // DEFAULTS writes to the name kept for NEW without asking.
    SettingsState d;
    LoadSettings(d, where);
    std::filesystem::remove(r.path);
    EXPECT_EQ(SaveToCurrentFile(d).status, SaveStatus::Saved);
    EXPECT_EQ(ReadBytes(r.path).size(), kRecordSize);
    // From now on Save uses that name without asking.
    Set(s.record, kBaud, 9600);
    EXPECT_EQ(SaveSettings(s, dialogs, false).status, SaveStatus::Saved);
    EXPECT_EQ(ReadBytes(r.path)[5], 0x80);
}

TEST(SettingsSave, AFailedWriteKeepsTheOldFile) {
    ScratchDirs t;
    auto old = OlderFile(kRecordSize);
    WriteBytes(t.work + "/keep.def", old);
    SettingsState s;
    LoadSettings(s, LookUpSettingsFile("keep.def", kOriginDefault, true, t.dirs));
    Set(s.record, kBaud, 9600);

    // A file-size limit makes the write itself fail, even for root.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    platform::QueueDialogs dialogs;
    SaveResult r = SaveSettings(s, dialogs, false);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(r.status, SaveStatus::Failed);
    EXPECT_EQ(r.message, "DISK OR DIRECTORY FULL");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(ReadBytes(t.work + "/keep.def"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.work),
                            std::filesystem::directory_iterator{}),
              1);  // no temporary file left behind
    EXPECT_TRUE(SettingsChanged(s));  // so the question comes again at exit
}

TEST(SettingsSave, LinksAreFollowedAndOtherKindsOfFileLeftAlone) {
    ScratchDirs t;
    WriteBytes(t.work + "/real.def", ToBytes(Defaults()));
    std::filesystem::create_symlink(t.work + "/real.def", t.work + "/link.def");
    SettingsState s;
    LoadSettings(s, LookUpSettingsFile("link.def", kOriginDefault, true, t.dirs));
    Set(s.record, kBaud, 9600);
    ASSERT_EQ(SaveToCurrentFile(s).status, SaveStatus::Saved);
    EXPECT_TRUE(std::filesystem::is_symlink(t.work + "/link.def"));
    EXPECT_EQ(ReadBytes(t.work + "/real.def")[5], 0x80);

    ASSERT_EQ(mkfifo((t.work + "/pipe").c_str(), 0644), 0);
    SettingsState p;
    LoadSettings(p, LookUpSettingsFile("pipe", kOriginKeyed, true, t.dirs));
    Set(p.record, kBaud, 9600);
    EXPECT_EQ(SaveToCurrentFile(p).status, SaveStatus::Failed);
    EXPECT_TRUE(std::filesystem::is_fifo(t.work + "/pipe"));
}

TEST(SettingsLoad, AFileThatIsNotSettingsIsNeverWrittenOver) {
    ScratchDirs t;
    std::vector<uint8_t> text(300, 'x');
    std::vector<uint8_t> big(9000, 0);
    big[1] = 8;
    big[3] = 1;  // plausible start, but longer than any record
    for (const auto& content : {text, big, std::vector<uint8_t>{}}) {
        WriteBytes(t.work + "/notes.txt", content);
        SettingsState s;
        LoadResult r = LoadSettings(s, LookUpSettingsFile("notes.txt", kOriginDefault, true, t.dirs));
        EXPECT_EQ(r.status, LoadStatus::NotSettings);
        EXPECT_EQ(r.message, "NOT A SETTINGS FILE: " + t.work + "/notes.txt");
        EXPECT_EQ(s.record, Defaults());
        EXPECT_EQ(s.state, FileState::Foreign);

        Set(s.record, kBaud, 9600);
        EXPECT_EQ(SaveToCurrentFile(s).status, SaveStatus::Failed);
        platform::QueueDialogs dialogs;
        dialogs.answers = {0};  // Save: a name is asked for, and refused
        EXPECT_FALSE(ExitCheck(s, dialogs));
        Set(s.record, kPromptToSave, kPromptSaveSilently);
        EXPECT_TRUE(ExitCheck(s, dialogs));
        EXPECT_EQ(ReadBytes(t.work + "/notes.txt"), content);
    }
}

TEST(SettingsExit, QuestionMatrix) {
    enum Written { kNo, kYes, kAs };
    struct Case {
        const char* what;
        uint8_t prompt;
        bool readOnly, saveMenu, canCancel;
        std::vector<int> answers;
        bool mayEnd;
        bool asked;
        Written written;
    } cases[] = {
        {"save", kPromptAsk, false, true, true, {0}, true, true, kYes},
        {"save as", kPromptAsk, false, true, true, {1}, true, true, kAs},
        {"no", kPromptAsk, false, true, true, {2}, true, true, kNo},
        {"cancel", kPromptAsk, false, true, true, {3}, false, true, kNo},
        {"closed", kPromptAsk, false, true, true, {}, false, true, kNo},
        {"closed, no cancel", kPromptAsk, false, true, false, {}, true, true, kNo},
        {"silent", kPromptSaveSilently, false, true, true, {}, true, false, kYes},
        {"never", kPromptNeverSave, false, true, true, {}, true, false, kNo},
        {"read-only", kPromptAsk, true, true, true, {0}, true, false, kNo},
        {"read-only silent", kPromptSaveSilently, true, true, true, {}, true, false, kNo},
        {"restricted", kPromptAsk, false, false, true, {0}, true, false, kNo},
    };
    for (const auto& c : cases) {
        ScratchDirs t;
        auto original = ToBytes(Defaults());
        original[kPromptToSave.offset] = c.prompt;
        std::string path = t.work + "/q.def";
        WriteBytes(path, original);
        if (c.readOnly) chmod(path.c_str(), 0444);
        SettingsState s;
        LoadSettings(s, LookUpSettingsFile("q.def", kOriginDefault, true, t.dirs));
        Set(s.record, kBaud, 9600);

        platform::QueueDialogs dialogs;
        dialogs.answers.assign(c.answers.begin(), c.answers.end());
        dialogs.fileNames.push_back(t.work + "/other");
        bool mayEnd = ExitCheck(s, dialogs, {.canCancel = c.canCancel, .saveMenuPresent = c.saveMenu});
        EXPECT_EQ(mayEnd, c.mayEnd) << c.what;
        bool asked = !dialogs.shown.empty() &&
                     dialogs.shown[0] == "QuillWin: Parameters have changed. Do you wish to save them?";
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(ReadBytes(path)[5] == 0x80, c.written == kYes) << c.what;
        EXPECT_EQ(platform::FileExists(t.work + "/other.def"), c.written == kAs) << c.what;
    }
}

TEST(SettingsExit, UnchangedOrOnlyAMaximizedWindowMovedAsksNothing) {
    ScratchDirs t;
    Record r = Defaults();
    Set(r, kMaximizedWide, true);
    WriteBytes(t.work + "/w.def", ToBytes(r));
    SettingsState s;
    LoadSettings(s, LookUpSettingsFile("w.def", kOriginDefault, true, t.dirs));
    platform::QueueDialogs dialogs;
    EXPECT_TRUE(ExitCheck(s, dialogs));
    Set(s.record, kWindowRectWide, 0, 100);
    EXPECT_TRUE(ExitCheck(s, dialogs));
    EXPECT_TRUE(dialogs.shown.empty());
    Set(s.record, kWindowRectNarrow, 0, 100);  // that class is not maximized
    EXPECT_FALSE(ExitCheck(s, dialogs));
    EXPECT_EQ(dialogs.shown.size(), 1u);

    // A live value collected before the check counts like any other.
    SettingsState s2;
    LoadSettings(s2, LookUpSettingsFile("w.def", kOriginDefault, true, t.dirs));
    std::array<uint16_t, 16> colours{};
    colours.fill(0x1F);
    s2.collectLive = [&](Record& rec) { StoreColourTable(rec, colours, 2); };
    EXPECT_FALSE(SettingsChanged(s2));
    platform::QueueDialogs d2;
    d2.answers = {2};
    EXPECT_TRUE(ExitCheck(s2, d2));
    EXPECT_EQ(d2.shown.size(), 1u);
    EXPECT_EQ(Get(s2.record, kC332PageColours, 2 * 16 + 3), 0x1F);
}

TEST(SettingsPassword, ScramblingVector) {
    Record r = Defaults();
    Set(r, kPassword, ScramblePassword("abc", {1, 2, 3, 4}));
    const std::vector<uint8_t> want = {0x07, 0x63, 0x65, 0x67, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 2011, r.begin() + 2019), want);
    EXPECT_EQ(UnscramblePassword(Get(r, kPassword)), "abc");
    EXPECT_EQ(ScramblePassword("", {1, 2, 3, 4}), "");
    EXPECT_EQ(UnscramblePassword("abc"), "");  // shorter than a key
    EXPECT_TRUE(IsNoPassword(UnscramblePassword(ScramblePassword("|", {200, 100, 50, 255}))));
    std::string wraps = ScramblePassword("\xff\xfe", {255, 255, 255, 255});
    EXPECT_EQ(UnscramblePassword(wraps), "\xff\xfe");
    auto key = FreshPasswordKey();
    ASSERT_TRUE(key);
    for (uint8_t k : *key) EXPECT_NE(k, 0);
}

TEST(SettingsPassword, WrittenOnlyWhenTheUserAskedForIt) {
    ScratchDirs t;
    Record r = Defaults();
    Set(r, kHostName, "h.example");
    Set(r, kPassword, ScramblePassword("old", {1, 1, 1, 1}));
    auto original = ToBytes(r);
    std::string path = t.work + "/p.def";
    WriteBytes(path, original);

    // A password for this run only (the command line): used, never written.
    SettingsState s;
    LoadSettings(s, LookUpSettingsFile("p.def", kOriginDefault, true, t.dirs));
    ASSERT_TRUE(SetPassword(s, "from-command-line", false));
    EXPECT_EQ(CurrentPassword(s), "from-command-line");
    EXPECT_FALSE(SettingsChanged(s));
    Set(s.record, kBaud, 9600);
    ASSERT_EQ(WriteSettingsFile(s, path).status, SaveStatus::Saved);
    auto saved = ReadBytes(path);
    EXPECT_TRUE(std::equal(saved.begin() + 2011, saved.begin() + 2267, original.begin() + 2011));

    // Asked for, and no secret store: into the file, readable by its owner only.
    ASSERT_TRUE(SetPassword(s, "kept", true));
    EXPECT_TRUE(SettingsChanged(s));
    ASSERT_EQ(WriteSettingsFile(s, path).status, SaveStatus::Saved);
    SettingsState back;
    LoadSettings(back, LookUpSettingsFile("p.def", kOriginDefault, true, t.dirs));
    EXPECT_EQ(CurrentPassword(back), "kept");
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A shorter password leaves nothing of the longer one behind.
    ASSERT_TRUE(SetPassword(back, "k", true));
    EXPECT_TRUE(std::all_of(back.record.begin() + 2011 + 6, back.record.begin() + 2267,
                            [](uint8_t b) { return b == 0; }));
}

TEST(SettingsPassword, KeptInTheSecretStoreWhenOneRuns) {
    ScratchDirs t;
    Record r = Defaults();
    Set(r, kHostName, "h.example");
    std::string path = t.work + "/s.def";
    WriteBytes(path, ToBytes(r));
    platform::MemorySecretStore store;

    SettingsState s;
    s.secrets = &store;
    LoadSettings(s, LookUpSettingsFile("s.def", kOriginDefault, true, t.dirs));
    ASSERT_TRUE(SetPassword(s, "pw", true));
    ASSERT_EQ(WriteSettingsFile(s, path).status, SaveStatus::Saved);
    EXPECT_EQ(ReadBytes(path)[kPassword.offset], 0);  // none in the file
    EXPECT_EQ(store.entries.at({path, "h.example"}), "pw");

    SettingsState back;
    back.secrets = &store;
    LoadSettings(back, LookUpSettingsFile("s.def", kOriginDefault, true, t.dirs));
    EXPECT_EQ(CurrentPassword(back), "pw");
    EXPECT_FALSE(SettingsChanged(back));

    // A store that fails: the save goes on, without the password.
    store.available = false;
    ASSERT_TRUE(SetPassword(back, "pw2", true));
    SaveResult res = WriteSettingsFile(back, path);
    EXPECT_EQ(res.status, SaveStatus::Saved);
    EXPECT_EQ(res.message, "PASSWORD NOT SAVED");
    EXPECT_EQ(ReadBytes(path)[kPassword.offset], 0);
}

TEST(SettingsLoad, KeysFileAndMissingFiles) {
    ScratchDirs t;
    struct Case {
        std::string keys, want;
    } cases[] = {
        {"", ""},
        {"none", ""},
        {"vt220.kys", t.work + "/vt220.kys"},
        {"C:\\QUILL\\WYSE60.KYS", t.work + "/WYSE60.KYS"},
        {"/etc/quill.kys", "/etc/quill.kys"},
    };
    for (const auto& c : cases) {
        Record r = Defaults();
        Set(r, kKeysFile, c.keys);
        WriteBytes(t.work + "/k.def", ToBytes(r));
        SettingsState s;
        LoadResult res = LoadSettings(s, LookUpSettingsFile("k.def", kOriginDefault, true, t.dirs));
        EXPECT_EQ(res.keysFile, c.want) << c.keys;
    }
    SettingsState s;
    LoadResult res = LoadSettings(s, LookUpSettingsFile("gone.def", kOriginKeyed, true, t.dirs));
    EXPECT_EQ(res.status, LoadStatus::NotFound);
    EXPECT_EQ(res.message, "FILE NOT FOUND: " + t.work + "/gone.def");
    EXPECT_EQ(s.fileName, t.work + "/gone.def");  // a save creates it
    EXPECT_EQ(SaveToCurrentFile(s).status, SaveStatus::Saved);
}

}  // namespace
}  // namespace qw::settings
