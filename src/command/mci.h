#pragma once
// The multimedia command strings of MCISENDSTRING, on the desktop's media
// player: "open FILE [type T] [alias A]", "play A [from MS]", "pause A",
// "resume A", "stop A", "seek A to MS|start|end", "status A mode|length|
// position|ready", "close A" and "close all". Verbs and aliases are read
// without regard to case. Each string gets an answer: the value a status
// asks for, empty for the others, or a text beginning "ERROR" when it fails.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/media.h"

namespace qw::command {

class MciSession {
public:
    // Which file a name stands for (who asked decides); nullopt: refused.
    using Resolve = std::function<std::optional<std::string>(const std::string& name)>;

    explicit MciSession(platform::MediaPlayer* player) : player_(player) {}

    std::string Send(std::string_view command, const Resolve& resolve);
    // PLAYMEDIA: opens the file under `alias` (closing what had it) and plays it.
    std::string OpenAndPlay(const std::string& alias, const std::string& file,
                            const std::optional<platform::MediaWindow>& window);

private:
    std::string Open(const std::string& alias, const std::string& file, const std::optional<platform::MediaWindow>& window);

    platform::MediaPlayer* player_;
    std::map<std::string, std::unique_ptr<platform::MediaClip>> clips_;  // by alias in upper case
};

// An answer that fails the command.
inline bool IsMciError(std::string_view answer) { return answer.substr(0, 5) == "ERROR"; }

}  // namespace qw::command
