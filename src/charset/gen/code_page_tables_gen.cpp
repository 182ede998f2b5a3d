// Build-time generator of the translation files of the ISO 8859 sets
// ("i-8859-2.uni" to "i-8859-9.uni", "i-885915.uni") from the system's
// converters for the matching code pages, so that the sets decode and
// encode as the code pages of the same names do.
//
//   code_page_tables_gen OUTPUT_DIR
#include <cstdio>
#include <string>

#include "platform/codepage.h"

namespace {

struct Part {
    const char* file;
    uint32_t codePage;
    const char* name;
};

constexpr Part kParts[] = {
    {"i-8859-2.uni", 28592, "ISO 8859-2 (Latin 2, Central European)"},
    {"i-8859-3.uni", 28593, "ISO 8859-3 (Latin 3, South European)"},
    {"i-8859-4.uni", 28594, "ISO 8859-4 (Latin 4, North European)"},
    {"i-8859-5.uni", 28595, "ISO 8859-5 (Cyrillic)"},
    {"i-8859-6.uni", 28596, "ISO 8859-6 (Arabic)"},
    {"i-8859-7.uni", 28597, "ISO 8859-7 (Greek)"},
    {"i-8859-8.uni", 28598, "ISO 8859-8 (Hebrew)"},
    {"i-8859-9.uni", 28599, "ISO 8859-9 (Latin 5, Turkish)"},
    {"i-885915.uni", 28605, "ISO 8859-15 (Latin 9)"},
};

bool Write(const std::string& dir, const Part& part) {
    // The graphic characters of the upper half: the C1 controls 0x80-0x9F
    // are no characters of the set, and positions the part leaves empty
    // have no entry.
    std::string entries;
    int count = 0;
    for (int b = 0xA0; b <= 0xFF; ++b) {
        const std::string byte(1, char(b));
        auto wide = qw::platform::MultiByteToWide(part.codePage, byte, true);
        if (!wide || wide->size() != 1) continue;
        char line[32];
        std::snprintf(line, sizeof line, "0x%02X 0x%04X\n", b, unsigned((*wide)[0]));
        entries += line;
        ++count;
    }
    if (count == 0) {
        std::fprintf(stderr, "code_page_tables_gen: no converter for code page %u\n", part.codePage);
        return false;
    }
    const std::string path = dir + "/" + part.file;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    std::fprintf(f,
                 "# %s to Unicode: host byte, Unicode.\n"
                 "# Made when the program was built, from the converter of code page %u.\n"
                 "%d\n%s",
                 part.name, part.codePage, count, entries.c_str());
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: code_page_tables_gen OUTPUT_DIR\n", stderr);
        return 2;
    }
    for (const Part& part : kParts)
        if (!Write(argv[1], part)) return 1;
    return 0;
}
