// Pictures that print markup names by URL, read from a real web server on
// 127.0.0.1 through the program's URL session, for a trusted host only.
#include <gtest/gtest.h>

#include "../app/app_session.h"
#include "../ftp/ftp_server.h"
#include "../print/print_fixture.h"
#include "command/interpreter.h"
#include "platform/headless/recording_printer.h"
#include "print/print_stream.h"

namespace qw {
namespace {

struct PrintUrls : ::testing::Test, core::testing::AppSession {
    PrintUrls() : AppSession({"/nonexistent", "/nonexistent", "/nonexistent/config", "/tmp"}) {
        print().services.desktop = &desktop;
        settings::Set(app->Settings().record, settings::kDebugPrinting, true);
    }
    print::PrintState& print() { return app->Print(); }
    void Trust(bool on) { settings::Set(app->Settings().record, command::kTrustHostCommands, uint8_t(on ? 1 : 0)); }
    // The pictures of the job that prints `name` from the server.
    int PicturesOf(const std::string& url) {
        const std::size_t before = desktop.documents.size();
        EXPECT_TRUE(print::PrintText(print(), "<PWML>\r\n<IMG SRC=" + url + ">\r\n"));
        EXPECT_TRUE(print::CloseJob(print(), false));
        int pictures = 0;
        for (std::size_t d = before; d < desktop.documents.size(); ++d)
            for (const auto& page : desktop.documents[d].pages)
                for (const auto& s : page.shapes) pictures += s.kind == platform::RecordingDesktop::Shape::kPicture;
        return pictures;
    }
    bool DebugHas(const std::string& text) const { return app->Print().debug.text.find(text) != std::string::npos; }
    platform::RecordingDesktop desktop;
};

TEST_F(PrintUrls, ReadForATrustedHostWithinTheCap) {
    ASSERT_TRUE(started);
    e2e::WebServer web;
    ASSERT_TRUE(web.Start());
    e2e::WriteText(web.root.File("logo.bmp"), print::Bitmap24(30, 20));
    e2e::WriteText(web.root.File("huge.bmp"), std::string(print::kMaxMarkupFileBytes + 1, 'B'));

    Trust(false);
    EXPECT_EQ(PicturesOf(web.Url("logo.bmp")), 0);
    EXPECT_TRUE(DebugHas("URLs are read only for a trusted host")) << print().debug.text;

    Trust(true);
    EXPECT_EQ(PicturesOf(web.Url("logo.bmp")), 1) << print().debug.text;
    EXPECT_EQ(PicturesOf(web.Url("huge.bmp")), 0);
    EXPECT_TRUE(DebugHas("larger than")) << print().debug.text;
    EXPECT_EQ(PicturesOf(web.Url("missing.bmp")), 0);
    EXPECT_TRUE(DebugHas("Image not printed: " + web.Url("missing.bmp")));
}

}  // namespace
}  // namespace qw
