// The transfer and text commands as the program has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app_session.h"
#include "transfer/transfer_options.h"

using namespace qw;

namespace {

struct Transfers : ::testing::Test, core::testing::AppSession {
    std::filesystem::path dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "qw-app-transfer-XXXXXX").string();
        return std::filesystem::path(mkdtemp(t.data()));
    }();
    Transfers() : AppSession({"/nonexistent", "/nonexistent", "/nonexistent/config", "/tmp", "", ""}) {}
    ~Transfers() override { std::filesystem::remove_all(dir); }
    void SetUp() override { ASSERT_TRUE(started); }
    std::string File(const std::string& name, const std::string& data) {
        const std::string p = (dir / name).string();
        std::ofstream(p, std::ios::binary) << data;
        return p;
    }
    command::Interpreter& I() { return app->Interpreter(); }
};

TEST_F(Transfers, AutoReceiveSwitchesAndResultCodes) {
    // ZMODEM's automatic receive is a setting, off until asked for.
    EXPECT_FALSE(transfer::ReadZmodemSettings(app->Settings().record).autoReceive);
    I().Execute("ZRECEIVE AUTO-ON");
    EXPECT_TRUE(I().State().ok);
    EXPECT_TRUE(transfer::ReadZmodemSettings(app->Settings().record).autoReceive);
    I().Execute("RZ auto-off");
    EXPECT_FALSE(transfer::ReadZmodemSettings(app->Settings().record).autoReceive);
    I().Execute("KRECEIVE/S AUTO-ON");
    EXPECT_EQ(I().State().lineReply, "00");
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kKermitAutoReceive), 1);

    I().Execute("XSEND/S " + (dir / "missing.bin").string());
    EXPECT_EQ(I().State().lineReply, "02");
    I().Execute("XSEND " + (dir / "missing.bin").string());
    EXPECT_FALSE(I().State().ok);
    // No link to receive over: "08".
    I().Execute("ZRECEIVE/S");
    EXPECT_EQ(I().State().lineReply, "08");
}

TEST_F(Transfers, KermitWordsAnswerAndFail) {
    // No link: nothing can be sent or received, and the quiet forms say "01".
    I().Execute("KSND/S " + File("k.txt", "x"));
    EXPECT_EQ(I().State().lineReply, "01");
    I().Execute("KRCV/S remote.txt AS local.txt REPLACE");
    EXPECT_EQ(I().State().lineReply, "01");
    I().Execute("KSND " + (dir / "missing.txt").string());
    EXPECT_FALSE(I().State().ok);
    window.drawsStatus = true;
    window.status.clear();
    I().Execute("KRCV remote.txt");
    EXPECT_FALSE(I().State().ok);
    EXPECT_NE(std::find(window.status.begin(), window.status.end(), "RECEIVEing file(s)  remote.txt ABORTED"),
              window.status.end());
    I().Execute("KCOMMAND NOSUCH word");
    EXPECT_FALSE(I().State().ok);
    I().Execute("KCOMMAND DIR");
    EXPECT_FALSE(I().State().ok);
    // HOST is taken and sends nothing.
    I().Execute("KCOMMAND HOST ls");
    EXPECT_TRUE(I().State().ok);
}

TEST_F(Transfers, AHostsZmodemStartRunsTheDriver) {
    I().Execute("ZRECEIVE AUTO-ON");
    Host("\x18" "B00");
    // Without a link the receive cannot start: the sender is told no receive comes.
    EXPECT_NE(app->Screen().TakeReplies(4096).find(std::string(8, '\x18')), std::string::npos);
    // With an engine (and a link), the host's start runs it as a receive.
    app->Transfers().linkOpen = [] { return true; };
    struct Receiver final : transfer::Engine {
        int* runs;
        explicit Receiver(int* r) : runs(r) {}
        void Send(const std::string&) override {}
        void Receive(const std::string&) override { ++*runs; }
    };
    int runs = 0;
    app->Transfers().engines[transfer::kZmodem] = [&runs](transfer::EngineContext&) {
        return std::unique_ptr<transfer::Engine>(std::make_unique<Receiver>(&runs));
    };
    Host("\x18" "B00");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(app->Screen().TakeReplies(4096).find(std::string(8, '\x18')), std::string::npos);
}

TEST_F(Transfers, TransmitOpeniAndCapture) {
    const std::string crc = File("crc.txt", "AB\n");
    I().Execute("TRANSMIT CRC LONG " + crc);
    EXPECT_FALSE(I().State().ok);  // both: invalid, and LONG wins
    EXPECT_TRUE(app->TextTransmitter().options.longLines);
    EXPECT_FALSE(app->TextTransmitter().options.crc);
    I().Execute("TRANSMIT CRC " + crc);
    EXPECT_TRUE(app->TextTransmitter().options.on);
    app->TextTransmitter().hostSystem = settings::kHostImos;
    EXPECT_EQ(app->TextTransmitter().NextLine()->line, "AB\x17GM\r");

    I().Execute("OPENI/S " + (dir / "none.txt").string());
    EXPECT_EQ(I().State().lineReply, "01");
    I().Execute("OPENI " + crc);
    EXPECT_TRUE(app->TextTransmitter().IsOpen());
    I().Execute("OPENI/S " + crc);
    EXPECT_EQ(I().State().lineReply, "00");
    I().Execute("CLOSEI");
    EXPECT_FALSE(app->TextTransmitter().IsOpen());

    const std::string out = (dir / "cap.txt").string();
    I().Execute("CAPTURE " + out);
    EXPECT_TRUE(I().State().ok);
    Host("captured line\r\n");
    I().Execute("CAPTURE OFF");
    std::ifstream in(out, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(got.find("captured line"), std::string::npos) << got;
}

TEST_F(Transfers, ReceiveAndCaptureSetTheFramedTextOptions) {
    transfer::FrameReceiver& r = app->FrameReceiver();
    I().Execute("RECEIVE QUIET ON");
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kReceiveQuiet), 1);
    I().Execute("REC QUIET TOGGLE");
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kReceiveQuiet), 0);
    I().Execute("RECEIVE CRC");
    EXPECT_TRUE(r.crc);
    r.codedState.sequence = '4';
    I().Execute("RECEIVE CODED ON");
    EXPECT_TRUE(r.coded);
    EXPECT_EQ(r.codedState.sequence, '0');  // a fresh coded stream
    I().Execute("RECEIVE CODED OFF");
    EXPECT_FALSE(r.coded);
    for (const char* bad : {"RECEIVE LOUD ON", "RECEIVE CRC MAYBE", "RECEIVE"}) {
        I().Execute(bad);
        EXPECT_FALSE(I().State().ok) << bad;
    }
    EXPECT_TRUE(r.crc);  // a bad switch changes nothing

    // CAPTURE LONG and CODED capture into the output file with that form.
    I().Execute("CAPTURE LONG");
    EXPECT_FALSE(I().State().ok);  // no output file yet
    EXPECT_TRUE(r.longRecords);
    const std::string out = (dir / "cap.txt").string();
    I().Execute("CAPTURE " + out);
    I().Execute("CAPTURE OFF");
    I().Execute("CAPTURE CODED");
    EXPECT_TRUE(I().State().ok);
    EXPECT_TRUE(r.coded);
    Host("coded capture\r\n");
    I().Execute("CAPTURE CLOSE");
    std::ifstream in(out, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(got.find("coded capture"), std::string::npos) << got;
}

}  // namespace
