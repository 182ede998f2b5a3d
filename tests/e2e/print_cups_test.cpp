// Printing against a real CUPS: a private scheduler on a loopback port whose
// queues are network printers emulated by socat listeners writing to files.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cups/cups.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/headless/headless_services.h"
#include "platform/printing.h"
#include "platform/qt/print/qt_printing.h"
#include "print/barcode.h"
#include "print/passthrough_print.h"
#include "print/pcl_overlay.h"
#include "print/print_stream.h"
#include "../print/metafile_fixture.h"
#include "settings/settings_record.h"
#include "program_run.h"
#include "support/peers.h"
#include "../support/qt_offscreen.h"

QW_QT_LEAK_SUPPRESSIONS

namespace qw {
namespace {

namespace st = settings;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Everything a TCP peer on 127.0.0.1:port sends (the first connection that
// it accepts), and the sizes of the reads.
std::vector<std::size_t> pieces;
std::string ReceiveAll(int port) {
    pieces.clear();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    int fd = -1;
    for (int i = 0; i < 200 && fd < 0; ++i) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::string all;
    if (fd >= 0) {
        timeval tv{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[97];  // small reads: the stop sequence may be cut anywhere
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) {
            all.append(buf, std::size_t(n));
            pieces.push_back(std::size_t(n));
        }
    }
    if (fd >= 0) close(fd);
    pieces.push_back(SIZE_MAX);
    return all;
}

struct PrivateCups {
    bool Start(std::string* why) {
        for (const char* program : {"cupsd", "lpadmin", "socat"}) {
            if (e2e::FindProgram(program).empty() && !std::filesystem::exists(std::string("/usr/sbin/") + program)) {
                *why = std::string(program) + " missing (packages cups, cups-client, socat)";
                return false;
            }
        }
        if (!e2e::IsRoot()) {
            *why = "a private cupsd runs its backends as lp, which needs root";
            return false;
        }
        for (const char* d : {"conf", "spool", "cache", "state", "log", "run"})
            std::filesystem::create_directories(dir.File(d));
        port = e2e::FreePort();
        std::string p = std::to_string(port);
        WriteText(dir.File("conf/cupsd.conf"),
                  "Listen 127.0.0.1:" + p + "\nListen " + dir.File("run/cups.sock") + "\nServerName 127.0.0.1:" + p +
                      "\nLogLevel info\nWebInterface No\nDefaultAuthType None\n"
                      "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                      "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n"
                      "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
        WriteText(dir.File("conf/cups-files.conf"),
                  "ServerRoot " + dir.File("conf") + "\nRequestRoot " + dir.File("spool") + "\nTempDir " +
                      dir.File("spool") + "\nCacheDir " + dir.File("cache") + "\nStateDir " + dir.File("state") +
                      "\nErrorLog " + dir.File("log/error_log") + "\nAccessLog " + dir.File("log/access_log") +
                      "\nPageLog " + dir.File("log/page_log") + "\nUser lp\nGroup lp\n");
        e2e::Shell("chown -R lp:lp " + dir.path + " && chmod -R a+rwX " + dir.path);
        if (!cupsd.Start({"/usr/sbin/cupsd", "-f", "-c", dir.File("conf/cupsd.conf"), "-s",
                          dir.File("conf/cups-files.conf")},
                         dir.File("cupsd.out"))) {
            *why = "cupsd did not start";
            return false;
        }
        // Clients talk to it through its own socket, which no other test can
        // take from it (a loopback port can be raced for).
        server = dir.File("run/cups.sock");
        bool up = false;
        for (int i = 0; i < 100 && !up && cupsd.Running(); ++i) {
            up = e2e::Shell("lpstat -h " + server + " -r >/dev/null 2>&1") == 0;
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!up) {
            *why = "cupsd did not start: " + ReadAll(dir.File("log/error_log"));
            return false;
        }
        setenv("CUPS_SERVER", server.c_str(), 1);
        cupsSetServer(nullptr);  // forget a scheduler of an earlier test in this process
        return true;
    }

    // A queue whose device is a socket printer that writes what it gets to `file`.
    // A listener that lost its port to another test's exits at once: try another.
    bool AddQueue(const std::string& name, const std::string& file) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            int port2 = e2e::FreePort();
            auto listener = std::make_unique<e2e::Peer>();
            if (!listener->Start({"socat", "-u",
                                  "TCP-LISTEN:" + std::to_string(port2) + ",bind=127.0.0.1,reuseaddr,fork",
                                  "OPEN:" + file + ",creat,append"},
                                 dir.File("socat.log")))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (!listener->Running() || !e2e::WaitForPort(port2)) continue;
            listeners.push_back(std::move(listener));
            return e2e::Shell("lpadmin -h " + server + " -p " + name + " -E -v socket://127.0.0.1:" +
                              std::to_string(port2) + " 2>>" + dir.File("lpadmin.log")) == 0;
        }
        return false;
    }

    // Waits until `file` holds at least `size` bytes and stops growing.
    static std::string WaitForFile(const std::string& file, std::size_t size, int seconds = 30) {
        std::size_t last = SIZE_MAX;
        for (int i = 0; i < seconds * 10; ++i) {
            std::error_code ec;
            std::size_t now = std::filesystem::exists(file, ec) ? std::filesystem::file_size(file, ec) : 0;
            if (now >= size && now == last) break;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return ReadAll(file);
    }

    e2e::TempDir dir;
    int port = 0;
    std::string server;  // the scheduler's socket
    e2e::Peer cupsd;
    std::vector<std::unique_ptr<e2e::Peer>> listeners;
};

struct PrintCupsTest : ::testing::Test {
    void SetUp() override {
        std::string why;
        if (!cups.Start(&why)) GTEST_SKIP() << why;
        record = st::Defaults();
        st::Set(record, st::kDebugPrinting, true);
        print::PrintServices services;
        services.devices = &platform::SystemPrinterDevices();
        services.spooler = &platform::SystemSpooler();
        services.desktop = &platform::QtDesktopPrinting();
        services.dialogs = &dialogs;
        services.clock = &platform::SystemClock();
        print::InitPrintState(state, record, services);
    }
    void TearDown() override { unsetenv("CUPS_SERVER"); }

    // The desktop printer needs the program's Qt application object.
    static std::unique_ptr<QGuiApplication> App() {
        static int argc = 1;
        static char name[] = "quillwin-print-test";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return std::make_unique<QGuiApplication>(argc, argv);
    }

    PrivateCups cups;
    st::Record record;
    platform::QueueDialogs dialogs;
    print::PrintState state;
};

TEST_F(PrintCupsTest, PassthroughJobArrivesByteForByte) {
    std::string out = cups.dir.File("net.bin");
    ASSERT_TRUE(cups.AddQueue("net", out));
    // The wizard sees the printer language and sends the job to the spooler's
    // queue as a raw job.
    st::Set(record, st::kSpooler, "net");
    std::string job = "\x1b" "E\x1b&l0O\x1b(s0p12h10v0s0b3T";
    for (int i = 0; i < 40; ++i) job += "Line " + std::to_string(i) + " of the report\r\n";
    for (int b = 0; b < 256; ++b)
        if (b != 0x1b) job += char(b);  // every byte value passes unchanged
    job += "\f\x1b" "E";
    std::string host = "\x1b[5i" + job + "\x1b[4i" "screen text";

    // A scripted host sends the stream over TCP; its bytes arrive in whatever
    // pieces the network makes, and the print takes them up to its stop.
    WriteText(cups.dir.File("host.bin"), host);
    int hostPort = 0;
    e2e::Peer hostPeer;
    for (int attempt = 0; attempt < 5 && !hostPeer.Running(); ++attempt) {
        hostPeer.Stop();
        hostPort = e2e::FreePort();
        ASSERT_TRUE(hostPeer.Start({"socat", "-u", "FILE:" + cups.dir.File("host.bin"),
                                    "TCP-LISTEN:" + std::to_string(hostPort) + ",bind=127.0.0.1,reuseaddr"},
                                   cups.dir.File("host.log")));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a lost port ends it at once
    }
    ASSERT_TRUE(hostPeer.Running());
    std::string received = ReceiveAll(hostPort);
    ASSERT_EQ(received, host);

    print::PassthroughPrint pass;
    print::PassthroughHooks hooks;
    std::size_t at = received.find("\x1b[5i") + 4;  // the start sequence is the engine's
    print::StartPassthrough(state, pass, print::PassthroughMode::kController, {"\x1b[?4i", "\x1b[4i"});
    for (std::size_t piece : pieces) {
        if (!pass.active || at >= received.size()) break;
        std::string_view part = std::string_view(received).substr(at, piece);
        print::FeedResult r = print::FeedPassthrough(state, pass, part, at + part.size() < received.size(), hooks);
        at += r.consumed;
    }
    EXPECT_FALSE(pass.active);
    EXPECT_EQ(received.substr(at), "screen text");
    ASSERT_TRUE(print::CloseJob(state, false)) << state.debug.text;
    EXPECT_NE(state.debug.text.find("Print stream contains escape sequences, switching to Spooler mode"), std::string::npos);
    EXPECT_NE(state.debug.text.find("Printer opened in spooler mode: net"), std::string::npos);

    std::string got = PrivateCups::WaitForFile(out, job.size());
    WriteText(cups.dir.File("expected.bin"), job);
    EXPECT_EQ(e2e::Shell("cmp " + out + " " + cups.dir.File("expected.bin")), 0);
    EXPECT_EQ(got.size(), job.size());
}

TEST_F(PrintCupsTest, RawLevelWithoutAPortUsesTheDefaultQueue) {
    std::string out = cups.dir.File("default.bin");
    ASSERT_TRUE(cups.AddQueue("lab", out));
    ASSERT_EQ(e2e::Shell("lpadmin -h " + cups.server + " -d lab"), 0);
    st::Set(record, st::kPrintWizard, false);
    st::Set(record, st::kPrintLevel, uint8_t(print::PrintLevel::kRaw));
    const std::string bytes = "raw \x01\x02\x03 bytes\r\n";
    ASSERT_TRUE(print::PrintText(state, bytes));
    ASSERT_TRUE(print::CloseJob(state, false));
    EXPECT_EQ(PrivateCups::WaitForFile(out, bytes.size()), bytes);
    EXPECT_NE(state.debug.text.find("Closed raw print job"), std::string::npos);

    // A queue the scheduler does not know is refused with the scheduler's reason.
    st::Set(record, st::kPrintLevel, uint8_t(print::PrintLevel::kSpooler));
    st::Set(record, st::kSpooler, "nosuch");
    EXPECT_FALSE(print::PrintText(state, "lost"));
    EXPECT_NE(state.debug.text.find("OpenPrinter failed on nosuch"), std::string::npos);
    EXPECT_NE(state.lastError.find("Windows Printer Error 20005002: Can't open device ("), std::string::npos);
}

// The printing words through the whole program without a window: the queue
// SPOOLER names gets the bytes of PRINTER-SETUP and PRINTLINE, and EJECT
// ends the job with a form feed.
TEST_F(PrintCupsTest, PrintingWordsReachTheSpoolerQueue) {
    const std::string out = cups.dir.File("words.bin");
    ASSERT_TRUE(cups.AddQueue("words", out));
    e2e::TempDir config;
    const e2e::ProgramRun r = e2e::RunProgram(
        config,
        "--exit-after=20 NONE '/Dq<F6>PRINTLEVEL SPOOLER|<F6>SPOOLER words|<F6>PRINTER-SETUP @PJL|"
        "<F6>PRINTLINE Crate 17 of 20|<F6>EJECT|<F6>E|' q",
        "CUPS_SERVER=" + cups.server);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(PrivateCups::WaitForFile(out, 14), "@PJLCrate 17 of 20\r\n\f") << r.output;
}

// WINPRINT hands a file to the spooler's print program, for the queue named.
TEST_F(PrintCupsTest, WinPrintSendsAFileToTheQueue) {
    if (e2e::FindProgram("lp").empty()) GTEST_SKIP() << "lp missing (package cups-client)";
    const std::string out = cups.dir.File("winprint.bin");
    ASSERT_TRUE(cups.AddQueue("winprint", out));
    ASSERT_EQ(e2e::Shell("lpadmin -h " + cups.server + " -p winprint -o raw"), 0);
    const std::string file = cups.dir.File("letter.txt");
    WriteText(file, "Dear customer\r\n");
    e2e::TempDir config;
    const e2e::ProgramRun r = e2e::RunProgram(
        config, "--exit-after=20 NONE '/Dq<F6>WINPRINT " + file + " winprint|<F6>E|' q", "CUPS_SERVER=" + cups.server);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(PrivateCups::WaitForFile(out, 14).find("Dear customer"), std::string::npos) << r.output;
}

// A markup job with a PCL form reaches the printer's queue raw: the form's
// macros, then the text, each page calling its macro.
TEST_F(PrintCupsTest, PclOverlayJobArrivesRawOnTheQueue) {
    std::string out = cups.dir.File("form.bin");
    ASSERT_TRUE(cups.AddQueue("laser", out));
    st::Set(record, st::kDefaultPrinter, false);
    st::Set(record, st::kChosenPrinter, "WINSPOOL,laser");
    std::filesystem::create_directories(cups.dir.File("downloads"));
    WriteText(cups.dir.File("downloads/form.pcl"), "\x1b&l66Eletterhead\fcontinuation");
    state.services.downloadDir = [this] { return cups.dir.File("downloads"); };
    ASSERT_TRUE(print::PrintText(state, "<PWML><PAGESIZE OVERLAY=form.pcl>\r\nDear <B>reader</B>,\f2\r\n"));
    ASSERT_TRUE(print::CloseJob(state, false)) << state.debug.text;
    const std::string macros = print::BuildPclOverlay("\x1b&l66Eletterhead\fcontinuation").macros;
    const std::string want = macros + "\r\nDear reader," + print::PclOverlayCall(1, 2) + "\f2\r\n" +
                             print::PclOverlayCall(2, 2) + "\f";
    EXPECT_EQ(PrivateCups::WaitForFile(out, want.size()), want);
}

std::string PdfText(const std::string& pdf, const std::string& txt) {
    if (e2e::Shell("pdftotext -layout " + pdf + " " + txt) != 0) return "(pdftotext failed)";
    return ReadAll(txt);
}

TEST_F(PrintCupsTest, DesktopPrinterWritesAPdfFile) {
    if (e2e::FindProgram("pdftotext").empty()) GTEST_SKIP() << "pdftotext missing (package poppler-utils)";
    auto app = App();
    std::string pdf = cups.dir.File("job.pdf");
    st::Set(record, st::kPrintToFile, true);
    st::Set(record, st::kPrintFileName, pdf);
    ASSERT_TRUE(print::PrintText(state, "INVOICE 2041\r\n"));
    ASSERT_TRUE(print::PrintText(state, "Total due   1250.00\r\n\fSecond page\r\n"));
    ASSERT_TRUE(print::CloseJob(state, false)) << state.debug.text;
    std::string text = PdfText(pdf, cups.dir.File("job.txt"));
    EXPECT_NE(text.find("INVOICE 2041"), std::string::npos) << text;
    EXPECT_NE(text.find("Total due   1250.00"), std::string::npos) << text;
    EXPECT_NE(text.find("\fSecond page"), std::string::npos) << text;  // its own page
}

TEST_F(PrintCupsTest, TractorPaperPdfIsAsLongAsTheJob) {
    if (e2e::FindProgram("pdfinfo").empty()) GTEST_SKIP() << "pdfinfo missing (package poppler-utils)";
    auto app = App();
    std::string pdf = cups.dir.File("labels.pdf");
    st::Set(record, st::kPrintToFile, true);
    st::Set(record, st::kPrintFileName, pdf);
    std::string job = "<PWML><PAGESIZE BIN=8>\r\n";
    for (int i = 0; i < 12; ++i) job += "label " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(print::PrintText(state, job));
    ASSERT_TRUE(print::CloseJob(state, false)) << state.debug.text;
    ASSERT_EQ(e2e::Shell("pdfinfo " + pdf + " > " + cups.dir.File("info.txt")), 0);
    std::string info = ReadAll(cups.dir.File("info.txt"));
    EXPECT_NE(info.find("x 144 pts"), std::string::npos) << info;  // 2 inches
}

TEST_F(PrintCupsTest, DesktopPrinterQueueReceivesThePdf) {
    if (e2e::FindProgram("pdftotext").empty()) GTEST_SKIP() << "pdftotext missing (package poppler-utils)";
    std::string out = cups.dir.File("desk.bin");
    ASSERT_TRUE(cups.AddQueue("desk", out));
    auto app = App();
    EXPECT_EQ(platform::QtDesktopPrinting().Printers(), std::vector<std::string>{"desk"});
    st::Set(record, st::kDefaultPrinter, false);
    st::Set(record, st::kChosenPrinter, "WINSPOOL,desk");
    ASSERT_TRUE(print::PrintText(state, "Shipping manifest\r\nCrate 17 of 20\r\n"));
    ASSERT_TRUE(print::CloseJob(state, false)) << state.debug.text;
    std::string got = PrivateCups::WaitForFile(out, 100);
    ASSERT_EQ(got.substr(0, 5), "%PDF-") << got.substr(0, 200);
    std::string text = PdfText(out, cups.dir.File("desk.txt"));
    EXPECT_NE(text.find("Shipping manifest"), std::string::npos) << text;
    EXPECT_NE(text.find("Crate 17 of 20"), std::string::npos) << text;
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

// The bars as module bits ("1" bar, "0" space); for POSTNET only its tall bars.
std::string Bits(const print::Barcode& b, bool tallOnly = false) {
    std::string bits;
    for (std::size_t i = 0; i < b.elements.size(); ++i) {
        const bool bar = i % 2 == 0 && !(tallOnly && b.shortBar[i]);
        bits.append(std::size_t(b.elements[i]), bar ? '1' : '0');
    }
    return bits;
}

// The rows of `zint --dump` as bits: hexadecimal digits of four modules each,
// in groups of two.
std::vector<std::string> ZintRows(const std::string& args, const std::string& out) {
    std::vector<std::string> rows;
    if (e2e::Shell("zint " + args + " --dump > " + out) != 0) return rows;
    std::istringstream in(ReadAll(out));
    for (std::string line; std::getline(in, line);) {
        std::string bits;
        std::istringstream hex(line);
        for (char digit; hex >> digit;) {
            int v = std::stoi(std::string(1, digit), nullptr, 16);
            for (int k = 3; k >= 0; --k) bits += (v >> k & 1) ? '1' : '0';
        }
        rows.push_back(bits);
    }
    return rows;
}

// zint draws what zbar cannot read: Code 11 and POSTNET agree bar for bar.
TEST_F(PrintCupsTest, BarsAgreeWithZint) {
    if (e2e::FindProgram("zint").empty()) GTEST_SKIP() << "zint missing (package zint)";
    struct Case {
        print::Symbology style;
        std::string data;
        std::string zint;
        bool tall;
    } cases[] = {
        {print::Symbology::kCode11, "123-45", "-b 1 --vers=1", false},
        {print::Symbology::kCode11, "0123456789-1", "-b 1", false},  // ten or more: both check digits
        {print::Symbology::kPostnet, "12345", "-b 40", true},
        {print::Symbology::kPostnet, "123456789", "-b 40", true},
    };
    for (const auto& c : cases) {
        auto code = print::EncodeBarcode({c.style, c.data});
        ASSERT_TRUE(code) << c.data;
        auto rows = ZintRows(c.zint + " -d '" + c.data + "'", cups.dir.File("zint.txt"));
        ASSERT_FALSE(rows.empty()) << c.data;
        std::string ours = Bits(*code, c.tall);
        std::string theirs = rows[0];
        ASSERT_GE(theirs.size(), ours.size()) << c.data;
        EXPECT_EQ(theirs.substr(0, ours.size()), ours) << c.data;
        EXPECT_EQ(theirs.find('1', ours.size()), std::string::npos) << c.data;  // nothing more
    }
}

// A page of every symbology zbar reads, printed to PDF, rendered and read
// back; the caption text stands where the markup put it.
TEST_F(PrintCupsTest, BarcodesInAPdfReadBack) {
    for (const char* tool : {"pdftoppm", "zbarimg", "pdftotext"})
        if (e2e::FindProgram(tool).empty()) GTEST_SKIP() << tool << " missing (packages poppler-utils, zbar-tools)";
    auto app = App();
    std::string pdf = cups.dir.File("codes.pdf");
    st::Set(record, st::kPrintToFile, true);
    st::Set(record, st::kPrintFileName, pdf);
    struct Case {
        const char* style;
        const char* data;
        const char* read;  // zbar's name and text
    } cases[] = {
        {"EAN13", "400638133393", "EAN-13:4006381333931"},
        {"EAN8", "9638507", "EAN-8:96385074"},
        {"UPCA", "03600029145", "UPC-A:036000291452"},
        {"UPCE", "0425261", "UPC-E:04252614"},
        {"CODE39", "CODE39", "CODE-39:CODE39W"},
        {"CODE93", "Code 93!", "CODE-93:Code 93!"},
        {"CODE128", "Invoice 20261225", "CODE-128:Invoice 20261225"},
        {"CODE128B", "AB-12", "CODE-128:AB-12"},
        {"2OF5", "1234", "I2/5:012348"},
        {"CODABAR", "A40156B", "Codabar:A40156+B"},  // the modulo-16 check: +
    };
    std::string job = "<PWML><BODY LEFTMARGIN=1in TOPMARGIN=0.5in>\r\n<FONT POINTSIZE=10>\r\n";
    for (const auto& c : cases)
        job += std::string("<BARCODE STYLE=") + c.style + " SRC=\"" + c.data + "\" POINTSIZE=28><BR><BR>\r\n";
    job += "<GOTO X=5in Y=1in>Placed here\r\n";
    ASSERT_TRUE(print::PrintText(state, job));
    ASSERT_TRUE(print::CloseJob(state, false)) << state.debug.text;
    ASSERT_EQ(e2e::Shell("pdftoppm -r 300 -png " + pdf + " " + cups.dir.File("codes")), 0);
    std::string png = cups.dir.File("codes-1.png");
    ASSERT_TRUE(std::filesystem::exists(png));
    std::filesystem::copy_file(png, std::string(QW_BINARY_DIR) + "/barcodes-page.png",
                               std::filesystem::copy_options::overwrite_existing);
    e2e::Shell("zbarimg -q -Si25.enable -Supca.enable -Supce.enable -Sisbn10.disable -Sisbn13.disable " + png + " > " +
               cups.dir.File("zbar.txt"));
    std::string read = ReadAll(cups.dir.File("zbar.txt"));
    for (const auto& c : cases) EXPECT_NE(read.find(std::string(c.read) + "\n"), std::string::npos) << c.read << "\n" << read;
    // GOTO X=5in Y=1in: the text's top at one inch, five inches from the left edge.
    ASSERT_EQ(e2e::Shell("pdftotext -bbox " + pdf + " " + cups.dir.File("bbox.html")), 0);
    std::string bbox = ReadAll(cups.dir.File("bbox.html"));
    auto at = bbox.find(">Placed<");
    ASSERT_NE(at, std::string::npos) << bbox;
    std::string word = bbox.substr(bbox.rfind("<word", at), at - bbox.rfind("<word", at));
    double xMin = std::stod(word.substr(word.find("xMin=\"") + 6));
    double yMin = std::stod(word.substr(word.find("yMin=\"") + 6));
    EXPECT_NEAR(xMin, 360, 3) << word;   // points
    EXPECT_NEAR(yMin, 72, 6) << word;
}

// A metafile overlay drawn by Qt: its filled quarter is dark in the PDF,
// the rest of the page white; a turned barcode still reads back.
TEST_F(PrintCupsTest, MetafileOverlayAndTurnedBarcodeInAPdf) {
    for (const char* tool : {"pdftoppm", "zbarimg"})
        if (e2e::FindProgram(tool).empty()) GTEST_SKIP() << tool << " missing (packages poppler-utils, zbar-tools)";
    auto app = App();
    std::string pdf = cups.dir.File("overlay.pdf");
    st::Set(record, st::kPrintToFile, true);
    st::Set(record, st::kPrintFileName, pdf);
    state.services.downloadDir = [this] { return cups.dir.path; };
    using namespace print::testing;
    WriteText(cups.dir.File("form.emf"), Emf({EmfRecord(39, Le32({1, 0, 0, 0})), EmfRecord(37, Le32({1})),
                                              EmfRecord(43, Le32({0, 0, 50, 50}))}));
    ASSERT_TRUE(print::PrintText(state, "<PWML><PAGESIZE OVERLAY=form.emf><BODY TOPMARGIN=7in LEFTMARGIN=5in>\r\n"
                                        "<BARCODE STYLE=CODE128 SRC=\"Turned\" ROTATION=90 POINTSIZE=40>\r\n"));
    ASSERT_TRUE(print::CloseJob(state, false)) << state.debug.text;
    EXPECT_NE(state.debug.text.find("Overlay file loaded"), std::string::npos) << state.debug.text;
    ASSERT_EQ(e2e::Shell("pdftoppm -r 300 -png " + pdf + " " + cups.dir.File("overlay")), 0);
    ASSERT_EQ(e2e::Shell("pdftoppm -r 20 -gray " + pdf + " " + cups.dir.File("small")), 0);
    const std::string pgm = ReadAll(cups.dir.File("small-1.pgm"));
    int w = 0, h = 0, max = 0, used = 0;
    ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &max, &used), 3);
    const std::string pixels = pgm.substr(std::size_t(used) + 1);
    ASSERT_EQ(pixels.size(), std::size_t(w) * std::size_t(h));
    auto grey = [&](double x, double y) { return uint8_t(pixels[std::size_t(int(y * h)) * std::size_t(w) + std::size_t(x * w)]); };
    EXPECT_LT(grey(0.2, 0.2), 64);
    EXPECT_LT(grey(0.4, 0.4), 64);
    EXPECT_GT(grey(0.6, 0.3), 192);
    EXPECT_GT(grey(0.3, 0.6), 192);
    e2e::Shell("zbarimg -q " + cups.dir.File("overlay-1.png") + " > " + cups.dir.File("zbar.txt"));
    const std::string read = ReadAll(cups.dir.File("zbar.txt"));
    EXPECT_NE(read.find("CODE-128:Turned\n"), std::string::npos) << read;
}

}  // namespace
}  // namespace qw
