// folant-window: the editor window, started by folant for `folant [FILE]`.
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "uruntime.h"
#include "UU4.h"
#include "uheap.h"
#include "ustr.h"
#include "uusage.h"

namespace {

// SIGTERM, SIGHUP and SIGINT end the event loop, so the window's destructors run and
// the published socket goes with them. The handler only writes a byte to a pipe.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char b = 1;
    [[maybe_unused]] ssize_t n = write(signalPipe[1], &b, 1);
}

void quitOnSignals(QApplication& app) {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char b[16];
        while (read(signalPipe[0], b, sizeof b) > 0) {}
        QCoreApplication::exit(0);  // not quit(): that would ask to close each window
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    tuneHeapForDocuments();
    std::vector<std::string> args(argv + 1, argv + argc);
    // folant sends commands elsewhere; this guards a direct start with them.
    if (args.size() > 1 || (!args.empty() && startsWith(args[0], "--"))) {
        std::fputs(folantUsage, stderr);
        return 2;
    }
    // Without one, Qt would take /tmp/runtime-root, a name another user can make first.
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); !r || !*r) {
        try {
            setenv("XDG_RUNTIME_DIR", privateRuntimeFolder().c_str(), 1);
        } catch (const std::exception&) {
            // Qt says what it does instead; the handle says why it cannot be published.
        }
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(FOLANT_VERSION);
    quitOnSignals(app);
    QStringList files;
    for (const std::string& a : args) files << shownName(a);
    // One window per file: a second start on a file already open raises its window.
    if (!args.empty() && TForm1::raiseWindowOf(std::filesystem::absolute(args[0]).lexically_normal())) {
        std::fprintf(stderr, "folant: %s is open in another window, which was brought to the front\n", args[0].c_str());
        return 0;
    }
    TForm1 form(files);
    // The name as the system's bytes, which a QString may not hold.
    if (!args.empty()) form.doc.filename = args[0];
    form.show();
    return app.exec();
}
