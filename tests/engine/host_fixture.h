#pragma once
// The host-invoked functions over recording collaborators, a manual clock and
// an input the test can add bytes to while a function waits.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/host_invoked.h"
#include "engine/screen_text.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_services.h"

namespace qw::engine::testing {

class QueueInput final : public HostInput {
public:
    std::span<const uint8_t> Peek() override {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()) + pos,
                                        std::min(chunk, data.size() - pos));
    }
    void Consume(std::size_t n) override { pos += std::min(n, data.size() - pos); }
    bool Done() const { return pos >= data.size(); }
    std::string data;
    std::size_t pos = 0;
    std::size_t chunk = SIZE_MAX;
};

class QueueReplies final : public ReplySink {
public:
    bool SendReply(std::string_view bytes) override {
        all.append(bytes);
        return true;
    }
    std::string all;
};

// A command reader as the command language has it: a deadline from Begin,
// DC3, GS or US runs the text.
class FakeCommands final : public HostCommandPort {
public:
    explicit FakeCommands(platform::ManualClock& c) : clock(c) {}
    bool Begin() override {
        if (suppressed) return false;
        active = true;
        text.clear();
        deadline = clock.now + kHostCommandWaitMillis;
        return true;
    }
    bool Feed(uint8_t b) override {
        if (b == 0x13 || b == 0x1D || b == 0x1F) {
            active = false;
            ran.push_back(text);
            if (onRun) onRun();
            return false;
        }
        text += char(b);
        return true;
    }
    bool Poll() override {
        if (active && clock.now > deadline) {
            active = false;
            ++gaveUp;
        }
        return active;
    }
    void Interrupt() override { active = false; }
    platform::ManualClock& clock;
    bool suppressed = false, active = false;
    uint64_t deadline = 0;
    std::string text;
    std::vector<std::string> ran;
    int gaveUp = 0;
    std::function<void()> onRun;
};

// A printer that ends at the first complete stop pattern in what it is fed.
class FakePrint final : public PassthroughPort {
public:
    void Start(std::string_view s) override {
        stops.emplace_back(s);
        fed.clear();
        printed.emplace_back();
    }
    Fed Feed(std::span<const uint8_t> bytes, bool) override {
        const std::size_t before = fed.size();
        fed.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const std::size_t at = fed.find(stops.back());
        if (at == std::string::npos) return {bytes.size(), false};
        printed.back() = fed.substr(0, at);
        return {at + stops.back().size() - before, true};
    }
    void Abort() override {
        printed.back() = fed;
        ++aborts;
    }
    void PrintScreen(const std::vector<std::u16string>& rows) override { screens.push_back(rows); }
    std::vector<std::string> stops, printed;
    std::string fed;
    std::vector<std::vector<std::u16string>> screens;
    int aborts = 0;
};

class FakeKeys final : public HostKeyPort {
public:
    bool Define(uint16_t code, std::span<const uint8_t> bytes) override {
        if (bytes.empty()) defs.erase(code);
        else defs[code] = std::string(bytes.begin(), bytes.end());
        return true;
    }
    std::vector<std::pair<uint16_t, std::string>> HostDefinitions() const override {
        return {defs.begin(), defs.end()};
    }
    void ReloadTypeKeys() override {
        defs.clear();
        ++reloads;
    }
    void LoadKeysFile(const std::string& name) override { files.push_back(name); }
    std::map<uint16_t, std::string> defs;
    int reloads = 0;
    std::vector<std::string> files;
};

class FakeTransfers final : public TransferStarter {
public:
    bool Start(HostTransfer kind) override {
        started.push_back(kind);
        return available;
    }
    std::vector<HostTransfer> started;
    bool available = true;
};

class FakeAux final : public AuxPort {
public:
    bool Open() override {
        ++opens;
        return openable;
    }
    void Close() override { ++closes; }
    std::string Read() override {
        std::string out;
        out.swap(incoming);
        return out;
    }
    bool Write(std::string_view bytes) override {
        written.append(bytes);
        pieces.push_back(bytes.size());
        return true;
    }
    void SetInputMode(bool on) override { inputMode = on; }
    void Configure(const std::string& n, long s) override {
        name = n;
        speed = s;
    }
    bool openable = true, inputMode = false;
    int opens = 0, closes = 0;
    std::string incoming, written, name;
    std::vector<std::size_t> pieces;
    long speed = -1;
};

class FakeFiles final : public HostFilePort {
public:
    bool OpenOutput(const std::string& n) override {
        output = n;
        outputOpen = true;
        return true;
    }
    bool OpenInput(const std::string& n) override {
        input = n;
        return true;
    }
    bool OutputOpen() const override { return outputOpen; }
    bool WriteOutput(std::string_view bytes, std::string* error) override {
        if (failWrites) {
            *error = "DISK FULL";
            return false;
        }
        contents.append(bytes);
        return true;
    }
    void CloseOutput() override { outputOpen = false; }
    void ShowTransferStatus() override { ++statusShown; }
    std::string output, input, contents;
    bool outputOpen = false, failWrites = false;
    int statusShown = 0;
};

class FakeMessages final : public HostMessages {
public:
    void Status(std::string_view t) override { status.emplace_back(t); }
    void Message(std::string_view t) override { messages.emplace_back(t); }
    void AuxDebug(std::string_view l) override { aux += l; }
    std::vector<std::string> status, messages;
    std::string aux;
};

struct HostFixture {
    platform::HeadlessDisplay display;
    Screen s;
    Interpreter in;
    QueueReplies replies;
    platform::ManualClock clock{1000};
    QueueInput input;
    FakeCommands commands{clock};
    FakePrint print;
    FakeKeys keys;
    FakeTransfers transfers;
    FakeAux aux;
    FakeFiles files;
    FakeMessages messages;
    // Runs at every wait; the test may add input here.
    std::function<void()> onPump;
    int pumps = 0;
    // The receiver of the host's framed text, when the test has one.
    FramedTextPort* framedText = nullptr;
    HostInvoked host{HostWaits{&clock,
                               [this] {
                                   clock.now += 10;
                                   ++pumps;
                                   if (onPump) onPump();
                               },
                               [this] { return pumps > 100000; },
                               {}},
                     HostInvoked::Ports{&commands, &print, &keys, &transfers, &aux, &files, &messages, framedText}};

    explicit HostFixture(std::string_view type = "VT220", FramedTextPort* frames = nullptr)
        : framedText(frames) {
        s.sink = &display;
        s.config.jumpScroll = 0;
        InitScreenMemory(s, 0, 24);
        InitInterpreter(in, s, &input, &replies, &host);
        SelectTerminalType(in, type, true);
    }
    // Adds bytes and runs the receive step until everything was taken.
    void Feed(std::string_view bytes) {
        input.data.append(bytes);
        for (int guard = 0; guard < 1000 && (!input.Done() || !in.giveBack.empty() || host.Pending()); ++guard)
            host.Receive(in);
    }
    std::string Row(int row) const { return ScreenRowText(s, row); }
};

inline std::string Esc(std::string_view rest) { return "\x1b" + std::string(rest); }

}  // namespace qw::engine::testing
