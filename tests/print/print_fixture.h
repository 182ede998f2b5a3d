#pragma once
#include <functional>

// A print stream over recording printers, a manual clock and queued answers.
#include "platform/headless/headless_services.h"
#include "platform/headless/recording_printer.h"
#include "print/print_stream.h"
#include "settings/settings_record.h"

namespace qw::print {

// An uncompressed 24-bit bitmap file of w x h pixels, black unless
// `colour` (0xRRGGBB) says otherwise.
inline std::string Bitmap24(int w, int h, const std::function<uint32_t(int x, int y)>& colour = {}) {
    const int stride = (w * 3 + 3) / 4 * 4;
    std::string b(54 + std::size_t(stride * h), '\0');
    auto put = [&](std::size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + std::size_t(i)] = char(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, uint32_t(b.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(w), 4), put(22, uint32_t(h), 4);
    put(26, 1, 2), put(28, 24, 2), put(34, uint32_t(stride * h), 4);
    for (int y = 0; colour && y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(54 + std::size_t((h - 1 - y) * stride + x * 3), colour(x, y), 3);  // rows from the bottom, BGR
    return b;
}

struct PrintFixture {
    PrintFixture() {
        record = settings::Defaults();
        settings::Set(record, settings::kDebugPrinting, true);
        PrintServices services;
        services.devices = &devices;
        services.spooler = &spooler;
        services.desktop = &desktop;
        services.dialogs = &dialogs;
        services.clock = &clock;
        services.status = [this](std::string_view s) { statusLines.emplace_back(s); };
        services.beep = [this] { ++beeps; };
        InitPrintState(state, record, services);
    }
    bool DebugHas(std::string_view line) const {
        return state.debug.text.find(std::string(line) + "\r\n") != std::string::npos;
    }
    void UseWizard(bool on) { settings::Set(record, settings::kPrintWizard, on); }
    void UseLevel(PrintLevel level) { settings::Set(record, settings::kPrintLevel, uint8_t(level)); }
    void UsePrinter(const std::string& name) { settings::Set(record, settings::kPrinterName, name); }

    settings::Record record;
    platform::RecordingDevices devices;
    platform::RecordingSpooler spooler;
    platform::RecordingDesktop desktop;
    platform::QueueDialogs dialogs;
    platform::ManualClock clock{1000};
    std::vector<std::string> statusLines;
    int beeps = 0;
    PrintState state;
};

}  // namespace qw::print
