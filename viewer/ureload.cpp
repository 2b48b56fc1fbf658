#include "ureload.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <filesystem>
#include <iostream>

#include "uipcnames.h"
#include "uviewer.h"

namespace {

// Replies wait this long; a viewer busy reading a large file still answers within it.
constexpr int replyMs = 20000;

QString serverPath() { return QString::fromStdString(privateFolder() + "/lumetra-files"); }

bool sameUser(QLocalSocket* s) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return getsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// The running viewer's answer for path: "shown" or "?reason"; empty when none answers.
QString askRunning(const QString& path) {
    QLocalSocket s;
    s.connectToServer(serverPath());
    if (!s.waitForConnected(2000)) return {};
    s.write(path.toUtf8() + "\n");
    if (!s.waitForBytesWritten(2000)) return {};
    QByteArray reply;
    while (!reply.contains('\n') && s.waitForReadyRead(replyMs)) reply += s.readAll();
    return QString::fromUtf8(reply).trimmed();
}

// Answers other calls: each sends one path on a line and gets "shown" or "?reason".
void serve(QLocalServer& server, TviewerWindow& window) {
    QObject::connect(&server, &QLocalServer::newConnection, &window, [&server, &window] {
        while (QLocalSocket* s = server.nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            if (!sameUser(s)) {
                s->abort();
                continue;
            }
            QObject::connect(s, &QLocalSocket::readyRead, s, [s, &window] {
                if (!s->canReadLine()) return;
                const QString path = QString::fromUtf8(s->readLine()).trimmed();
                const QString failure = window.openFile(path);
                window.showNormal();
                window.raise();
                window.activateWindow();
                s->write((failure.isEmpty() ? QString("shown") : "?" + failure).toUtf8() + "\n");
                s->disconnectFromServer();
            });
        }
    });
}

// Listens unless another viewer took the name meanwhile; a name left by a killed viewer is
// taken over.
bool listen(QLocalServer& server) {
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (server.listen(serverPath())) return true;
    QLocalSocket probe;
    probe.connectToServer(serverPath());
    if (probe.waitForConnected(1000)) return false;
    QLocalServer::removeServer(serverPath());
    return server.listen(serverPath());
}

int report(const QString& reply, const QString& path) {
    if (reply == "shown") return 0;
    std::cerr << "lumetra: " << path.toStdString() << ": " << reply.mid(1).toStdString() << "\n";
    return 2;
}

}  // namespace

int showFile(const std::string& file, int argc, char** argv) {
    const QString path = QString::fromStdString(std::filesystem::absolute(file).lexically_normal().string());
    QApplication app(argc, argv);
    if (const QString reply = askRunning(path); !reply.isEmpty()) return report(reply, path);
    TviewerWindow window;
    if (const QString failure = window.openFile(path); !failure.isEmpty()) return report("?" + failure, path);
    QLocalServer server;
    if (!listen(server)) {
        // Another viewer started at the same moment: it shows the file.
        const QString reply = askRunning(path);
        return report(reply.isEmpty() ? "?no viewer answers on " + serverPath() : reply, path);
    }
    serve(server, window);
    window.show();
    return app.exec();
}
