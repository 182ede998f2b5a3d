#include "command/mci.h"

#include <algorithm>

#include "command/arguments.h"
#include "text/case.h"

namespace qw::command {
namespace {

std::string ModeName(platform::MediaMode mode) {
    switch (mode) {
    case platform::MediaMode::kPlaying: return "playing";
    case platform::MediaMode::kPaused: return "paused";
    case platform::MediaMode::kStopped: return "stopped";
    case platform::MediaMode::kNotReady: break;
    }
    return "not ready";
}

// A time in milliseconds: a number of 0 or more.
std::optional<int64_t> Millis(const std::string& word) {
    const std::optional<long> n = ParseNumber(word);
    if (!n || *n < 0) return std::nullopt;
    return int64_t(*n);
}

}  // namespace

std::string MciSession::Open(const std::string& alias, const std::string& file,
                             const std::optional<platform::MediaWindow>& window) {
    if (!player_) return "ERROR no media player in this run";
    clips_.erase(alias);
    std::string why;
    std::unique_ptr<platform::MediaClip> clip = player_->Open(file, window, why);
    if (!clip) return "ERROR cannot open " + file + (why.empty() ? "" : ": " + why);
    clips_[alias] = std::move(clip);
    return {};
}

std::string MciSession::OpenAndPlay(const std::string& alias, const std::string& file,
                                    const std::optional<platform::MediaWindow>& window) {
    const std::string key = text::AsciiUpper(alias);
    std::string answer = Open(key, file, window);
    if (answer.empty()) clips_[key]->Play();
    return answer;
}

std::string MciSession::Send(std::string_view command, const Resolve& resolve) {
    ArgReader args{std::string(command)};
    const std::string verb = text::AsciiUpper(args.NextWord());
    if (verb.empty()) return "ERROR no command";
    const std::string name = args.NextWord();
    if (name.empty()) return "ERROR " + verb + " needs a device or alias";

    if (verb == "OPEN") {
        std::string alias = name;
        for (std::string word = args.NextWord(); !word.empty(); word = args.NextWord()) {
            const std::string up = text::AsciiUpper(word);
            if (up == "ALIAS") alias = args.NextWord();
            else if (up == "TYPE") args.NextWord();  // the player knows the kind by the file
            else if (up != "WAIT" && up != "SHAREABLE") return "ERROR unknown word in open: " + word;
            if (alias.empty()) return "ERROR alias needs a name";
        }
        const std::optional<std::string> file = resolve ? resolve(name) : std::optional<std::string>(name);
        if (!file) return "ERROR file not allowed: " + name;
        return Open(text::AsciiUpper(alias), *file, std::nullopt);
    }

    const std::string key = text::AsciiUpper(name);
    if (verb == "CLOSE" && key == "ALL") {
        clips_.clear();
        return {};
    }
    const auto at = clips_.find(key);
    if (at == clips_.end()) return "ERROR unknown device or alias: " + name;
    platform::MediaClip& clip = *at->second;
    const std::string word = text::AsciiUpper(args.NextWord());
    const std::string value = args.NextWord();

    if (verb == "PLAY") {
        if (word == "FROM") {
            const std::optional<int64_t> from = Millis(value);
            if (!from || !args.AtEnd()) return "ERROR play from needs a time";
            clip.Seek(*from);
        } else if (!word.empty() && word != "WAIT" && word != "NOTIFY") {
            return "ERROR unknown word in play: " + word;
        }
        clip.Play();
        return {};
    }
    if (!word.empty() && verb != "SEEK" && verb != "STATUS") return "ERROR unknown word in " + verb + ": " + word;
    if (verb == "PAUSE") {
        clip.Pause();
    } else if (verb == "RESUME") {
        if (clip.Mode() == platform::MediaMode::kPaused) clip.Play();
    } else if (verb == "STOP") {
        clip.Stop();
    } else if (verb == "CLOSE") {
        clips_.erase(at);
    } else if (verb == "SEEK") {
        const std::string to = text::AsciiUpper(value);
        if (word != "TO" || to.empty() || !args.AtEnd()) return "ERROR seek needs: to time, start or end";
        if (to == "START") clip.Seek(0);
        else if (to == "END") clip.Seek(std::max<int64_t>(clip.LengthMillis(), 0));
        else if (const std::optional<int64_t> ms = Millis(to)) clip.Seek(*ms);
        else return "ERROR seek needs: to time, start or end";
    } else if (verb == "STATUS") {
        if (!value.empty()) return "ERROR status takes one item";
        if (word == "MODE") return ModeName(clip.Mode());
        if (word == "LENGTH") return std::to_string(std::max<int64_t>(clip.LengthMillis(), 0));
        if (word == "POSITION") return std::to_string(clip.PositionMillis());
        if (word == "READY") return clip.Mode() == platform::MediaMode::kNotReady ? "false" : "true";
        return "ERROR unknown status item: " + word;
    } else {
        return "ERROR unknown command: " + verb;
    }
    return {};
}

}  // namespace qw::command
