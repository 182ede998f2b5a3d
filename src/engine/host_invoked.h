#pragma once
// The functions the host invokes through its data stream: host commands,
// passthrough printing and print screen, key programming, file-transfer
// starts, the auxiliary port and the C332 file and block exchange.
//
// Tokens arrive through HostFunctions::HostToken in the middle of the
// receive step. Most of these functions go on reading host bytes, so a
// token is only noted there and the receive step stops; Receive() then runs
// it, reading the bytes that follow (given-back bytes first) and waiting
// for more through HostWaits, and resumes the receive step.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/host_functions.h"
#include "engine/host_ports.h"
#include "engine/interpreter.h"

namespace qw::engine {

// Settings fields the host-invoked functions read, filled by the program.
struct HostFunctionsConfig {
    bool dc1Commands = false;      // DC1 ... DC3 runs a command
    bool fsCommands = true;        // FS or RS ... GS runs a command
    bool dc2Print = true;          // DC2 starts passthrough print (to DC4)
    bool ctrlXPrint = true;        // WYSE60: ^X and a byte starts passthrough print
    bool receiveQuiet = false;     // host command text and received file data not shown
    bool kermitAutoReceive = false;
    bool zmodemAutoReceive = false;
};

// Waits for single bytes from the host.
inline constexpr uint64_t kHostCommandWaitMillis = 54 * 55;   // 54 ticks
inline constexpr uint64_t kKermitDetectMillis = 54 * 55;
inline constexpr uint64_t kC332ByteMillis = 5000;
// Host-supplied lengths: a C332 key block.
inline constexpr std::size_t kMaxKeyBlock = 4096;
// AUX two-way mode writes host data to the port in pieces of this size.
inline constexpr std::size_t kAuxPiece = 245;

// Auxiliary-port state.
enum class AuxState : uint8_t { kClosed = 0, kFailed = 1, kInput = 2, kOpen = 3 };

// Key codes of the keyboard (PC scan codes + 256) that host selectors map to.
uint16_t ScoFunctionKey(uint8_t selector);         // ESC Q: "0"-"_", else 0
uint16_t WyseKey(uint8_t selector);                // ESC z / ESC Z, 96-entry table
uint16_t Tv965Key(uint8_t selector, bool fixedForm);  // ESC | / ESC 0
uint16_t C332Key(int number);                      // 1-40, else 0

// Key text as the host sent it, as the key map keeps it: SCO "^x" lowers
// x by 32; Wyse CR is kept as "|".
std::string ScoKeyText(std::span<const uint8_t> text);
std::string WyseKeyText(std::span<const uint8_t> text);

// A line for the AUX debug window: bytes outside 32-126 as "[xx]", CR LF
// at the end.
std::string AuxDebugText(std::string_view line);

// The C332 "~" encoding of a received block.
struct TildeDecoder {
    int lastSequence = -1;      // the last block sequence digit
    struct Result {
        std::string data;
        std::string answer = "OK";   // "OK", "XXX" (out of sequence), "X" (illegal)
        std::vector<std::string> reports;
    };
    Result Decode(std::string_view block);
};

class HostInvoked final : public HostFunctions {
public:
    struct Ports {
        HostCommandPort* commands = nullptr;
        PassthroughPort* print = nullptr;
        HostKeyPort* keys = nullptr;
        TransferStarter* transfers = nullptr;
        AuxPort* aux = nullptr;
        HostFilePort* files = nullptr;
        HostMessages* messages = nullptr;
        FramedTextPort* framedText = nullptr;
    };
    HostInvoked(HostWaits waits, Ports ports) : waits_(std::move(waits)), ports_(ports) {}

    HostFunctionsConfig config;

    // The receive step with the host-invoked functions run as their tokens
    // arrive. Returns the bytes the interpreter took.
    std::size_t Receive(Interpreter& in, const std::function<bool()>& stop = {});

    // Runs the function noted by the last token, if any.
    void RunPending(Interpreter& in);
    bool Pending() const { return !pending_.empty(); }

    AuxState Aux() const { return aux_; }
    // Bytes from the auxiliary port go to the host: two-way or input mode.
    bool AuxTwoWayActive() const { return twoWay_ || aux_ == AuxState::kInput; }
    bool BlockMode() const { return blockMode_; }

    // HostFunctions
    void HostToken(Interpreter& in, Token token, const ScanMatch& m, std::span<const uint8_t> text) override;
    void Bell(Interpreter& in, int when) override {
        if (bell) bell(in, when);
    }
    // The bell, performed elsewhere (the program's screen).
    std::function<void(Interpreter&, int)> bell;
    // The screen's text to the print stream (the host's print-screen and
    // the menu's Print Screen).
    void PrintScreen(Interpreter& in);

private:
    struct PendingToken {
        Token token;
        ScanMatch match;
        std::string text;
    };
    std::optional<uint8_t> NextByte(Interpreter& in, uint64_t waitMillis);
    bool Waiting(Interpreter& in);
    void GiveBack(Interpreter& in, std::string_view bytes);
    bool Aborted() const { return waits_.aborted && waits_.aborted(); }
    uint64_t Now() const { return waits_.clock ? waits_.clock->MonotonicMillis() : 0; }
    void Pump() {
        if (waits_.pump) waits_.pump();
    }
    void Status(std::string_view t) {
        if (ports_.messages) ports_.messages->Status(t);
    }

    void Perform(Interpreter& in, const PendingToken& p);
    // The key programming and the auxiliary port's tokens, out of Perform.
    void KeyToken(Interpreter& in, const PendingToken& p);
    void AuxToken(Interpreter& in, Token token, const ScanMatch& m);
    void HostCommand(Interpreter& in, uint8_t introducer);
    void Passthrough(Interpreter& in, std::string_view stop, std::string_view firstData = {});
    void KermitStart(Interpreter& in);
    void CanDetect(Interpreter& in);
    void StartTransfer(Interpreter& in, HostTransfer kind);
    void ProgramKey(Interpreter& in, uint16_t code, std::string_view bytes);
    void C332KeyBlock(Interpreter& in);
    void C332KeyReply(Interpreter& in);
    void AuxTwoWay(Interpreter& in, std::string_view stop);
    void AuxDebug(std::string_view line);
    bool OpenAux();
    void FileLine(Interpreter& in, bool output, std::string_view name);
    void ReceiveToFile(Interpreter& in);
    void BlockEnd(Interpreter& in, const ScanMatch& m);
    std::string StopPattern(const Interpreter& in, Token off) const;

    HostWaits waits_;
    Ports ports_;
    std::vector<PendingToken> pending_;
    AuxState aux_ = AuxState::kClosed;
    bool twoWay_ = false;  // inside the two-way loop
    // C332 block exchange: the block collected since the last answer and its sum.
    bool blockMode_ = false;
};

}  // namespace qw::engine
