#pragma once
// A port whose peer is a script: what the peer sends is queued up front,
// what the engine sends is recorded, and time moves only when the engine
// waits, so a time-out costs nothing.
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "transfer/port.h"

namespace qw::transfer::testing {

class ScriptedPort : public TransferPort {
public:
    std::deque<uint8_t> input;
    // What the peer answers: one piece after each thing the engine sends.
    std::deque<std::string> answers;
    std::string output;
    uint64_t now = 0;
    std::function<bool()> abort;
    // The peer's turn: called whenever the engine waits.
    std::function<void()> onWait;

    void Feed(std::string_view bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }
    int GetChar() override {
        if (input.empty()) return -1;
        const uint8_t b = input.front();
        input.pop_front();
        return b;
    }
    int PeekChar() override { return input.empty() ? -1 : input.front(); }
    std::size_t InputUsed() override { return input.size(); }
    int Put(const uint8_t* d, std::size_t n) override {
        if (n == 0) return 18904;
        output.append(reinterpret_cast<const char*>(d), n);
        if (!answers.empty()) {
            Feed(answers.front());
            answers.pop_front();
        }
        return 0;
    }
    int FlushOutput() override { return 0; }
    void DiscardOutput() override {}
    void DiscardInput() override { input.clear(); }
    bool Aborted() override { return abort && abort(); }
    void Yield(int waitMs) override {
        now += uint64_t(waitMs > 0 ? waitMs : 1);
        if (onWait) onWait();
    }
    uint64_t NowMillis() override { return now; }
    void SleepMillis(int ms) override { Yield(ms); }
};

// The driver owns the port it opens; a test keeps the script and hands the
// driver this stand-in for it.
class PortRef final : public TransferPort {
public:
    explicit PortRef(TransferPort& p) : p_(p) {}
    int GetChar() override { return p_.GetChar(); }
    int PeekChar() override { return p_.PeekChar(); }
    std::size_t InputUsed() override { return p_.InputUsed(); }
    int Put(const uint8_t* d, std::size_t n) override { return p_.Put(d, n); }
    int FlushOutput() override { return p_.FlushOutput(); }
    void DiscardOutput() override { p_.DiscardOutput(); }
    void DiscardInput() override { p_.DiscardInput(); }
    bool Aborted() override { return p_.Aborted(); }
    void Yield(int ms) override { p_.Yield(ms); }
    uint64_t NowMillis() override { return p_.NowMillis(); }
    void SleepMillis(int ms) override { p_.SleepMillis(ms); }

private:
    TransferPort& p_;
};

// A temporary folder for one test.
struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string t = (std::filesystem::temp_directory_path() / "qw-transfer-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
    void Write(const std::string& name, std::string_view data) const {
        std::ofstream(File(name), std::ios::binary) << data;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
};

}  // namespace qw::transfer::testing
