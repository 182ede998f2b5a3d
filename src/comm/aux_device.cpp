#include "comm/aux_device.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/socket.h"

namespace qw::comm {
namespace {

void Diagnose(AuxDevice& aux, const std::string& text) {
    if (aux.diagnostic) aux.diagnostic(text);
}

// Splits "NAME:MODE" at the last ":" when what follows is a mode; device
// paths have no ":" of their own in practice, but a name without a valid
// mode stays whole.
std::pair<std::string, std::string> SplitMode(const std::string& name) {
    size_t colon = name.rfind(':');
    if (colon == std::string::npos) return {name, {}};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

// Line errors since the last look: the I/O result and a message.
bool LineErrors(AuxDevice& aux, const char* what) {
    unsigned bits = aux.port->TakeLineErrors();
    if (!bits) return false;
    aux.ioResult = -int(bits);
    Diagnose(aux, std::string(what) + std::to_string(bits));
    return true;
}

}  // namespace

bool AuxOpen(AuxDevice& aux, const std::string& name, const AuxParameters* params) {
    AuxClose(aux);
    aux.ioResult = 0;
    Diagnose(aux, "Opening AUX on " + name);
    auto [device, mode] = SplitMode(name);
    const std::string path = DevicePath(device, aux.ports);
    platform::SerialOpenError why{};
    int err = 0;
    if (path.empty() || !aux.open) {
        aux.ioResult = -int(platform::SerialOpenError::kNotFound);
        Diagnose(aux, "Open failed: no such port: " + device);
        return false;
    }
    std::unique_ptr<platform::SerialPort> port = aux.open(path, &why, &err);
    if (!port) {
        aux.ioResult = -(err ? err : 1);
        Diagnose(aux, "Open failed: " + path + ": " + std::strerror(err));
        return false;
    }
    platform::SerialLine line;
    bool apply = true;
    if (!mode.empty()) {
        platform::SerialLine base;
        port->Current(&base);
        auto parsed = ParseModeString(mode, base);
        if (!parsed) {
            aux.ioResult = -1;
            Diagnose(aux, "Open error: bad mode \"" + mode + "\"");
            port->Close();
            return false;
        }
        line = *parsed;
    } else if (params && params->line.baud != 0) {
        line = params->line;
    } else {
        apply = false;  // the port's own configuration
    }
    if (apply && line.stopBits == platform::StopBits::kOneAndHalf) {
        aux.ioResult = -1;
        Diagnose(aux, "Open error: 1.5 stop bits are not available");
        port->Close();
        return false;
    }
    if (apply && !port->Apply(line, &err)) {
        aux.ioResult = -(err ? err : 1);
        Diagnose(aux, "Open error " + std::to_string(err));
        port->Close();
        return false;
    }
    aux.port = std::move(port);
    return true;
}

bool AuxIsOpen(const AuxDevice& aux) { return aux.port != nullptr; }

size_t AuxAvailable(AuxDevice& aux) {
    if (!aux.port) return 0;
    if (LineErrors(aux, "Input error ")) return 0;
    aux.ioResult = 0;
    return aux.port->QueuedIn();
}

std::string AuxRead(AuxDevice& aux, size_t wanted) {
    std::string out;
    if (!aux.port) return out;
    if (LineErrors(aux, "Input error ")) return out;
    aux.ioResult = 0;
    out.resize(wanted);
    int err = 0;
    long n = aux.port->Read(reinterpret_cast<uint8_t*>(out.data()), wanted, &err);
    if (n < 0 && err != platform::net_error::kWouldBlock) {
        aux.ioResult = -err;
        Diagnose(aux, "Input error " + std::to_string(err));
    }
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

bool AuxWrite(AuxDevice& aux, std::string_view bytes) {
    if (!aux.port) return false;
    if (LineErrors(aux, "Output error ")) return false;
    // The device gets a second to take the bytes (a slow printer, a
    // handshake holding us); what is left then fails the whole write, since
    // the caller cannot tell what the device got.
    const uint64_t start = aux.clock ? aux.clock->MonotonicMillis() : 0;
    size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        long n = aux.port->Write(reinterpret_cast<const uint8_t*>(bytes.data()) + done, bytes.size() - done, &err);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && err != platform::net_error::kWouldBlock && err != platform::net_error::kInterrupted) break;
        if (!aux.clock || aux.clock->MonotonicMillis() - start >= kAuxWriteMillis) {
            err = platform::net_error::kTimedOut;
            break;
        }
        aux.clock->SleepMillis(1);
    }
    if (done == bytes.size()) {
        aux.ioResult = 0;
        return true;
    }
    aux.ioResult = -err;
    Diagnose(aux, "Output error " + std::to_string(err));
    return false;
}

void AuxClose(AuxDevice& aux) {
    if (!aux.port) return;
    aux.port->Close();
    aux.port.reset();
}

}  // namespace qw::comm
