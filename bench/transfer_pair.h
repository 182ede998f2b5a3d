#pragma once
// What the transfer benchmarks share: a file "data.bin" goes from the peer's
// folder to the download folder (or back), once between two peers joined by
// socat on pseudo-terminals and once between this program and one peer, and
// the two times are reported side by side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

#include "transfer_session.h"

namespace qw::bench {

using e2e::TransferSession;

inline double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The seconds `run` took, when it succeeded and data.bin arrived whole
// (checked after `settle`, which lets the peer finish); else -1. No copy of
// the file is left in the download folder before or after.
inline double TimedArrival(TransferSession& t, const std::function<bool()>& run,
                           const std::function<void()>& settle = {}) {
    const std::string got = t.downloads + "/data.bin";
    e2e::Shell("rm -f '" + got + "'");
    const auto start = std::chrono::steady_clock::now();
    const bool ok = run();
    const double s = Seconds(std::chrono::steady_clock::now() - start);
    if (settle) settle();
    const bool arrived = ok && e2e::SameFiles(t.peerDir + "/data.bin", got);
    e2e::Shell("rm -f '" + got + "'");
    return arrived ? s : -1;
}

// Two peers joined by socat (`sender` and `receiver` are its addresses),
// the receiver working in the download folder.
inline double PeerPair(TransferSession& t, const std::string& sender, const std::string& receiver) {
    return TimedArrival(t, [&] {
        return e2e::Shell("cd '" + t.downloads + "' && socat " + sender + " " + receiver + " 2>/dev/null") == 0;
    });
}

// This program against `peer` on the link: a sender started in the peer's
// folder, or a receiver in the download folder.
inline double OurTransfer(TransferSession& t, const std::string& peer, bool send, transfer::TransferRequest req) {
    if (!t.StartPeer(peer, send ? t.downloads : std::string())) return -1;
    return TimedArrival(
        t,
        [&] {
            const std::string line = req.file;
            return transfer::RunTransfer(t.driver, send, std::move(req), line).result == "00";
        },
        [&] { t.Finish(); });
}

// The rates of both and their ratio (the peers' time / ours; the goal is at
// least 1.0).
inline void Report(benchmark::State& state, double ours, double theirs, std::size_t bytes, const std::string& peer) {
    if (ours <= 0 || theirs <= 0) {
        state.SkipWithError("a transfer failed");
        return;
    }
    const double mb = double(bytes) / 1e6;
    state.counters["ours_MBps"] = mb / ours;
    state.counters[peer + "_MBps"] = mb / theirs;
    state.counters["ratio"] = theirs / ours;
}

// One benchmark: a file of `bytes`, the peers' pair and then this program,
// one after the other on it.
inline void Compare(benchmark::State& state, std::size_t bytes, unsigned seed, const std::string& peer,
                    const std::function<double(TransferSession&)>& theirs,
                    const std::function<double(TransferSession&)>& ours) {
    TransferSession t;
    e2e::MakeFile(t.peerDir + "/data.bin", bytes, seed);
    for (auto _ : state) {
        const double them = theirs(t);
        const double us = ours(t);
        state.SetIterationTime(us > 0 ? us : 1);
        Report(state, us, them, bytes, peer);
    }
}

}  // namespace qw::bench
