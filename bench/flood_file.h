#pragma once
// The text a flood benchmark cats: numbered lines of 78 characters up to
// the size asked for, then the line that marks its end.
#include <fstream>
#include <string>

namespace qw::bench {

inline bool WriteFloodFile(const std::string& path, size_t bytes, const char* lastLine) {
    std::ofstream out(path, std::ios::binary);
    size_t written = 0;
    for (size_t n = 0; written < bytes; ++n) {
        std::string line = "line " + std::to_string(n) + " ";
        while (line.size() < 78) line += char('a' + (line.size() + n) % 26);
        line += '\n';
        out << line;
        written += line.size();
    }
    out << lastLine << '\n';
    return bool(out);
}

}  // namespace qw::bench
