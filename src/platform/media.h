#pragma once
// The desktop's media player, as the multimedia words use it: one clip per
// opened file, played in a window of the terminal or with none.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qw::platform {

enum class MediaMode : uint8_t { kNotReady, kStopped, kPlaying, kPaused };

class MediaClip {
public:
    virtual ~MediaClip() = default;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;  // and back to the start
    virtual void Seek(int64_t millis) = 0;
    virtual MediaMode Mode() const = 0;
    virtual int64_t LengthMillis() const = 0;  // -1 while unknown
    virtual int64_t PositionMillis() const = 0;
};

// Where a clip with pictures shows them, in pixels of the terminal's cells area.
struct MediaWindow {
    int x = 0, y = 0, width = 0, height = 0;
};

class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    // Opens a file (or, for the user, a URL) and waits until it is ready;
    // nullptr with the reason in `error` when it cannot be played. Without
    // a window the clip plays hidden.
    virtual std::unique_ptr<MediaClip> Open(const std::string& source, const std::optional<MediaWindow>& window,
                                            std::string& error) = 0;
};

}  // namespace qw::platform
