#include "transfer/text_transfer.h"

#include "settings/settings_record.h"

namespace qw::transfer {
namespace {

constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kLongPiece = 77;

bool Printable(uint8_t b) { return b >= 32 && b <= 125; }

void FlushRepeat(CodedState& s, std::string& out) {
    if (s.repeat == 1 && Printable(s.last)) {
        out += char(s.last);
    } else {
        if (s.repeat > 15) out += {'~', char(96 + s.repeat / 16)};
        if (s.repeat % 16) out += {'~', char(80 + s.repeat % 16)};
    }
    s.repeat = 0;
}

char NextDigit(char d) { return d >= '9' ? '0' : char(d + 1); }

}  // namespace

std::size_t CodeBytes(CodedState& s, std::string_view bytes, std::size_t limit, bool atEnd, std::string& out) {
    std::size_t i = 0;
    for (; i < bytes.size() && out.size() <= limit; ++i) {
        const uint8_t b = uint8_t(bytes[i]);
        if (b == s.last && s.repeat < 255) {
            ++s.repeat;
            continue;
        }
        FlushRepeat(s, out);
        s.last = b;
        if (Printable(b)) out += char(b);
        else out += {'~', char(64 + (b >> 4)), char(64 + (b & 15))};
    }
    if (atEnd && i == bytes.size()) {
        FlushRepeat(s, out);
        out += "~|";
    }
    return i;
}

std::string CrcSuffix(std::string_view line, bool blankTerminator) {
    uint8_t sum = 0;
    for (char c : line) sum = uint8_t(sum + uint8_t(c));
    const uint8_t check = uint8_t(-sum);
    return {char(blankTerminator ? ' ' : kEtb), char(64 + (check >> 4)), char(64 + (check & 15))};
}

bool TextTransmitter::Open(const std::string& path, bool binary) {
    Close();
    in_.open(path, std::ios::binary);
    if (!in_) return false;
    name_ = path;
    binary_ = binary;
    if (binary) coded_ = {};
    return true;
}

void TextTransmitter::Close() {
    if (in_.is_open()) in_.close();
    in_.clear();
    name_.clear();
    endMarked_ = false;
    haveRemainder_ = false;
    remainder_.clear();
}

std::optional<TextTransmitter::Next> TextTransmitter::NextLine() {
    if (!options.on || !IsOpen()) return std::nullopt;
    Next n;
    std::string line;
    bool ended = true;
    bool atEnd = false;  // binary: nothing of the file is left after `line`
    if (haveRemainder_) {
        line.swap(remainder_);
        ended = remainderEnded_;
        haveRemainder_ = false;
        atEnd = binary_ && in_.eof();
    } else if (binary_) {
        if (endMarked_) return End(n);
        line.resize(kMaxLine);
        in_.read(line.data(), std::streamsize(kMaxLine));
        line.resize(std::size_t(in_.gcount()));
        if (in_.bad()) return Failed(n);
        atEnd = in_.eof() || in_.peek() == EOF;
    } else {
        const std::size_t most = options.longLines ? kLongPiece : kMaxLine;
        int c = 0;
        ended = false;
        while (line.size() < most && (c = in_.get()) != EOF) {
            if (c == '\n') {
                ended = true;
                break;
            }
            line += char(c);
        }
        if (in_.bad()) return Failed(n);
        if (c == EOF && line.empty()) return End(n);
        if (!ended && (c == EOF || in_.peek() == EOF)) ended = true;  // the last line, without a line end
        if (!ended && in_.peek() == '\n') in_.get(), ended = true;   // the line end right after the piece
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    std::string out;
    if (binary_) {
        std::string coded;
        const std::size_t used = CodeBytes(coded_, line, options.lineLength - 20, atEnd, coded);
        if (used < line.size()) {
            remainder_ = line.substr(used);
            remainderEnded_ = true;
            haveRemainder_ = true;
        } else if (atEnd) {
            endMarked_ = true;
        }
        coded_.sequence = NextDigit(coded_.sequence);
        out = coded + "~" + coded_.sequence;
    } else {
        const bool blankTerminator = hostSystem == settings::kHostUnix || hostSystem == settings::kHostRmcos;
        if (line.empty() && !options.crc && !options.longLines && hostSystem != settings::kHostUnix) line = " ";
        if (options.longLines) {
            char prefix[4];
            std::snprintf(prefix, sizeof prefix, "%2zu%c", line.size(), ended ? 'Y' : 'N');
            out = prefix + line;
        } else if (options.crc) {
            out = line + CrcSuffix(line, blankTerminator);
        } else {
            out = line;
        }
    }
    if (playNcr) out = std::string(1, char(kDc2)) + out + (binary_ ? "" : "\r\n") + char(kDc4);
    lastLineSent = out.substr(0, 80);
    if (ended || options.longLines || options.crc || binary_) out += '\r';
    if (options.single) options.on = false;
    n.line = std::move(out);
    return n;
}

std::string TrailerToSend(std::string_view trailer, const std::function<std::string(uint16_t)>& keySequence) {
    if (trailer.size() == 1) return keySequence(uint8_t(trailer[0]));
    if (trailer.size() == 2 && trailer[0] == '\0') return keySequence(uint16_t(256 + uint8_t(trailer[1])));
    return std::string(trailer);
}

TextTransmitter::Next& TextTransmitter::End(Next& n) {
    options.on = false;
    n.trailer = options.trailer;
    n.ended = true;
    Close();
    return n;
}

TextTransmitter::Next& TextTransmitter::Failed(Next& n) {
    n.error = "DISK ERROR ON: " + name_;
    options.on = false;
    return n;
}

Decoded DecodePiece(CodedState& s, std::string_view piece, std::string& reply, std::string& notice) {
    Decoded d;
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    if (piece.empty()) return d;
    // A frame sent again ends with the digit already seen.
    if (piece.back() == s.sequence) return d;
    const char expected = NextDigit(s.sequence);
    s.sequence = expected;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const uint8_t c = uint8_t(piece[i]);
        if (c != '~') {
            d.bytes += char(c);
            s.last = c;
            continue;
        }
        if (i + 1 >= piece.size()) break;
        const uint8_t k = uint8_t(piece[++i]);
        if (k >= '0' && k <= '9') {
            if (k != uint8_t(expected)) {
                notice = std::string("Out of sequence:") + piece[0] + expected;
                reply = "XXX";
            }
        } else if (k == '|') {
            d.endOfData = true;
        } else if (k >= '@' && k <= 'O') {
            if (i + 1 >= piece.size()) break;
            const uint8_t lo = uint8_t(piece[++i]);
            s.last = uint8_t((k - 64) * 16 + (lo & 15));
            d.bytes += char(s.last);
        } else if (k >= 'P' && k <= '_') {
            d.bytes.append(std::size_t(k - 80), char(s.last));
        } else if (k >= '`' && k <= 'o') {
            d.bytes.append(std::size_t(k - 96) * 16, char(s.last));
        } else if (k == '~') {
            notice = "EOR received";
        } else {
            notice = "Illegal encoding";
            reply = "X";
        }
    }
    return d;
}

void FrameReceiver::Begin() {
    active_ = true;
    etbWanted_ = 0;
}

bool FrameReceiver::Feed(uint8_t b) {
    if (!active_) return false;
    if (etbWanted_ == 2) {
        etbFirst_ = b;
        etbWanted_ = 1;
        return true;
    }
    if (etbWanted_ == 1) {
        sum_ = uint8_t(sum_ + etbFirst_ * 16 + (b & 15));
        checkReceived_ = true;
        etbWanted_ = 0;
        return true;
    }
    if (b == kDc4) {
        active_ = false;
        return false;
    }
    if (b == kEtb) {
        etbWanted_ = 2;
        return true;
    }
    sum_ = uint8_t(sum_ + b);
    line_ += char(b);
    if (line_.size() >= kMaxLine) {
        lines_.push_back(std::move(line_));
        line_.clear();
    }
    return true;
}

std::string LongRecord(std::string_view line) {
    const auto digit = [](char c) { return c == ' ' ? 0 : c >= '0' && c <= '9' ? c - '0' : -1; };
    if (line.size() < 3 || digit(line[0]) < 0 || digit(line[1]) < 0) return std::string(line);
    const std::size_t length = std::min<std::size_t>(digit(line[0]) * 10 + digit(line[1]), kLongPiece);
    std::string out(line.substr(3, length));
    if (line[2] == 'Y') out += "\r\n";
    return out;
}

std::string FrameReceiver::Deliver(const std::function<bool(std::string_view)>& write, bool aborted,
                                   std::string* lastLineSent, std::string* notice) {
    if (!line_.empty()) {
        lines_.push_back(std::move(line_));
        line_.clear();
    }
    const bool checked = checkReceived_;
    const uint8_t sum = sum_;
    checkReceived_ = false;
    sum_ = 0;
    if (aborted) {
        lines_.clear();
        return "XXX\r";
    }
    if (checked && sum != 0) {
        lines_.clear();
        return "RRR\r";
    }
    std::string reply = "OK";
    if (coded) {
        std::string joined;
        for (auto& l : lines_) joined += l;
        lines_.clear();
        std::string note;
        const Decoded d = DecodePiece(codedState, joined, reply, note);
        if (notice) *notice = note;
        if (!d.bytes.empty() && !write(d.bytes)) reply = "XXX";
    } else {
        while (!lines_.empty()) {
            if (!write(longRecords ? LongRecord(lines_.front()) : lines_.front())) {
                // What could not be written is not confirmed: the host hears
                // so instead of "OK".
                reply = "XXX";
                lines_.clear();
                break;
            }
            lines_.pop_front();
        }
    }
    if (!checked) return reply == "OK" ? std::string() : reply + "\r";
    if (lastLineSent) *lastLineSent = "RRR";
    return reply + "\r";
}

void FramedTextReceiver::Begin() { r_.Begin(); }

std::string FramedTextReceiver::Take(bool end, bool aborted) {
    if (!end && !r_.BlockEnded()) return {};
    const bool tilde = !r_.coded && tildeCoded_ && tildeCoded_();
    std::string refused;  // the "~" coding's own answer to a block it cannot take
    std::string notice;
    const std::string answer = r_.Deliver(
        [&](std::string_view bytes) {
            std::string decoded;
            if (tilde) {
                engine::TildeDecoder::Result t = tilde_.Decode(bytes);
                for (const std::string& report : t.reports) messages_.Status(report);
                if (t.answer != "OK") {
                    refused = t.answer;
                    return false;
                }
                decoded = std::move(t.data);
                bytes = decoded;
            }
            if (!files_.OutputOpen()) return false;
            std::string error;
            if (files_.WriteOutput(bytes, &error)) return true;
            // The host must not take a lost block for a written one.
            messages_.Message(error.empty() ? "Error writing the output file" : error);
            files_.CloseOutput();
            return false;
        },
        aborted, nullptr, &notice);
    if (!notice.empty()) messages_.Status(notice);
    return refused.empty() ? answer : refused + "\r";
}

}  // namespace qw::transfer
