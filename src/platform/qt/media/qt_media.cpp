#include "platform/qt/media/qt_media.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QVideoWidget>

namespace qw::platform::qt {
namespace {

// How long opening waits for the file to be read far enough to play.
constexpr int kOpenMillis = 5000;

class QtClip final : public MediaClip {
public:
    QtClip() = default;
    ~QtClip() override {
        player.stop();
        player.setVideoOutput(nullptr);
        delete video.data();
    }
    void Play() override { player.play(); }
    void Pause() override { player.pause(); }
    void Stop() override { player.stop(); }
    void Seek(int64_t millis) override { player.setPosition(millis); }
    MediaMode Mode() const override {
        switch (player.mediaStatus()) {
        case QMediaPlayer::NoMedia: case QMediaPlayer::LoadingMedia: case QMediaPlayer::InvalidMedia:
            return MediaMode::kNotReady;
        default: break;
        }
        switch (player.playbackState()) {
        case QMediaPlayer::PlayingState: return MediaMode::kPlaying;
        case QMediaPlayer::PausedState: return MediaMode::kPaused;
        default: return MediaMode::kStopped;
        }
    }
    int64_t LengthMillis() const override { return player.duration() > 0 ? player.duration() : -1; }
    int64_t PositionMillis() const override { return player.position(); }

    QMediaPlayer player;
    QAudioOutput audio;
    QPointer<QVideoWidget> video;  // the host widget may take it with it
};

}  // namespace

std::unique_ptr<QtMediaPlayer> QtMediaPlayer::Create(std::function<QWidget*()> host, std::string& why) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        why = "the media player needs the program's window";
        return nullptr;
    }
    // The FFmpeg back end reads the files itself; the GStreamer one needs
    // plugins a system may lack, and fails hard without them.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    return std::unique_ptr<QtMediaPlayer>(new QtMediaPlayer(std::move(host)));
}

std::unique_ptr<MediaClip> QtMediaPlayer::Open(const std::string& source, const std::optional<MediaWindow>& window,
                                               std::string& error) {
    auto clip = std::make_unique<QtClip>();
    QMediaPlayer& p = clip->player;
    // Without a sound device the clip still plays, silently: an output
    // with no device behind it would stop the player.
    if (!QMediaDevices::audioOutputs().isEmpty()) p.setAudioOutput(&clip->audio);
    QWidget* parent = window && host_ ? host_() : nullptr;
    if (parent) {
        clip->video = new QVideoWidget(parent);
        clip->video->setGeometry(window->x, window->y, window->width, window->height);
        p.setVideoOutput(clip->video.data());
        clip->video->show();
    }
    QString failure;
    QObject::connect(&p, &QMediaPlayer::errorOccurred,
                     [&failure](QMediaPlayer::Error, const QString& text) { failure = text; });
    const QString name = QString::fromStdString(source);
    p.setSource(name.contains("://") ? QUrl(name) : QUrl::fromLocalFile(name));
    QElapsedTimer waited;
    waited.start();
    while (failure.isEmpty() && waited.elapsed() < kOpenMillis &&
           (p.mediaStatus() == QMediaPlayer::LoadingMedia || p.mediaStatus() == QMediaPlayer::NoMedia))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(&p, &QMediaPlayer::errorOccurred, nullptr, nullptr);
    if (failure.isEmpty() && p.mediaStatus() == QMediaPlayer::InvalidMedia) failure = "not a media file";
    if (failure.isEmpty() && clip->Mode() == MediaMode::kNotReady) failure = "it did not open in time";
    if (!failure.isEmpty()) {
        error = failure.toStdString();
        return nullptr;
    }
    return clip;
}

}  // namespace qw::platform::qt
