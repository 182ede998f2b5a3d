#pragma once
// Text over the terminal connection: the input file sent one line per
// transmit step (with per-line checksums, long records, a coded form for
// binary files and NCR framing), and the framed text a host sends between
// DC2 and DC4, checked and written to the output file.
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/host_invoked.h"
#include "engine/host_ports.h"

namespace qw::transfer {

inline constexpr uint8_t kDc2 = 18, kDc4 = 20, kEtb = 23;

// The coded form's state, shared by sending and receiving.
struct CodedState {
    uint8_t last = 0;
    int repeat = 0;
    char sequence = '0';
};

// Codes bytes while the line holds at most `limit` characters; returns how
// many were consumed. With `atEnd` and everything consumed, the data's end
// mark follows. The line's "~" and sequence digit are not added here.
std::size_t CodeBytes(CodedState& s, std::string_view bytes, std::size_t limit, bool atEnd, std::string& out);

// The checksum suffix of a CRC line: terminator (ETB, or a blank for the
// RMCOS and UNIX host systems) and two characters "@" to "O".
std::string CrcSuffix(std::string_view line, bool blankTerminator);

struct TransmitOptions {
    bool on = false;
    bool crc = false;
    bool longLines = false;
    bool single = false;
    std::string trailer;
    std::size_t lineLength = 80;
};

// What a trailer sends (before its CR). One character is a key code and two
// whose first is NUL the extended key 256 + the second: `keySequence` gives
// what that key sends to the host. Any other trailer is sent as its text.
std::string TrailerToSend(std::string_view trailer, const std::function<std::string(uint16_t)>& keySequence);

class TextTransmitter {
public:
    // The input file; false when it cannot be opened.
    bool Open(const std::string& path, bool binary);
    void Close();
    bool IsOpen() const { return !name_.empty(); }
    const std::string& Name() const { return name_; }

    TransmitOptions options;
    bool playNcr = false;
    // The host-system type of the settings (1 IMOS ... 7 UNIX).
    uint8_t hostSystem = 7;

    struct Next {
        std::string line;      // to send (with its CR when it has one)
        std::string trailer;   // at the end: the pending string (then CR)
        std::string error;     // a read error: "DISK ERROR ON: " and the name
        bool ended = false;    // the input is done and closed
    };
    // The next line when transmitting is on and a file is open.
    std::optional<Next> NextLine();
    // The first 80 characters of the last line sent.
    std::string lastLineSent;

private:
    Next& End(Next& n);
    Next& Failed(Next& n);
    std::ifstream in_;
    std::string name_;
    bool binary_ = false;
    bool endMarked_ = false;  // binary: the line with the data's end mark went
    std::string remainder_;
    bool remainderEnded_ = false;
    bool haveRemainder_ = false;
    CodedState coded_;
};

// Decodes a coded piece into bytes; `reply` becomes "XXX" on a sequence
// error, "X" on an illegal code; `notice` gets what the status line shows.
struct Decoded {
    std::string bytes;
    bool endOfData = false;
};
Decoded DecodePiece(CodedState& s, std::string_view piece, std::string& reply, std::string& notice);

// A captured long record: "NNc" then the data. The data is cut to the NN
// characters (at most 77) and gets CR LF when c is "Y" (the record ended).
// A blank in the length counts as 0, as the sender writes lengths below 10;
// a line without a readable length is kept as it came.
std::string LongRecord(std::string_view line);

// The frame the host sends after DC2, up to DC4.
class FrameReceiver {
public:
    bool quiet = false;
    bool coded = false;
    bool crc = false;          // RECEIVE CRC
    bool longRecords = false;  // CAPTURE LONG
    CodedState codedState;
    // RECEIVE CODED ON and CAPTURE CODED start a fresh coded stream.
    void StartCoded() {
        coded = true;
        codedState = {};
    }

    void Begin();
    // One byte of the frame; false once it ended (DC4). ETB takes the two
    // bytes that follow it as the frame's checksum.
    bool Feed(uint8_t b);
    bool Active() const { return active_; }
    // A block's checksum has come: its answer is due.
    bool BlockEnded() const { return checkReceived_; }
    bool HasLines() const { return !lines_.empty() || !line_.empty() || checkReceived_; }
    // The reply the host gets (with CR) once the lines are written by
    // `write`, which says whether the write succeeded: "OK", "RRR" for a bad
    // checksum (nothing is written), "XXX" when the file could not be
    // written or the transfer was aborted. Empty when no reply is due.
    std::string Deliver(const std::function<bool(std::string_view)>& write, bool aborted, std::string* lastLineSent,
                        std::string* notice);

private:
    bool active_ = false;
    int etbWanted_ = 0;
    uint8_t etbFirst_ = 0;
    uint8_t sum_ = 0;
    bool checkReceived_ = false;
    std::string line_;
    std::deque<std::string> lines_;
};

// The host's framed text into the output file of the host's file words,
// as the terminal engine hands it over.
class FramedTextReceiver final : public engine::FramedTextPort {
public:
    // `tildeCoded` tells whether blocks come in the C332 terminal's "~"
    // coding (its own setting, apart from RECEIVE CODED).
    FramedTextReceiver(FrameReceiver& receiver, engine::HostFilePort& files, engine::HostMessages& messages,
                       std::function<bool()> tildeCoded = {})
        : r_(receiver), files_(files), messages_(messages), tildeCoded_(std::move(tildeCoded)) {}
    void Begin() override;
    bool Feed(uint8_t b) override { return r_.Feed(b); }
    std::string Take(bool end, bool aborted) override;

private:
    FrameReceiver& r_;
    engine::HostFilePort& files_;
    engine::HostMessages& messages_;
    std::function<bool()> tildeCoded_;
    engine::TildeDecoder tilde_;
};

}  // namespace qw::transfer
