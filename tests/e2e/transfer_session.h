#pragma once
// A transfer against a real peer: lrzsz runs as the local program on a
// pseudo-terminal, the way a host's sx or rb meets the program, and the
// driver runs the transfer over the connection.
#include <sys/stat.h>

#include <string>

#include "comm_session.h"
#include "support/peers.h"
#include "comm/serial_link.h"
#include "transfer/driver.h"
#include "transfer/transfer_commands.h"

namespace qw::e2e {

struct TransferSession {
    CommSession s;
    TempDir dir;
    std::string peerDir = dir.File("peer");
    std::string downloads = dir.File("downloads");
    transfer::TransferDriver driver;

    TransferSession() {
        Shell("mkdir -p '" + peerDir + "' '" + downloads + "'");
        transfer::InstallEngines(driver);
        driver.openPort = [this](std::function<bool()> aborted) -> std::unique_ptr<transfer::TransferPort> {
            return std::make_unique<transfer::ConnectionTransferPort>(s.c, s.pump, platform::SystemClock(),
                                                                      std::move(aborted));
        };
        driver.folders = [this] { return command::HostFolders{downloads, "/nonexistent-home", dir.File("config")}; };
        driver.destinationDir = [this] { return downloads; };
        driver.nowMillis = [] { return platform::SystemClock().MonotonicMillis(); };
        // As the program does: 8 bits on the line for the binary protocols.
        driver.binaryLine = [this] { return comm::UseBinaryLine(s.c); };
    }

    // Starts `command` in the peer's folder (or `folder`) as the host's side.
    bool StartPeer(const std::string& command, const std::string& folder = {}) {
        s.c.settings.kind = comm::kKindLocalProgram;
        s.c.settings.localCommand = "cd '" + (folder.empty() ? peerDir : folder) + "' && exec " + command;
        s.c.settings.lineDropPolicy = comm::kDropStay;
        comm::ApproveLocalProgram(s.c, s.c.settings.localCommand);
        return comm::OpenConnection(s.c, true) == comm::kOpened;
    }

    transfer::TransferOutcome Run(bool send, uint8_t protocol, const std::string& args) {
        transfer::TransferRequest req = transfer::ParseTransferArguments(protocol, args, transfer::TransferSettings{});
        return transfer::RunTransfer(driver, send, std::move(req), args);
    }

    // Lets the peer finish and exit.
    void Finish() { s.WaitClosed(15000); }

    static long MTime(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? long(st.st_mtime) : -1;
    }
};

// A file of `size` bytes of every value.
inline void MakeFile(const std::string& path, std::size_t size, unsigned seed = 1) {
    std::string data(size, '\0');
    uint32_t x = seed;
    for (auto& ch : data) {
        x = x * 1103515245u + 12345u;
        ch = char(x >> 16);
    }
    std::ofstream(path, std::ios::binary) << data;
}

inline bool SameFiles(const std::string& a, const std::string& b) {
    return Shell("cmp -s '" + a + "' '" + b + "'") == 0;
}

}  // namespace qw::e2e
