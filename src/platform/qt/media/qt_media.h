#pragma once
// The desktop's media player on Qt Multimedia. It needs the Qt application
// of the window (its events drive the player); a run without one has none.
#include <functional>
#include <memory>
#include <string>

#include "platform/media.h"

class QWidget;

namespace qw::platform::qt {

class QtMediaPlayer final : public MediaPlayer {
public:
    // `host` gives the widget a clip's pictures show in (null: hidden).
    // nullptr with the reason in `why` when no player can run.
    static std::unique_ptr<QtMediaPlayer> Create(std::function<QWidget*()> host, std::string& why);

    std::unique_ptr<MediaClip> Open(const std::string& source, const std::optional<MediaWindow>& window,
                                    std::string& error) override;

private:
    explicit QtMediaPlayer(std::function<QWidget*()> host) : host_(std::move(host)) {}
    std::function<QWidget*()> host_;
};

}  // namespace qw::platform::qt
