#pragma once
// A whole program for a test: headless window and dialogs, no settings
// file, and host bytes fed through the receive step with the host functions.
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "core/windowless_port.h"
#include "engine/interpreter.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_services.h"
#include "platform/headless/memory_clipboard.h"
#include "platform/posix/poll_pump.h"

namespace qw::core::testing {

// The windowless front end, which can also take the status texts and the
// host's soft characters as a window does, and records them.
struct RecordingWindow final : core::WindowlessPort {
    using WindowlessPort::WindowlessPort;
    bool drawsStatus = false;
    bool takesSoftChars = false;
    std::vector<std::string> status;
    std::vector<int> softParams;
    std::string softData;
    int softEnds = 0;

    std::optional<core::MarkedRegion> marked;  // what the mouse marked
    std::optional<core::WindowPixels> pixels;  // the window's sizes, when it has them
    std::optional<core::WindowPixels> PixelSizes() const override { return pixels; }
    std::optional<core::MarkedRegion> Marked() const override { return marked; }
    bool DrawsStatusLine() const override { return drawsStatus; }
    void ShowStatus(std::string_view text) override { status.emplace_back(text); }
    std::vector<core::StatusIndicators> indicators;  // each change
    void ShowIndicators(const core::StatusIndicators& i) override { indicators.push_back(i); }
    bool BeginSoftCharacters(const std::vector<int>& params) override {
        softParams = params;
        return takesSoftChars;
    }
    void SoftCharacterData(uint8_t b) override { softData += char(b); }
    void EndSoftCharacters() override { ++softEnds; }
    platform::Clipboard* clipboard = nullptr;  // what DesktopClipboard gives
    platform::Clipboard* DesktopClipboard() override { return clipboard; }
    std::vector<std::string> textWindow;  // "title: line"
    void AppendTextWindow(std::string_view title, std::string_view line) override {
        textWindow.push_back(std::string(title) + ": " + std::string(line));
    }
};

struct AppSession {
    platform::ManualClock clock{100000};
    platform::PollPump pump;
    platform::QueueDialogs dialogs;
    platform::HeadlessDisplay display;
    platform::RecordingUrlOpener opener;  // the desktop's opener
    RecordingWindow window{pump, dialogs};
    core::ProgramOptions popts;
    std::unique_ptr<core::Application> app;

    explicit AppSession(const platform::ProgramDirs& dirs, bool trustHost = false,
                        platform::MediaPlayer* media = nullptr) {
        popts.trustHostCommands = trustHost;
        core::Platform platform{&clock, &pump, &dialogs, &display, &window, false};
        platform.desktopOpener = &opener;
        platform.media = media;
        app = std::make_unique<core::Application>(platform, dirs, popts);
        core::StartupOptions o;
        o.settingsOrigin = core::kOriginNone;
        o.settingsNamed = true;
        started = app->Spine().Start(o, dirs);
    }
    engine::Interpreter& Engine() { return app->Screen().Engine(); }
    void Host(const std::string& bytes) {
        engine::MemoryInput in(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        engine::Interpreter& e = Engine();
        engine::HostInput* old = e.input;
        e.input = &in;
        for (int guard = 0; guard < 100 && (!in.Done() || !e.giveBack.empty()); ++guard)
            app->HostFunctions().Receive(e, {});
        e.input = old;
    }
    bool started = false;
};

}  // namespace qw::core::testing
