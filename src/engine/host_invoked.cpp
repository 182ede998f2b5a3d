#include "engine/host_invoked.h"

#include <algorithm>

#include "engine/screen_buffer.h"
#include "text/hex.h"
#include "text/supplementary.h"

namespace qw::engine {

namespace {

constexpr uint8_t SOH = 1, DC1 = 0x11, DC3 = 0x13, DC4 = 0x14, CAN = 0x18, GS = 0x1D, US = 0x1F;
constexpr uint8_t ACK = 6, NAK = 21;
constexpr uint8_t ETB = 0x17;
// How long one wait for a byte lasts between polls of a reader that keeps
// its own deadline.
constexpr uint64_t kPollMillis = 55;

bool IsMine(Token t) {
    switch (t) {
    case Token::HOST_COMMAND: case Token::PRINT_DC2: case Token::AUTO_PRINT_ON:
    case Token::PRINT_CONTROLLER_ON: case Token::PASSTHROUGH_PRINT: case Token::PRINT_SCREEN:
    case Token::KERMIT_START: case Token::ZMODEM_START: case Token::CAN_DETECT:
    case Token::KEY_PROGRAM_SCO: case Token::KEY_PROGRAM: case Token::KEY_PROGRAM_FIXED:
    case Token::KEY_LABELS_REPLY: case Token::KEY_DEFS_REPLY: case Token::RELOAD_KEYS:
    case Token::LOAD_KEYS_C332E: case Token::AUX_TWO_WAY: case Token::AUX_LEAVE_INPUT:
    case Token::AUX_INPUT: case Token::AUX_CLOSE: case Token::FILE_LINE_OUTPUT:
    case Token::FILE_LINE_INPUT: case Token::BLOCK_END: case Token::TRANSFER_STATUS:
        return true;
    default:
        return false;
    }
}

bool IsType(const Interpreter& in, std::string_view name) {
    return in.descriptor && in.descriptor->name == name;
}

std::string_view AsText(std::span<const uint8_t> s) {
    return std::string_view(reinterpret_cast<const char*>(s.data()), s.size());
}

// Holds back the bytes that may begin a stop pattern. On a mismatch only the
// first held byte is data: the rest may still begin the pattern (ESC ESC [ 4 i
// ends on its second ESC).
class StopMatcher {
public:
    explicit StopMatcher(std::string_view stop) : stop_(stop) {}
    // Adds a byte; returns the bytes that are now data and sets `stopped`.
    std::string Add(char b, bool& stopped) {
        held_ += b;
        std::string data;
        while (!held_.empty() && stop_.compare(0, held_.size(), held_) != 0) {
            data += held_[0];
            held_.erase(0, 1);
        }
        stopped = !stop_.empty() && held_ == stop_;
        if (stopped) held_.clear();
        return data;
    }

private:
    std::string stop_;
    std::string held_;
};

}  // namespace

// ---- reading the host's bytes ---------------------------------------------

bool HostInvoked::Waiting(Interpreter& in) {
    if (!in.giveBack.empty()) return true;
    return in.input && !in.input->Peek().empty();
}

std::optional<uint8_t> HostInvoked::NextByte(Interpreter& in, uint64_t waitMillis) {
    const uint64_t deadline = Now() + waitMillis;
    for (;;) {
        if (!in.giveBack.empty()) {
            const uint8_t b = uint8_t(in.giveBack[0]);
            in.giveBack.erase(0, 1);
            return b;
        }
        if (in.input) {
            auto data = in.input->Peek();
            if (!data.empty()) {
                const uint8_t b = data[0];
                in.input->Consume(1);
                return b;
            }
        }
        // Without a clock nothing can pass the time: one look only.
        if (!waits_.clock || Aborted() || Now() >= deadline) return std::nullopt;
        Pump();
    }
}

void HostInvoked::GiveBack(Interpreter& in, std::string_view bytes) {
    in.giveBack.insert(0, bytes);
}

// ---- the receive step and the tokens ---------------------------------------

std::size_t HostInvoked::Receive(Interpreter& in, const std::function<bool()>& stop) {
    std::size_t total = 0;
    for (;;) {
        total += ReceiveStep(in, stop);
        if (pending_.empty()) break;
        RunPending(in);
        if (stop && stop()) break;
    }
    return total;
}

void HostInvoked::HostToken(Interpreter& in, Token token, const ScanMatch& m, std::span<const uint8_t> text) {
    if (!IsMine(token)) return;
    pending_.push_back(PendingToken{token, m, std::string(AsText(text))});
    // The receive step stops here, so what follows is read from the input
    // in order by the function itself.
    in.stopRequested = true;
}

void HostInvoked::RunPending(Interpreter& in) {
    std::vector<PendingToken> work;
    work.swap(pending_);
    for (const PendingToken& p : work) {
        if (waits_.starting) waits_.starting();
        Perform(in, p);
    }
}

std::string HostInvoked::StopPattern(const Interpreter& in, Token off) const {
    if (!in.descriptor) return {};
    for (const SequenceEntry& e : in.descriptor->sequences)
        if (e.token == uint16_t(off)) return std::string(reinterpret_cast<const char*>(e.pattern), e.length);
    return {};
}

void HostInvoked::Perform(Interpreter& in, const PendingToken& p) {
    const ScanMatch& m = p.match;
    const auto text = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(p.text.data()), p.text.size());
    switch (p.token) {
    case Token::HOST_COMMAND: HostCommand(in, uint8_t(m.params[0])); break;
    case Token::AUTO_PRINT_ON: Passthrough(in, StopPattern(in, Token::AUTO_PRINT_OFF)); break;
    case Token::PRINT_CONTROLLER_ON: Passthrough(in, StopPattern(in, Token::PRINT_CONTROLLER_OFF)); break;
    case Token::PASSTHROUGH_PRINT: Passthrough(in, StopPattern(in, Token::PASSTHROUGH_PRINT_OFF)); break;
    case Token::PRINT_DC2:
        // With an output file open the data goes to the file instead.
        if (ports_.files && ports_.files->OutputOpen() && ports_.framedText) ReceiveToFile(in);
        else if (config.dc2Print) Passthrough(in, std::string(1, char(DC4)));
        break;
    case Token::PRINT_SCREEN: PrintScreen(in); break;
    case Token::KERMIT_START: KermitStart(in); break;
    case Token::ZMODEM_START:
        if (config.zmodemAutoReceive) StartTransfer(in, HostTransfer::kZmodemReceive);
        else GiveBack(in, "B00");  // not ours to take: shown as it came
        break;
    case Token::CAN_DETECT: CanDetect(in); break;
    case Token::KEY_PROGRAM_SCO: case Token::KEY_PROGRAM: case Token::KEY_PROGRAM_FIXED:
    case Token::KEY_LABELS_REPLY: case Token::KEY_DEFS_REPLY: case Token::RELOAD_KEYS:
    case Token::LOAD_KEYS_C332E:
        KeyToken(in, p);
        break;
    case Token::AUX_TWO_WAY: case Token::AUX_INPUT: case Token::AUX_LEAVE_INPUT: case Token::AUX_CLOSE:
        AuxToken(in, p.token, m);
        break;
    case Token::FILE_LINE_OUTPUT: FileLine(in, true, p.text); break;
    case Token::FILE_LINE_INPUT: FileLine(in, false, p.text); break;
    case Token::BLOCK_END: BlockEnd(in, m); break;
    case Token::TRANSFER_STATUS:
        if (ports_.files) ports_.files->ShowTransferStatus();
        break;
    default: break;
    }
}

