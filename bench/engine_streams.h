#pragma once
// Byte streams a host sends, for the engine benchmark and the comparison
// with libvterm: built in memory, deterministic.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qw::bench {

inline std::string PlainText(size_t bytes) {
    std::string s;
    s.reserve(bytes + 100);
    int line = 0;
    while (s.size() < bytes) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%06d the quick brown fox jumps over the lazy dog; pack my box with jugs\r\n", line++);
        s += buf;
    }
    return s;
}

// Runs of three characters, each run in the colours that `sgr` writes for
// its number (an SGR sequence into buf), sixteen runs a line.
template <typename Sgr>
std::string ColouredRuns(size_t bytes, Sgr sgr) {
    std::string s;
    s.reserve(bytes + 100);
    int i = 0;
    while (s.size() < bytes) {
        char buf[64];
        sgr(buf, sizeof buf, i);
        s += buf;
        s += char('a' + i % 26);
        s += char('b' + i % 24);
        s += ' ';
        if (++i % 16 == 0) s += "\x1b[0m\r\n";
    }
    return s;
}

inline std::string DenseColours(size_t bytes) {
    return ColouredRuns(bytes, [](char* buf, size_t n, int i) {
        std::snprintf(buf, n, "\x1b[%d;%dm", 30 + i % 8, 40 + (i / 8) % 8);
    });
}

// An editor repainting the whole screen, row by row.
inline std::string EditorRepaint(size_t bytes) {
    std::string s;
    s.reserve(bytes + 200);
    int frame = 0;
    while (s.size() < bytes) {
        for (int r = 1; r <= 24 && s.size() < bytes; ++r) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "\x1b[%d;1H%4d  int value_%d = compute(%d, frame %d);\x1b[K", r, r + frame,
                          r, r * frame, frame);
            s += buf;
        }
        s += "\x1b[24;1H\x1b[7m-- INSERT --\x1b[0m\x1b[5;12H";
        ++frame;
    }
    return s;
}

inline std::string RegionScroll(size_t bytes) {
    std::string s = "\x1b[2J\x1b[5;20r\x1b[20;1H";
    s.reserve(bytes + 100);
    int line = 0;
    while (s.size() < bytes) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "\r\nscrolling line %d in the region", line++);
        s += buf;
    }
    return s + "\x1b[r";
}

// Lines of text in one script, UTF-8 encoded, as a host sends them to a
// terminal set to UTF-8: the characters of `words` over and over,
// `charsPerLine` of them a line.
inline std::string Utf8Lines(size_t bytes, const std::string& words, int charsPerLine) {
    std::vector<std::string> chars;  // each whole, lead byte and trail bytes
    for (unsigned char c : words) {
        if ((c & 0xC0) == 0x80 && !chars.empty()) chars.back() += char(c);
        else chars.emplace_back(1, char(c));
    }
    std::string s;
    s.reserve(bytes + 400);
    size_t next = 0;
    for (int line = 0; s.size() < bytes; ++line) {
        char head[16];
        std::snprintf(head, sizeof head, "%06d ", line);
        s += head;
        for (int k = 0; k < charsPerLine; ++k, next = (next + 1) % chars.size()) s += chars[next];
        s += "\r\n";
    }
    return s;
}

inline std::string Utf8Latin(size_t bytes) {
    return Utf8Lines(bytes, "Příliš žluťoučký kůň úpěl ďábelské ódy; Größe, Straße, café, naïve façade, señor. ", 72);
}
inline std::string Utf8Cyrillic(size_t bytes) {
    return Utf8Lines(bytes, "Съешь же ещё этих мягких французских булок, да выпей чаю. ", 72);
}
// CJK takes two columns a character.
inline std::string Utf8Cjk(size_t bytes) {
    return Utf8Lines(bytes, "敏捷的棕色狐狸跳过了懒狗。いろはにほへとちりぬるを、わかよたれそつねならむ。", 36);
}
inline std::string Utf8Emoji(size_t bytes) {
    return Utf8Lines(bytes, "ok \U0001F600 \U0001F389 \U0001F680 \U0001F44D done \U0001F525\U0001F4A1\U0001F308 ", 36);
}

// Colours from the 256-colour palette, foreground and background.
inline std::string Palette256(size_t bytes) {
    return ColouredRuns(bytes, [](char* buf, size_t n, int i) {
        std::snprintf(buf, n, "\x1b[38;5;%d;48;5;%dm", i % 256, (i * 7 + 3) % 256);
    });
}

inline std::string TrueColour(size_t bytes) {
    return ColouredRuns(bytes, [](char* buf, size_t n, int i) {
        std::snprintf(buf, n, "\x1b[38;2;%d;%d;%dm\x1b[48;2;%d;%d;%dm", i % 256, (i * 3) % 256, (i * 5) % 256,
                      255 - i % 256, (i * 11) % 256, (i * 13) % 256);
    });
}

}  // namespace qw::bench
