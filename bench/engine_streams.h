#pragma once
// Byte streams a host sends, for the engine benchmark and the comparison
// with libvterm: built in memory, deterministic.
#include <cstdio>
#include <string>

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

inline std::string DenseColours(size_t bytes) {
    std::string s;
    s.reserve(bytes + 100);
    int i = 0;
    while (s.size() < bytes) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "\x1b[%d;%dm%c%c%c", 30 + i % 8, 40 + (i / 8) % 8, 'a' + i % 26, 'b' + i % 24, ' ');
        s += buf;
        if (++i % 16 == 0) s += "\x1b[0m\r\n";
    }
    return s;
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

}  // namespace qw::bench