void HostInvoked::KeyToken(Interpreter& in, const PendingToken& p) {
    const ScanMatch& m = p.match;
    const auto text = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(p.text.data()), p.text.size());
    switch (p.token) {
    case Token::KEY_PROGRAM_SCO: {
        const std::string bytes = ScoKeyText(text);
        ProgramKey(in, ScoFunctionKey(uint8_t(m.params[0])), bytes);
        break;
    }
    case Token::KEY_PROGRAM: {
        // A text row carries the selector as the text's first byte; the
        // ESC z continuation passes it as the parameter.
        uint8_t selector = uint8_t(m.params[0]);
        std::span<const uint8_t> body = text;
        if (m.row >= 0) {
            if (text.empty()) break;
            selector = text[0];
            body = text.subspan(1);
        }
        const uint16_t code = IsType(in, "TV965") ? Tv965Key(selector, false) : WyseKey(selector);
        ProgramKey(in, code, WyseKeyText(body));
        break;
    }
    case Token::KEY_PROGRAM_FIXED: {
        // TV965 ESC 0 k and five bytes of text; trailing NULs pad it.
        std::string bytes;
        for (int i = 1; i < 6; ++i) bytes += char(m.params[i]);
        while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
        ProgramKey(in, Tv965Key(uint8_t(m.params[0]), true), bytes);
        break;
    }
    case Token::KEY_LABELS_REPLY: C332KeyBlock(in); break;
    case Token::KEY_DEFS_REPLY: C332KeyReply(in); break;
    case Token::RELOAD_KEYS:
        if (ports_.keys) ports_.keys->ReloadTypeKeys();
        break;
    case Token::LOAD_KEYS_C332E:
        if (ports_.keys) ports_.keys->LoadKeysFile("C332E.KYS");
        break;
    default: break;
    }
}

