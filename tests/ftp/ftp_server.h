#pragma once
// FTP servers for the tests: pyftpdlib with one user and a folder of its
// own, on a free port of 127.0.0.1.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/peers.h"

namespace qw::e2e {

inline std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct PyFtpServer {
    TempDir dir;        // the server's log
    TempDir root;       // what it serves
    int port = 0;
    Peer peer;
    bool Start(const std::string& user, const std::string& password) {
        port = FreePort();
        if (!peer.Start({"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port), "-u",
                         user, "-P", password, "-d", root.path, "-w"},
                        dir.File("ftpd.log")))
            return false;
        return WaitForPort(port);
    }
    std::string Log() const { return ReadText(dir.File("ftpd.log")); }
};

// Python's http.server on a folder of its own.
struct WebServer {
    TempDir root;
    int port = 0;
    Peer peer;
    bool Start() {
        port = FreePort();
        return peer.Start({"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", root.path,
                           std::to_string(port)}) &&
               WaitForPort(port);
    }
    std::string Url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(port) + "/" + name; }
};

// Skips the test when pyftpdlib is missing.
#define QW_NEED_PYFTPDLIB()                                                                  \
    if (::qw::e2e::Shell("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") != 0)        \
    GTEST_SKIP() << "python3-pyftpdlib is not installed"

}  // namespace qw::e2e
