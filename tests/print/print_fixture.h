#pragma once
// A print stream over recording printers, a manual clock and queued answers.
#include "platform/headless/headless_services.h"
#include "platform/headless/recording_printer.h"
#include "print/print_stream.h"
#include "settings/settings_record.h"

namespace qw::print {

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