void HostInvoked::AuxToken(Interpreter& in, Token token, const ScanMatch& m) {
    switch (token) {
    case Token::AUX_TWO_WAY:
        AuxTwoWay(in, StopPattern(in, Token::AUX_LEAVE_INPUT));
        break;
    case Token::AUX_INPUT:
        if (!OpenAux()) break;
        ports_.aux->SetInputMode(true);
        aux_ = AuxState::kInput;
        AuxDebug("Into AUX input mode");
        break;
    case Token::AUX_LEAVE_INPUT:
        if (aux_ == AuxState::kInput) {
            ports_.aux->SetInputMode(false);
            aux_ = AuxState::kOpen;
        }
        AuxDebug("Out of AUX mode");
        break;
    case Token::AUX_CLOSE: {
        if (!ports_.aux) break;
        ports_.aux->SetInputMode(false);
        ports_.aux->Close();
        aux_ = AuxState::kClosed;
        AuxDebug("AUX closed");
        // ESC [ 4 ; p ; b {: the first parameter is the 4 itself.
        const int port = std::clamp(m.params[1], 0, 9);
        const std::string name = "COM" + std::to_string(port);
        const long speed = m.params[2] != 1 && m.params[2] > 0 ? long(m.params[2]) : 0;
        ports_.aux->Configure(name, speed);
        AuxDebug("AUX set to port " + name);
        break;
    }
    default: break;
    }
}

// ---- host commands -------------------------------------------------------

