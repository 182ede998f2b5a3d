// quill-replay [--type NAME] [--size COLSxROWS] [--chunk N] [--charset NAME] [--attrs] FILE
//
// Feeds FILE (or standard input with "-") to the terminal engine as host
// bytes, in pieces of N bytes with --chunk, and prints the screen rows as
// UTF-8 (trailing blanks removed), then "cursor ROW COL", then each reply
// as "reply HEX"; --attrs adds each row's attributes. --charset decodes the
// host's 8-bit text in that character set ("UTF8", "utf-8", "CP-437",
// "IBM437", "latin2", ...), as the CHARSET command would; translation files
// are read from the current folder, then where the program reads them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "settings/charset_choices.h"
#include "settings/charset_settings.h"
#include "charset/charset_state.h"
#include "engine/host_charset.h"
#include "engine/interpreter.h"
#include "engine/screen_text.h"

namespace {

using namespace qw::engine;

class ListedReplies final : public ReplySink {
public:
    bool SendReply(std::string_view bytes) override {
        if (list.size() >= 100000) return false;
        list.emplace_back(bytes);
        return true;
    }
    std::vector<std::string> list;
};

int Usage(const char* why) {
    std::fprintf(stderr, "quill-replay: %s\n", why);
    std::fprintf(stderr,
                 "usage: quill-replay [--type NAME] [--size COLSxROWS] [--chunk N] [--charset NAME] [--attrs] FILE\n"
                 "       FILE \"-\" reads standard input\n");
    return 2;
}

// The input is fed in blocks, so a large file is never held whole: each
// block is a whole number of --chunk pieces, so the pieces fall where they
// would in the whole file.
constexpr size_t kBlockBytes = size_t(1) << 20;

bool ParseSize(const std::string& text, int& cols, int& rows) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    char* end = nullptr;
    const long c = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + x) return false;
    const long r = std::strtol(text.c_str() + x + 1, &end, 10);
    if (*end || c < kMinColumns || c > kMaxColumns || r < 1 || r > kMaxRows) return false;
    cols = int(c);
    rows = int(r);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string type = "VT220";
    int cols = 80, rows = 24;
    size_t chunk = 0;
    bool attrs = false;
    const char* file = nullptr;
    const char* charsetName = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "--type") {
            const char* v = value("--type");
            if (!v) return Usage("--type needs a terminal type name");
            type = v;
        } else if (a == "--size") {
            const char* v = value("--size");
            if (!v || !ParseSize(v, cols, rows)) return Usage("--size needs COLSxROWS (80-255 x 1-254)");
        } else if (a == "--chunk") {
            const char* v = value("--chunk");
            char* end = nullptr;
            const long n = v ? std::strtol(v, &end, 10) : 0;
            if (!v || *end || n < 1) return Usage("--chunk needs a positive number of bytes");
            chunk = size_t(n);
        } else if (a == "--charset") {
            charsetName = value("--charset");
            if (!charsetName) return Usage("--charset needs a character set name");
        } else if (a == "--attrs") {
            attrs = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return Usage(("unknown option " + a).c_str());
        } else if (!file) {
            file = argv[i];
        } else {
            return Usage("only one FILE");
        }
    }
    if (!file) return Usage("no FILE");
    FILE* f = std::strcmp(file, "-") == 0 ? stdin : std::fopen(file, "rb");
    if (!f) {
        std::fprintf(stderr, "quill-replay: cannot read %s: %s\n", file, std::strerror(errno));
        return 1;
    }

    qw::charset::CharsetState charsets;
    charsets.config.tableDirs = {"."};
    for (auto& dir : qw::charset::TableFolders(qw::platform::DiscoverProgramDirs(argv[0])))
        charsets.config.tableDirs.push_back(dir);
    qw::settings::Record record = qw::settings::Defaults();
    if (charsetName &&
        !qw::charset::ApplyCharsetCommand(record, charsets, charsetName, qw::charset::CharsetTarget::Screen)) {
        std::fprintf(stderr, "quill-replay: UNKNOWN CHARACTER SET: %s\n", charsetName);
        return 2;
    }
    charsets.tableMissing = [](const std::string& file) {
        std::fprintf(stderr, "quill-replay: TRANSLATION FILE NOT FOUND: %s\n", file.c_str());
    };

    Screen screen;
    screen.config.jumpScroll = 100;
    if (!InitScreenMemory(screen, 0, rows)) {
        std::fprintf(stderr, "quill-replay: %s\n", kInsufficientMemoryText);
        return kInsufficientMemoryExitCode;
    }
    if (cols != 80) SetScreenSize(screen, std::to_string(cols) + "x" + std::to_string(rows));
    ListedReplies replies;
    Interpreter in;
    MemoryInput none{std::span<const uint8_t>()};
    InitInterpreter(in, screen, &none, &replies, nullptr);
    if (!SelectTerminalType(in, type, true)) {
        std::fprintf(stderr, "quill-replay: unknown terminal type %s\n", type.c_str());
        return 2;
    }
    if (charsetName)
        UseHostCharset(in, charsets, qw::settings::Get(record, qw::settings::kHostCharsetKind),
                       qw::charset::ScreenCharset(record));
    const size_t piece = chunk ? chunk : SIZE_MAX;
    const size_t blockBytes = chunk ? std::max<size_t>(1, kBlockBytes / chunk) * chunk : kBlockBytes;
    std::vector<uint8_t> block(blockBytes);
    for (;;) {
        const size_t n = std::fread(block.data(), 1, block.size(), f);
        if (n == 0) break;
        MemoryInput input(std::span<const uint8_t>(block.data(), n), piece);
        in.input = &input;
        while (!input.Done() || !in.giveBack.empty()) ReceiveStep(in);
        in.input = &none;
    }
    const bool readFailed = std::ferror(f);
    if (f != stdin) std::fclose(f);
    if (readFailed) {
        std::fprintf(stderr, "quill-replay: cannot read %s: %s\n", file, std::strerror(errno));
        return 1;
    }
    while (!in.giveBack.empty()) ReceiveStep(in);

    std::string out;
    for (int r = 1; r <= screen.buf.rows; ++r) {
        out += ScreenRowText(screen, r);
        out += '\n';
    }
    if (attrs)
        for (int r = 1; r <= screen.buf.rows; ++r)
            out += "attrs " + std::to_string(r) + " " + ScreenRowAttributes(screen, r) + "\n";
    out += "cursor " + std::to_string(screen.term.cursorRow) + " " + std::to_string(screen.term.cursorCol) + "\n";
    for (const std::string& r : replies.list) {
        out += "reply ";
        static const char kHex[] = "0123456789abcdef";
        for (unsigned char c : r) {
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
