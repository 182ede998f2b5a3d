#pragma once
// The transfer commands of the command language (XSEND, YRECEIVE, ASEND,
// ZRECEIVE AUTO-ON, ...) and the receives the host starts, both run by the
// one driver.
#include <functional>

#include "command/interpreter.h"
#include "engine/host_ports.h"
#include "settings/settings_record.h"
#include "transfer/driver.h"

namespace qw::transfer {

struct TransferCommandHooks {
    // ZRECEIVE AUTO-ON / AUTO-OFF.
    std::function<void(bool)> zmodemAutoReceive;
    // The record's saved transfer settings.
    settings::Record* record = nullptr;
    // Shows a settings form on a copy of the record; false when cancelled
    // or when there is no window to show it.
    std::function<bool(const settings::Form&, settings::Record& shadow)> editForm;
};

// Installs the commands. The plain forms fail unless the result is "00";
// the "/S" forms answer the host with the result code.
void RegisterTransferCommands(command::Interpreter& interp, TransferDriver& driver, TransferCommandHooks hooks);

// The engines the program has, by protocol code.
void InstallEngines(TransferDriver& driver);

// A receive the host started by sending a protocol's opening.
class HostStartedTransfers final : public engine::TransferStarter {
public:
    // `note` goes to the trace when the program has no engine for the start.
    HostStartedTransfers(TransferDriver& driver, std::function<TransferSettings()> saved,
                         std::function<void(std::string_view)> note)
        : driver_(driver), saved_(std::move(saved)), note_(std::move(note)) {}
    // False when no engine of the protocol could be started.
    bool Start(engine::HostTransfer kind) override;

private:
    TransferDriver& driver_;
    std::function<TransferSettings()> saved_;
    std::function<void(std::string_view)> note_;
};

}  // namespace qw::transfer
