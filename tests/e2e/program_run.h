#pragma once
// The whole program run as a script runs it, for end-to-end tests.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "support/peers.h"

namespace qw::e2e {

// The program itself, headless, with its configuration in `config`.
struct ProgramRun {
    int status = -1;
    std::string output;  // standard output and error
    double seconds = 0;
};

// `env` is put before the command ("NAME=value ..."). The standard input is
// not a terminal, as for a run from a script.
inline ProgramRun RunProgram(const TempDir& config, const std::string& args, const std::string& env = "") {
    std::string cmd = env + " XDG_CONFIG_HOME=" + config.path + " " + QW_BINARY_DIR + "/app/quillwin --headless " +
                      args + " </dev/null 2>&1";
    ProgramRun r;
    auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p.get())) > 0) r.output.append(buf, n);
    int raw = pclose(p.release());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

}  // namespace qw::e2e
