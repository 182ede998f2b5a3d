#include "platform/qt/qt_single_instance.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace qw::platform::qt {

SingleInstance::SingleInstance(std::string name) : name_(std::move(name)) {}
SingleInstance::~SingleInstance() = default;

std::string SingleInstance::DefaultName() {
    return "QWinCrt-" + std::to_string(unsigned(getuid()));
}

bool SingleInstance::Listening() const { return server_ && server_->isListening(); }

SingleInstance::Outcome SingleInstance::Claim(int mode) {
    const QString name = QString::fromStdString(name_);
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(300)) {
            const char* request = mode == 1 ? "RAISE\n" : mode == 2 ? "CLOSE\n" : nullptr;
            if (request) {
                probe.write(request);
                probe.flush();
                probe.waitForBytesWritten(300);
            }
            probe.disconnectFromServer();
            if (mode == 1) return Outcome::EndThisInstance;
        }
    }
    // Only this user may connect. With access options the socket is made
    // aside and renamed into place, so the newest window takes the name over
    // (a socket left behind by a crash included).
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) return Outcome::Continue;
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] {
                while (s->canReadLine()) {
                    const QByteArray line = s->readLine(64).trimmed();
                    if (line == "RAISE" && onRaise) onRaise();
                    else if (line == "CLOSE" && onCloseRequest) onCloseRequest();
                }
                if (s->bytesAvailable() > 64) s->abort();  // not one of ours
            });
        }
    });
    return Outcome::Continue;
}

}  // namespace qw::platform::qt
