#include "command/arguments.h"
#include "command/text.h"

#include <cctype>

namespace qw::command {
namespace {

constexpr long kNumberLimit = 0x7FFFFFFFL;

}  // namespace

std::optional<long> ParseNumber(std::string_view t) {
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size()) return std::nullopt;
    long value = 0;
    for (; i < t.size(); ++i) {
        int c = static_cast<unsigned char>(t[i]);
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && std::isxdigit(c)) d = std::toupper(c) - 'A' + 10;
        else return std::nullopt;
        value = value * base + d;
        if (value > kNumberLimit) return std::nullopt;  // overflow is a conversion error
    }
    return negative ? -value : value;
}

bool ArgReader::AtEnd() const {
    size_t p = pos_;
    while (p < line_.size() && line_[p] == ' ') ++p;
    return p >= line_.size();
}

std::string ArgReader::NextWord() {
    while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
    if (pos_ >= line_.size()) return {};
    if (line_[pos_] == '"') {
        size_t close = line_.find('"', pos_ + 1);
        std::string word = line_.substr(pos_ + 1, close == std::string::npos ? std::string::npos : close - pos_ - 1);
        pos_ = close == std::string::npos ? line_.size() : close + 1;
        return word;
    }
    size_t end = line_.find(' ', pos_);
    if (end == std::string::npos) end = line_.size();
    std::string word = line_.substr(pos_, end - pos_);
    pos_ = end;
    return word;
}

std::string ArgReader::RestOfLine(bool skipLeading, bool trimTrailing) {
    size_t p = pos_;
    if (skipLeading)
        while (p < line_.size() && line_[p] == ' ') ++p;
    std::string rest = p < line_.size() ? line_.substr(p) : std::string();
    if (trimTrailing)
        while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    pos_ = line_.size();
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    return rest;
}

std::optional<bool> ArgReader::Switch(bool current) {
    std::string w = NextWord();
    if (w.size() > 80) w.resize(80);
    w = AsciiUpper(w);
    if (w == "OFF" || w == "OF") return false;
    if (w.empty() || w == "ON") return true;
    if (IsBeginningOf(w, "TOGGLE") || IsBeginningOf(w, "SWITCH")) return !current;
    return std::nullopt;
}

std::optional<uint16_t> ArgReader::KeyArgument() {
    std::string w = NextWord();
    if (w.size() == 1) return uint16_t(static_cast<unsigned char>(w[0]));
    if (w.size() == 2 && w[0] == '\0') return uint16_t(256 + static_cast<unsigned char>(w[1]));
    return std::nullopt;
}

std::optional<long> ArgReader::Number() {
    std::string w = NextWord();
    return ParseNumber(w);
}

std::optional<long> ArgReader::LooseNumber() {
    bool negative = false;
    while (pos_ < line_.size() && !std::isdigit(static_cast<unsigned char>(line_[pos_]))) {
        if (line_[pos_] == '-') negative = true;
        ++pos_;
    }
    if (pos_ >= line_.size()) return std::nullopt;
    long value = 0;
    while (pos_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[pos_]))) {
        if (value < kNumberLimit / 10) value = value * 10 + (line_[pos_] - '0');
        ++pos_;
    }
    return negative ? -value : value;
}

std::optional<Region> ArgReader::ReadRegion(int cursorRow, int cursorCol) {
    Region r;
    if (AtEnd()) {
        r.whole = true;
        return r;
    }
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
        if (pos_ >= line_.size()) return std::nullopt;  // ended before the fourth number
        bool relative = line_[pos_] == '.';
        if (relative) ++pos_;
        std::string w = NextWord();
        long v = 0;
        if (!w.empty()) {
            auto n = ParseNumber(w);
            if (!n) return std::nullopt;
            v = *n;
        }
        if (relative) v += (i < 2) ? cursorCol : cursorRow;
        if (v < -100000) v = -100000;
        if (v > 100000) v = 100000;
        values[i] = int(v);
    }
    r.x1 = values[0];
    r.x2 = values[1];
    r.y1 = values[2];
    r.y2 = values[3];
    return r;
}

}  // namespace qw::command
