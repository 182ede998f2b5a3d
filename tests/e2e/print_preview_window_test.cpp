// The print preview and a markup page on the real desktop printing: Qt print
// support writing PDF files, read back with poppler's tools. Screenshots of
// the page and of the preview window are kept in the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/headless/headless_services.h"
#include "platform/qt/print/qt_printing.h"
#include "print/print_stream.h"
#include "settings/settings_record.h"
#include "support/peers.h"
#include "../print/print_fixture.h"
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

// A 24-bit bitmap: a red square with a blue band.
void WriteBitmap(const std::string& path, int w, int h) {
    std::ofstream(path, std::ios::binary) << print::Bitmap24(w, h, [h](int, int y) {
        return y > h / 3 && y < 2 * h / 3 ? 0x0000FFu : 0xFF0000u;
    });
}

// Where a word lies in the PDF, in points from the top left.
std::optional<std::pair<double, double>> WordAt(const std::string& bbox, const std::string& word) {
    auto at = bbox.find(">" + word + "<");
    if (at == std::string::npos) return std::nullopt;
    std::string tag = bbox.substr(bbox.rfind("<word", at), at - bbox.rfind("<word", at));
    return std::make_pair(std::stod(tag.substr(tag.find("xMin=\"") + 6)), std::stod(tag.substr(tag.find("yMin=\"") + 6)));
}

struct PrintPreviewWindowTest : ::testing::Test {
    void SetUp() override {
        for (const char* tool : {"pdftoppm", "pdftotext"})
            if (e2e::FindProgram(tool).empty()) GTEST_SKIP() << tool << " missing (package poppler-utils)";
        qw::qt_test::OffscreenApp();
        std::filesystem::create_directories(dir.File("downloads"));
        record = st::Defaults();
        st::Set(record, st::kDebugPrinting, true);
        st::Set(record, st::kPrintToFile, true);
        st::Set(record, st::kPrintFileName, pdf);
        print::PrintServices services;
        services.desktop = &platform::QtDesktopPrinting();
        services.dialogs = &dialogs;
        services.clock = &clock;
        services.downloadDir = [this] { return dir.File("downloads"); };
        print::InitPrintState(state, record, services);
    }
    // The page as a picture, kept beside the build as `name`.
    std::string Render(const std::string& name) {
        EXPECT_EQ(e2e::Shell("pdftoppm -r 100 -png -singlefile " + pdf + " " + dir.File("page")), 0);
        std::filesystem::copy_file(dir.File("page.png"), std::string(QW_BINARY_DIR) + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
        return dir.File("page.png");
    }
    std::string Bbox() {
        EXPECT_EQ(e2e::Shell("pdftotext -bbox " + pdf + " " + dir.File("bbox.html")), 0);
        return ReadAll(dir.File("bbox.html"));
    }

    e2e::TempDir dir;
    std::string pdf = dir.File("job.pdf");
    st::Record record;
    platform::QueueDialogs dialogs;
    platform::ManualClock clock{1000};
    print::PrintState state;
};

const char* kMarkupPage =
    "<PWML><PAGESIZE PAPER=A4><BODY LEFTMARGIN=1in TOPMARGIN=1in>\r\n"
    "<H1>Quarterly report</H1>\r\n"
    "<FONT COLOR=NAVY>Caf&eacute; &amp; Co, &copy; 2026, 10&euro;</FONT>\r\n"
    "<HR SIZE=4 WIDTH=50% COLOR=GREY50>\r\n"
    "<B>Bold</B> <I>italic</I> <U>underlined</U> H<SUB>2</SUB>O x<SUP>2</SUP>\r\n"
    "<IMG SRC=logo.bmp WIDTH=120 ALIGN=TOP> beside the picture\r\n"
    "<GOTO X=5in Y=9in>Placed\r\n";

TEST_F(PrintPreviewWindowTest, MarkupPagePrintsWhereTheMarkupSays) {
    WriteBitmap(dir.File("downloads/logo.bmp"), 40, 40);
    ASSERT_TRUE(print::PrintText(state, kMarkupPage));
    ASSERT_TRUE(print::CloseJob(state, false)) << state.debug.text;
    const std::string bbox = Bbox();
    EXPECT_NE(bbox.find("width=\"595"), std::string::npos) << "A4 paper";
    auto title = WordAt(bbox, "Quarterly");
    ASSERT_TRUE(title) << bbox;
    EXPECT_NEAR(title->first, 72, 2);  // one inch from the left edge
    EXPECT_NEAR(title->second, 72, 8);
    EXPECT_TRUE(WordAt(bbox, "Café"));
    EXPECT_TRUE(WordAt(bbox, "10€"));
    auto placed = WordAt(bbox, "Placed");
    ASSERT_TRUE(placed);
    EXPECT_NEAR(placed->first, 360, 2);
    EXPECT_NEAR(placed->second, 648, 8);
    // The picture: red and blue at its place on the rendered page.
    QImage page(QString::fromStdString(Render("markup-page.png")));
    ASSERT_FALSE(page.isNull());
    int blue = 0, left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            QRgb p = page.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
            blue += qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
        }
    // 120 image units at the 300 per inch that PAGESIZE sets: 0.4 inch, 40
    // pixels at 100 dpi, one inch from the left.
    EXPECT_NEAR(right - left + 1, 40, 2) << "the picture";
    EXPECT_NEAR(bottom - top + 1, 40, 2);
    EXPECT_NEAR(left, 100, 2);
    EXPECT_GT(blue, 300);
}

TEST_F(PrintPreviewWindowTest, PreviewEditsTheLayoutAndPrints) {
    st::Set(record, st::kPrintPreview, true);
    bool shown = false;
    QTimer::singleShot(200, [&] {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "PrintPreview") dialog = qobject_cast<QDialog*>(w);
        }
        ASSERT_TRUE(dialog);
        shown = true;
        auto* left = dialog->findChild<QLineEdit*>("Left");
        auto* rows = dialog->findChild<QLineEdit*>("Rows");
        ASSERT_TRUE(left && rows);
        EXPECT_EQ(rows->text(), "2");
        EXPECT_TRUE(rows->isReadOnly());
        left->setText("2.5");
        emit left->editingFinished();
        EXPECT_EQ(left->text(), "2.500");
        QApplication::processEvents();
        dialog->grab().save(QString::fromStdString(std::string(QW_BINARY_DIR) + "/print-preview.png"));
        dialog->accept();
    });
    ASSERT_TRUE(print::PrintText(state, "<PWML>\r\nFirst line of the job\r\nSecond\r\n"));
    ASSERT_TRUE(print::CloseJob(state, false)) << state.debug.text;
    EXPECT_TRUE(shown);
    auto first = WordAt(Bbox(), "First");
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->first, 180, 2);  // 2.5 inches, as entered in the preview
}

TEST_F(PrintPreviewWindowTest, CancelledPreviewPrintsNothing) {
    st::Set(record, st::kPrintPreview, true);
    QTimer::singleShot(200, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) qobject_cast<QDialog*>(w)->reject();
    });
    ASSERT_TRUE(print::PrintText(state, "nothing of this\r\n"));
    ASSERT_TRUE(print::CloseJob(state, false));
    EXPECT_NE(state.debug.text.find("Canceled print job"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0);
}

}  // namespace
}  // namespace qw
