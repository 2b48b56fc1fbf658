// folant-headless: folant's commands that never open a window, on Qt's offscreen
// platform. Started by folant; links no Qt Widgets, printing or networking.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "uheap.h"
#include "uheadless.h"
#include "uusage.h"

namespace {

// Qt's warnings (a missing runtime folder and the like) are not the reader's messages.
void quietWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    tuneHeapForDocuments();
    const std::vector<std::string> args(argv + 1, argv + argc);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(quietWarnings);
    QGuiApplication app(argc, argv);
    const int code = runHeadless(args);
    if (code >= 0) return code;
    std::fputs(folantUsage, stderr);
    return 2;
}
