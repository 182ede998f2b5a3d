#pragma once
// The Kermit engine (protocol KERMIT): sliding windows of up to 27 packets,
// long packets, the three block checks, attribute packets when receiving,
// the server's GET (a receive that names a file), and the generic server
// commands. The same engine runs the stop-and-wait form of KSND, KRCV and
// KCOMMAND with that form's own parameters.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/engine.h"
#include "transfer/kermit_packet.h"

namespace qw::transfer {

inline constexpr int kKermitMaxLong = 1024;
inline constexpr int kKermitMaxWindows = 27;
inline constexpr int kErrKermitMissing = 2930;  // a window slot still empty at the end of a file
inline constexpr int kErrKermitSettings = 18904;

// What this side announces, from the transfer settings (or, for the
// stop-and-wait commands, that form's fixed values); error 18904 when the
// settings ask for more than the engine has.
struct KermitOwn {
    kermit::InitFields init;
    int longLength = 0;  // 0: no long packets
    int windows = 1;
    bool classic = false;
    int error = 0;
};
KermitOwn KermitOwnParameters(const TransferRequest& req);

// The data field of a generic server command (KCOMMAND word arguments):
// the packet type ('G' or 'K') and its data, or nullopt for an unknown
// word. HOST gives an empty type: it is accepted and nothing is sent.
struct ServerCommand {
    char type = 0;
    std::string data;
};
std::optional<ServerCommand> ParseServerCommand(std::string_view line);

// KSND's and KRCV's AS pattern: each "*" or "?" of `pattern` takes the text
// the matching wildcard of `given` matched in `name`.
std::string ApplyAsPattern(std::string_view given, std::string_view name, std::string_view pattern);
// The first free name for a received file: "&" goes before the extension
// while a file of the name exists ("DATA.TXT", "DATA&.TXT", "DATA&&.TXT");
// empty when the name part has grown to 255 characters.
std::string UniqueAmpersandName(const std::string& path);

std::unique_ptr<Engine> MakeKermitEngine(EngineContext& ctx);

}  // namespace qw::transfer