void HostInvoked::HostCommand(Interpreter& in, uint8_t introducer) {
    if (introducer == DC1) {
        // After the host's DC3 (a UNIX host's XOFF) the next DC1 is its XON.
        if (in.xoffMark) {
            in.xoffMark = false;
            return;
        }
        if (!config.dc1Commands) return;
    } else if (!config.fsCommands) {
        return;
    }
    if (!ports_.commands || !ports_.commands->Begin()) return;
    for (;;) {
        if (Aborted()) {
            ports_.commands->Interrupt();
            return;
        }
        std::optional<uint8_t> b = NextByte(in, kPollMillis);
        if (!b) {
            if (!ports_.commands->Poll() || !waits_.clock) return;
            continue;
        }
        if (*b == 255) continue;  // stands for "nothing read"
        // Command text is read as the interpreter reads text: without bit 7
        // on a 7-bit line.
        if (in.config.sevenBit || (in.descriptor && !in.descriptor->eightBitData)) *b &= 0x7F;
        if (*b == DC3 || *b == GS || *b == US) {
            // The command runs with the screen's cursor, attribute and cursor
            // visibility as they were.
            const MessageState saved = SaveMessageState(*in.screen);
            ports_.commands->Feed(*b);
            RestoreMessageState(*in.screen, saved);
            return;
        }
        if (!config.receiveQuiet) WriteGraphic(in, *b, 1);
        if (!ports_.commands->Feed(*b)) return;
    }
}

// ---- printing --------------------------------------------------------------

void HostInvoked::Passthrough(Interpreter& in, std::string_view stop, std::string_view firstData) {
    if (!ports_.print) return;
    ports_.print->Start(stop);
    if (!firstData.empty()) {
        auto r = ports_.print->Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(firstData.data()),
                                                            firstData.size()),
                                    true);
        if (r.finished) {
            GiveBack(in, firstData.substr(r.consumed));
            return;
        }
    }
    for (;;) {
        if (Aborted()) {
            ports_.print->Abort();
            return;
        }
        std::span<const uint8_t> data;
        const bool fromGiveBack = !in.giveBack.empty();
        if (fromGiveBack) {
            data = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(in.giveBack.data()), in.giveBack.size());
        } else if (in.input) {
            data = in.input->Peek();
        }
        if (data.empty()) {
            if (!waits_.clock) {
                // Nothing can wait: end the print with what it has.
                ports_.print->Abort();
                return;
            }
            Pump();
            continue;
        }
        // Given-back bytes may have the input behind them; a piece of the
        // input is all that is known to wait.
        const bool more = fromGiveBack && in.input && !in.input->Peek().empty();
        const PassthroughPort::Fed r = ports_.print->Feed(data, more);
        const std::size_t used = std::min(r.consumed, data.size());
        if (fromGiveBack) in.giveBack.erase(0, used);
        else in.input->Consume(used);
        if (r.finished) return;
        if (used == 0) {
            // A print that takes nothing would hold the screen for ever.
            ports_.print->Abort();
            return;
        }
    }
}

void HostInvoked::PrintScreen(Interpreter& in) {
    if (!ports_.print) return;
    const Screen& s = *in.screen;
    std::vector<std::u16string> rows;
    for (int r = 1; r <= s.buf.rows; ++r) {
        std::u16string row;
        for (int c = 1; c <= s.buf.lineLength; ++c)
            if (const Cell cell = CellAt(s, r, c); !IsWideTail(cell)) text::AppendUnit(row, char16_t(cell.ch));
        while (!row.empty() && (row.back() == u' ' || row.back() == 0)) row.pop_back();
        rows.push_back(std::move(row));
    }
    ports_.print->PrintScreen(rows);
}

// ---- file-transfer starts -----------------------------------------------

void HostInvoked::StartTransfer(Interpreter& in, HostTransfer kind) {
    if (!ports_.transfers) return;
    const MessageState saved = SaveMessageState(*in.screen);
    const bool started = ports_.transfers->Start(kind);
    RestoreMessageState(*in.screen, saved);
    if (started) return;
    if (kind == HostTransfer::kZmodemReceive) {
        // Tell the sender no receive will come, so it does not wait for one:
        // the standard ZMODEM abort (eight CAN, eight backspaces).
        if (in.replies) in.replies->SendReply(std::string(8, char(CAN)) + std::string(8, '\b'));
        Status("ZMODEM RECEIVE NOT AVAILABLE");
    } else {
        Status("KERMIT RECEIVE NOT AVAILABLE");
    }
}

