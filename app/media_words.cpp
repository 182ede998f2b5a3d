#include "app/media_words.h"

#include <memory>

#include "app/application.h"
#include "command/mci.h"
#include "platform/files.h"
#include "text/case.h"

namespace qw::core {
namespace {

using command::Interpreter;
using command::Invocation;

// The file a media word plays. The user names any file or URL; a host that
// is not trusted only a file of the program's own or one in the download
// folder, by its bare name, never a URL.
std::optional<std::string> MediaSource(Interpreter& interp, const Invocation& inv, const std::string& name) {
    if (!interp.HostLimited(inv)) {
        if (name.find("://") != std::string::npos) return name;
        return platform::FindFile(name).value_or(name);
    }
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    const command::ProgramFacts& f = interp.Facts();
    for (const auto& dir : {f.programDir, f.downloadDir})
        if (dir)
            if (std::optional<std::string> file = platform::FindFile(platform::JoinPath(dir(), name))) return file;
    return std::nullopt;
}

// A failed answer fails the command and shows why.
void Answered(Interpreter& interp, Invocation& inv, const std::string& answer, bool reply) {
    if (reply) interp.SetLineReply(answer);
    if (!command::IsMciError(answer)) return;
    interp.User().Status(answer);
    interp.Failed(inv);
}

// PLAYMEDIA file [CELL] [x y w h]: in a window at x y of size w h (pixels,
// or character cells with CELL) over the terminal's cells; hidden without.
void DoPlayMedia(Application& app, command::MciSession& mci, Interpreter& interp, Invocation& inv) {
    command::ArgReader args(interp.Substitute(inv, inv.args.RestOfLine()));
    const std::string name = args.NextWord();
    if (name.empty()) return inv.Invalid();
    bool cells = false;
    long at[4];
    int given = 0;
    for (std::string word = args.NextWord(); !word.empty(); word = args.NextWord()) {
        if (given == 0 && !cells && text::AsciiUpper(word) == "CELL") {
            cells = true;
            continue;
        }
        const std::optional<long> n = command::ParseNumber(word);
        if (!n || *n < 0 || *n > 100000 || given == 4) return inv.Invalid();
        at[given++] = *n;
    }
    if (given != 0 && given != 4) return inv.Invalid();
    std::optional<platform::MediaWindow> window;
    if (given == 4) {
        int cellWidth = 1, cellHeight = 1;
        if (cells) {
            const std::optional<WindowPixels> p = app.Window().PixelSizes();
            const engine::Screen& s = app.Screen().Screen();
            if (!p || s.buf.columns <= 0 || s.buf.rows <= 0) return interp.Failed(inv);
            cellWidth = p->clientWidth / s.buf.columns;
            cellHeight = p->clientHeight / s.buf.rows;
        }
        window = platform::MediaWindow{int(at[0]) * cellWidth, int(at[1]) * cellHeight, int(at[2]) * cellWidth,
                                       int(at[3]) * cellHeight};
    }
    const std::optional<std::string> file = MediaSource(interp, inv, name);
    if (!file) {
        interp.User().Status("MEDIA FILE NOT ALLOWED: " + name);
        return interp.Failed(inv);
    }
    Answered(interp, inv, mci.OpenAndPlay("PLAYMEDIA", *file, window), false);
}

}  // namespace

void RegisterMediaWords(Interpreter& interp, Application& app) {
    using command::Action;
    auto mci = std::make_shared<command::MciSession>(app.Platforms().media);
    auto send = [&app, mci](Interpreter& i, Invocation& inv, bool reply) {
        const std::string line = i.Substitute(inv, inv.args.RestOfLine());
        if (line.empty()) return inv.Invalid();
        auto resolve = [&i, &inv](const std::string& name) { return MediaSource(i, inv, name); };
        Answered(i, inv, mci->Send(line, resolve), reply);
    };
    interp.Register(Action::kMcisendstring, [send](Interpreter& i, Invocation& inv) { send(i, inv, false); });
    interp.Register(Action::kMcisendstringS, [send](Interpreter& i, Invocation& inv) { send(i, inv, true); });
    interp.Register(Action::kPlaymedia, [&app, mci](Interpreter& i, Invocation& inv) { DoPlayMedia(app, *mci, i, inv); });
}

}  // namespace qw::core
