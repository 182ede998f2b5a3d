#include "transfer/received_file.h"

#include <gtest/gtest.h>

#include "scripted_port.h"
#include "transfer/transfer_codes.h"
#include "transfer/transfer_options.h"

namespace qw::transfer {
namespace {

using testing::Folder;
namespace fs = std::filesystem;

struct Downloads {
    Folder dir;
    std::string in = dir.File("in");
    Downloads() { fs::create_directory(in); }
    ReceivedFiles Files(uint8_t action = kRenameIncoming) const { return ReceivedFiles({in, "", ""}, action); }
};

TEST(ReceivedNames, KeepTheLastComponentInsideTheDownloadFolder) {
    Downloads d;
    const std::pair<const char*, const char*> kept[] = {
        {"../../x", "x"}, {"/etc/passwd", "passwd"}, {"a\\b\\c.txt", "c.txt"}, {"C:\\TEMP\\R.DAT", "R.DAT"}};
    for (auto [peer, name] : kept) {
        const FileChoice c = d.Files().ForPeerName(peer);
        EXPECT_EQ(c.path, d.in + "/" + name) << peer;
        EXPECT_EQ(c.error, 0) << peer;
    }
    for (const char* peer : {"", ".", "..", "dir/", "a/..", "tab\tname", "bell\x07"}) {
        const FileChoice c = d.Files().ForPeerName(peer);
        EXPECT_TRUE(c.path.empty()) << peer;
        EXPECT_EQ(c.error, kErrRefusedName) << peer;
    }
}

TEST(ReceivedNames, NoLinkIsFollowedOutOfTheFolder) {
    Downloads d;
    d.dir.Write("outside.txt", "keep");
    fs::create_symlink(d.dir.File("outside.txt"), d.in + "/evil");
    EXPECT_EQ(d.Files(kOverwrite).ForPeerName("evil").error, kErrRefusedName);
    EXPECT_EQ(d.dir.Read("outside.txt"), "keep");
}

TEST(ReceivedNames, AnExistingFileIsNeverTheOneWritten) {
    Downloads d;
    d.dir.Write("in/DATA.TXT", "old");
    FileChoice c = d.Files(kRenameIncoming).ForPeerName("DATA.TXT");
    EXPECT_EQ(c.path, d.in + "/$ATA.TXT");
    EXPECT_EQ(c.error, kErrRenamed);
    // "$ATA.TXT" is somebody's file too: it is passed over, not truncated.
    d.dir.Write("in/$ATA.TXT", "mine");
    c = d.Files(kRenameIncoming).ForPeerName("DATA.TXT");
    EXPECT_EQ(c.path, d.in + "/$$TA.TXT");
    d.dir.Write("in/A", "a");
    d.dir.Write("in/$", "b");
    EXPECT_EQ(d.Files(kRenameIncoming).ForPeerName("A").error, kErrRenameFailed);
    EXPECT_EQ(d.Files(kFailIfExists).ForPeerName("DATA.TXT").error, kErrExists);
    EXPECT_EQ(d.Files(kOverwrite).ForPeerName("DATA.TXT").path, d.in + "/DATA.TXT");
}

TEST(ReceiveSink, NothingReplacesTheFileUntilItIsWhole) {
    Downloads d;
    d.dir.Write("in/f", "previous");
    ReceiveSink sink;
    ASSERT_TRUE(sink.Open(d.in + "/f"));
    const std::string data(20000, 'd');
    EXPECT_EQ(sink.Write(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0);
    EXPECT_EQ(d.dir.Read("in/f"), "previous");
    sink.Truncate(19500);
    EXPECT_EQ(sink.Finish(981173106), 0);
    EXPECT_EQ(d.dir.Read("in/f"), std::string(19500, 'd'));
    EXPECT_EQ(fs::file_time_type::clock::to_sys(fs::last_write_time(d.in + "/f")).time_since_epoch(),
              std::chrono::seconds(981173106));
    // A discarded file leaves what was there.
    ASSERT_TRUE(sink.Open(d.in + "/f"));
    sink.Write(reinterpret_cast<const uint8_t*>("x"), 1);
    sink.Discard();
    EXPECT_EQ(d.dir.Read("in/f").size(), 19500u);
    // So does one left unfinished, by opening the next or by the end of the
    // transfer, and nothing new appears.
    {
        ReceiveSink cut;
        ASSERT_TRUE(cut.Open(d.in + "/f"));
        cut.Write(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        ASSERT_TRUE(cut.Open(d.in + "/g"));
        cut.Write(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
    EXPECT_EQ(d.dir.Read("in/f").size(), 19500u);
    EXPECT_EQ(std::distance(fs::directory_iterator(d.in), fs::directory_iterator()), 1);
}

TEST(ReceiveSink, AFailedCloseIsReported) {
    Downloads d;
    fs::create_directory(d.in + "/sub");
    ReceiveSink sink;
    ASSERT_TRUE(sink.Open(d.in + "/sub/f"));
    sink.Write(reinterpret_cast<const uint8_t*>("abc"), 3);
    fs::remove_all(d.in + "/sub");  // the folder went while the file was written
    EXPECT_NE(sink.Finish(0), 0);
}

TEST(MaskFiles, MatchesInOrderAndSaysWhyNot) {
    Folder f;
    f.Write("b.txt", "");
    f.Write("a.txt", "");
    f.Write("c.bin", "");
    const MaskFiles m = FilesOfMask(f.File("*.txt"));
    EXPECT_EQ(m.paths, (std::vector<std::string>{f.File("a.txt"), f.File("b.txt")}));
    EXPECT_EQ(FilesOfMask("").error, kErrNoMask);
    EXPECT_EQ(FilesOfMask(f.File("none/*.txt")).error, kErrNoDirectory);
    EXPECT_EQ(FilesOfMask(f.File("*.doc")).error, kErrNoMatch);
    EXPECT_EQ(FilesOfMask(f.File("A.TXT")).paths, std::vector<std::string>{f.File("a.txt")});  // any case
}

}  // namespace
}  // namespace qw::transfer