void HostInvoked::KermitStart(Interpreter& in) {
    if (!config.kermitAutoReceive) return;
    // SOH, length, sequence, type: a send-initiation packet has type "S".
    std::string packet;
    const uint64_t deadline = Now() + kKermitDetectMillis;
    while (packet.size() < 3) {
        const uint64_t now = Now();
        std::optional<uint8_t> b = NextByte(in, deadline > now ? deadline - now : 0);
        if (!b) break;
        packet += char(*b);
    }
    if (packet.size() == 3 && packet[2] == 'S') {
        // The receive answers the sender, which sends its initiation again.
        StartTransfer(in, HostTransfer::kKermitReceive);
        return;
    }
    GiveBack(in, packet);
}

void HostInvoked::CanDetect(Interpreter& in) {
    // WYSE60: ^X and a byte starts passthrough print with that byte as data.
    if (IsType(in, "WYSE60")) {
        if (!config.ctrlXPrint) return;
        std::optional<uint8_t> first = NextByte(in, kKermitDetectMillis);
        if (!first) return;
        const std::string data(1, char(*first));
        Passthrough(in, StopPattern(in, Token::AUTO_PRINT_OFF), data);
        return;
    }
    // A one-byte CAN: the ZMODEM opening ZDLE "B00" is collected here.
    if (!config.zmodemAutoReceive) return;
    static constexpr std::string_view kRest = "B00";
    std::string got;
    while (got.size() < kRest.size()) {
        std::optional<uint8_t> b = NextByte(in, kKermitDetectMillis);
        if (!b) break;
        got += char(*b);
        if (got.back() != kRest[got.size() - 1]) break;
    }
    if (got == kRest) StartTransfer(in, HostTransfer::kZmodemReceive);
    else GiveBack(in, got);
}

// ---- key programming -----------------------------------------------------

void HostInvoked::ProgramKey(Interpreter&, uint16_t code, std::string_view bytes) {
    if (!ports_.keys || code == 0) return;
    ports_.keys->Define(code, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

namespace {

using text::AppendHexByte;
using text::HexDigitValue;

}  // namespace

void HostInvoked::C332KeyBlock(Interpreter& in) {
    // Hexadecimal pairs: records of key number, length and text, key number
    // 0, then the 16-bit sum of every byte before it.
    std::vector<uint8_t> bytes;
    auto pair = [&]() -> std::optional<uint8_t> {
        std::optional<uint8_t> hi = NextByte(in, kC332ByteMillis);
        if (!hi) return std::nullopt;
        std::optional<uint8_t> lo = NextByte(in, kC332ByteMillis);
        if (!lo) return std::nullopt;
        const int h = HexDigitValue(*hi), l = HexDigitValue(*lo);
        if (h < 0 || l < 0) return std::nullopt;
        return uint8_t(h * 16 + l);
    };
    std::vector<std::pair<int, std::string>> records;
    bool good = false;
    uint16_t sum = 0;
    while (bytes.size() < kMaxKeyBlock) {
        std::optional<uint8_t> key = pair();
        if (!key) break;
        sum = uint16_t(sum + *key);
        if (*key == 0) {
            std::optional<uint8_t> hi = pair(), lo = hi ? pair() : std::nullopt;
            good = lo && uint16_t(*hi << 8 | *lo) == sum;
            break;
        }
        std::optional<uint8_t> len = pair();
        if (!len) break;
        sum = uint16_t(sum + *len);
        std::string text;
        bool whole = true;
        for (int i = 0; i < *len; ++i) {
            std::optional<uint8_t> c = pair();
            if (!c) {
                whole = false;
                break;
            }
            sum = uint16_t(sum + *c);
            text += char(*c);
        }
        if (!whole) break;
        bytes.insert(bytes.end(), text.begin(), text.end());
        records.emplace_back(*key, std::move(text));
    }
    if (!good) {
        Reply(in, std::string{char(NAK), '2'});
        return;
    }
    for (const auto& [key, text] : records) ProgramKey(in, C332Key(key), text);
    Reply(in, std::string(1, char(ACK)));
}

void HostInvoked::C332KeyReply(Interpreter& in) {
    std::string out;
    uint16_t sum = 0;
    auto add = [&](uint8_t b) {
        AppendHexByte(out, b);
        sum = uint16_t(sum + b);
    };
    if (ports_.keys) {
        const auto defs = ports_.keys->HostDefinitions();
        for (int n = 1; n <= 40; ++n) {
            const uint16_t code = C332Key(n);
            auto it = std::find_if(defs.begin(), defs.end(), [&](const auto& d) { return d.first == code; });
            if (it == defs.end()) continue;
            const std::string& text = it->second;
            const std::size_t len = std::min<std::size_t>(text.size(), 255);
            add(uint8_t(n));
            add(uint8_t(len));
            for (std::size_t i = 0; i < len; ++i) add(uint8_t(text[i]));
        }
    }
    add(0);
    const uint16_t total = sum;
    AppendHexByte(out, uint8_t(total >> 8));
    AppendHexByte(out, uint8_t(total & 0xFF));
    Reply(in, out);
}

// ---- the auxiliary port ----------------------------------------------------

std::string AuxDebugText(std::string_view line) {
    std::string out;
    const bool ended = line.size() >= 2 && line.substr(line.size() - 2) == "\r\n";
    if (ended) line.remove_suffix(2);
    for (unsigned char c : line) {
        if (c < 32 || c > 126) {
            out += '[';
            AppendHexByte(out, c);
            out += ']';
        } else {
            out += char(c);
        }
    }
    return out + "\r\n";
}

void HostInvoked::AuxDebug(std::string_view line) {
    if (ports_.messages) ports_.messages->AuxDebug(AuxDebugText(line));
}

bool HostInvoked::OpenAux() {
    if (!ports_.aux) return false;
    if (aux_ == AuxState::kOpen || aux_ == AuxState::kInput) return true;
    if (!ports_.aux->Open()) {
        aux_ = AuxState::kFailed;
        Status("AUX device is invalid");
        return false;
    }
    aux_ = AuxState::kOpen;
    return true;
}

void HostInvoked::AuxTwoWay(Interpreter& in, std::string_view stop) {
    if (!OpenAux()) return;
    AuxDebug("Into 2-way AUX mode");
    twoWay_ = true;
    StopMatcher matcher(stop.empty() ? std::string_view("\x1b[2{") : stop);
    std::string toPort;
    auto flush = [&] {
        if (toPort.empty()) return;
        AuxDebug(">>> " + toPort);
        ports_.aux->Write(toPort);
        toPort.clear();
    };
    for (;;) {
        if (Aborted()) break;
        const std::string fromPort = ports_.aux->Read();
        if (!fromPort.empty()) {
            AuxDebug("<<< " + fromPort);
            if (in.replies) in.replies->SendReply(fromPort);
        }
        bool stopped = false;
        bool any = false;
        while (!stopped && Waiting(in)) {
            std::optional<uint8_t> b = NextByte(in, 0);
            if (!b) break;
            any = true;
            toPort += matcher.Add(char(*b), stopped);
            if (toPort.size() >= kAuxPiece) flush();
        }
        flush();
        if (stopped) break;
        if (!any && fromPort.empty()) {
            if (!waits_.clock) break;
            Pump();
        }
    }
    twoWay_ = false;
    AuxDebug("Out of AUX mode");
}

// ---- the C332 file and block exchange ---------------------------------

void HostInvoked::FileLine(Interpreter& in, bool output, std::string_view name) {
    std::optional<uint8_t> check = NextByte(in, kC332ByteMillis);
    uint8_t sum = 0;
    for (unsigned char c : name) sum = uint8_t(sum + c);
    bool ok = false;
    if (check && *check == sum && ports_.files) {
        const std::string n(name);
        ok = output ? ports_.files->OpenOutput(n) : ports_.files->OpenInput(n);
    }
    Reply(in, std::string(1, char(ok ? ACK : NAK)));
}

void HostInvoked::ReceiveToFile(Interpreter& in) {
    FramedTextPort& frame = *ports_.framedText;
    frame.Begin();
    int checkBytes = 0;  // the two after ETB are the block's checksum
    for (;;) {
        const bool aborted = Aborted();
        std::optional<uint8_t> b = aborted ? std::nullopt : NextByte(in, kPollMillis);
        if (!b && !aborted && waits_.clock) continue;
        const bool more = b && frame.Feed(*b);
        if (more && *b == ETB && checkBytes == 0) {
            checkBytes = 2;
            blockMode_ = true;
        } else if (more && checkBytes > 0) {
            --checkBytes;
        } else if (more && !config.receiveQuiet) {
            WriteGraphic(in, *b, 1);
        }
        const std::string answer = frame.Take(!more, aborted);
        if (!answer.empty()) Reply(in, answer);
        // A file that could not be written is closed: the rest shows.
        if (!more || !ports_.files->OutputOpen()) return;
    }
}

// A block's checksum outside a DC2 frame: no data came with it, so only
// the sum of its two bytes decides the answer.
void HostInvoked::BlockEnd(Interpreter& in, const ScanMatch& m) {
    const uint8_t sum = uint8_t(m.params[0] * 16 + (m.params[1] & 15));
    blockMode_ = true;
    Reply(in, sum != 0 ? "RRR\r" : "OK\r");
}

TildeDecoder::Result TildeDecoder::Decode(std::string_view block) {
    Result r;
    // The decoded block is bounded whatever the repeat counts say.
    constexpr std::size_t kMaxDecoded = 1 << 20;
    auto repeat = [&](int times) {
        if (r.data.empty()) return;
        const char last = r.data.back();
        const std::size_t n = std::min<std::size_t>(std::size_t(times), kMaxDecoded - std::min(kMaxDecoded, r.data.size()));
        r.data.append(n, last);
    };
    for (std::size_t i = 0; i < block.size(); ++i) {
        const uint8_t c = uint8_t(block[i]);
        if (c != '~') {
            if (r.data.size() < kMaxDecoded) r.data += char(c);
            continue;
        }
        if (++i >= block.size()) {
            r.reports.push_back("Illegal encoding");
            r.answer = "X";
            break;
        }
        const uint8_t e = uint8_t(block[i]);
        if (e >= '@' && e <= 'O') {
            if (++i >= block.size()) {
                r.reports.push_back("Illegal encoding");
                r.answer = "X";
                break;
            }
            if (r.data.size() < kMaxDecoded) r.data += char(((e - '@') << 4) | (uint8_t(block[i]) & 15));
        } else if (e >= 'P' && e <= '_') {
            repeat(e - 'P');
        } else if (e >= '`' && e <= 'o') {
            repeat((e - '`') * 16);
        } else if (e >= '0' && e <= '9') {
            const int digit = e - '0';
            if (lastSequence >= 0 && digit != (lastSequence + 1) % 10) {
                r.reports.push_back("Out of sequence: " + std::to_string(digit));
                r.answer = "XXX";
            }
            lastSequence = digit;
        } else if (e == '~') {
            r.reports.push_back("EOR received");
        } else {
            r.reports.push_back("Illegal encoding");
            r.answer = "X";
        }
    }
    return r;
}

// ---- stand-ins ------------------------------------------------------------

bool UnavailableTransfers::Start(HostTransfer kind) {
    if (note_)
        note_(kind == HostTransfer::kZmodemReceive ? "Host started a ZMODEM send: ZMODEM receive not available"
                                                   : "Host started a Kermit send: Kermit receive not available");
    return false;
}

}  // namespace qw::engine
