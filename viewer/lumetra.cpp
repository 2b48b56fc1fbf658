// lumetra: the stand-in for the document viewer.
//   lumetra /PIPE NAME [--busy N] [--ring NAME]... [--no-default-ring] [--inbox DIR] [--pdf DIR [--one-pdf NAME]]
//                      [--confine-pictures]
//   lumetra "PDF" /PNG /RES 96 /page N /run n /to "PNG" /x
//   lumetra FILE /reload
//   lumetra --join OUT.pdf PDF-OR-FOLDER...
//   lumetra --clean-inbox [DAYS]
//   lumetra --version
// LUMETRA_OPTIONS (space-separated) adds options to a /PIPE run, for viewers that a
// script starts with the fixed command line. With a display the received documents
// are shown in a window; with --pdf each is also written as a PDF.
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <cstdlib>
#include <iostream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QGuiApplication>

#include "qwerror.h"
#include "uinbox.h"
#include "ujobs.h"
#include "ujoin.h"
#include "updfrun.h"
#include "ureader.h"
#include "ureceived.h"
#include "uviewer.h"
#include "uipcnames.h"
#include "ummio.h"
#include "upipe.h"
#include "u4defs.h"
#include "updf.h"
#include "urender.h"
#include "uipcnames.h"
#include "uprocess.h"
#include "uprogress.h"
#include "ustr.h"
#include "ureload.h"

namespace fs = std::filesystem;

namespace {

struct TServeOptions {
    std::string pipe;
    int busy = 0;
    std::vector<std::string> rings;  // the pipe's own first, unless --no-default-ring
    std::string inbox;
    std::string pdf;  // folder of the PDFs, none when empty
    std::string onePdf;  // --one-pdf: every document into this one PDF of the folder
    bool ownInbox = false;  // the default folder, which lumetra keeps closed to others
};

constexpr const char* version = "lumetra 0.3";
// Requests between tarvik, viewers and this viewer, never logged nor answered "BUSY":
// the options of a viewer (asked by one that finds its pipe served); whether it stays
// after the job that started it; a job that shares it, and whether that job is through.
constexpr const char* optionsRequest = "LUMETRA OPTIONS";
constexpr std::string_view ownRequest = "LUMETRA ";
constexpr const char* exitRequest = "LUMETRA EXIT";
constexpr const char* failedExitRequest = "LUMETRA EXIT FAILED";  // the job failed or died
// Exit code of a viewer whose pipe another viewer serves with other options.
constexpr int otherOptionsExit = 3;
// How long a viewer that found its pipe claimed waits for the other to serve it.
constexpr int joinWaitMs = 10000;
// "EXIT" waits this long for the last documents before it answers "BUSY": within the
// time a client waits for its reply.
constexpr int exitWaitMs = 2000;
// "BUSY" answers for tests: a client retries every 10 ms, so this is minutes.
constexpr int maxBusy = 10000;
constexpr int maxDpi = 2400;
// The default inbox keeps what it filed for this many days (every run without --inbox adds to it).
constexpr int defaultInboxDays = 30;

struct TRenderOptions {
    std::string pdf, png;
    int page = 1;
    double dpi = 96;
};

// The socket of a viewer ended by a signal is removed, so that the pipe name is free.
char socketPath[4096];

void endBySignal(int sig) {
    unlink(socketPath);
    _exit(128 + sig);
}

void removeSocketOnSignals(const std::string& path) {
    path.copy(socketPath, sizeof socketPath - 1);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, endBySignal);
}

bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

int toInt(const std::string& s, const char* what, int lo, int hi) {
    int v = 0;
    if (!numberInRange(s, lo, hi, v))
        throw Exception(std::string(what) + " needs a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi) + ", not " + s);
    return v;
}

// The value after option i; raises when it is missing.
const std::string& valueAfter(const std::vector<std::string>& a, size_t& i) {
    if (i + 1 >= a.size()) throw Exception("option " + a[i] + " needs a value");
    return a[++i];
}

// A viewer started by one shard of a split job (tarvik --shard, which sets QW_SHARD) files
// under a folder of its own, so that the shards' numbered documents never meet.
void keepShardApart(TServeOptions& o) {
    const char* shard = std::getenv("QW_SHARD");
    if (!shard || !*shard) return;
    std::string s(shard);
    size_t slash = s.find('/');
    if (slash == 0 || slash == std::string::npos || slash + 1 == s.size() ||
        s.find_first_not_of("0123456789/") != std::string::npos || s.find('/', slash + 1) != std::string::npos)
        throw Exception("QW_SHARD is not K/N: " + s);
    std::string folder = "/shard-" + s.substr(0, slash) + "-of-" + s.substr(slash + 1);
    o.inbox += folder;
    if (!o.pdf.empty()) o.pdf += folder;
}

TServeOptions serveOptions(const std::vector<std::string>& a) {
    TServeOptions o;
    size_t i = 0;
    o.pipe = valueAfter(a, i);
    bool ownRing = true;
    for (++i; i < a.size(); ++i) {
        if (a[i] == "--busy") o.busy = toInt(valueAfter(a, i), "--busy", 0, maxBusy);
        else if (a[i] == "--ring") o.rings.push_back(valueAfter(a, i));
        else if (a[i] == "--inbox") o.inbox = valueAfter(a, i);
        else if (a[i] == "--pdf") o.pdf = valueAfter(a, i);
        else if (a[i] == "--one-pdf") o.onePdf = valueAfter(a, i);
        else if (a[i] == "--no-default-ring") ownRing = false;
        else if (a[i] == "--confine-pictures") setenv("QUENWICK_CONFINE_PICTURES", "1", 1);
        else throw Exception("unknown option " + a[i]);
    }
    if (!o.onePdf.empty() && o.pdf.empty()) throw Exception("--one-pdf needs --pdf DIR");
    if (ownRing) o.rings.insert(o.rings.begin(), jobRingName(o.pipe));
    if (o.inbox.empty()) {
        o.inbox = TInbox::defaultFolder();
        o.ownInbox = true;
        cleanInbox(o.inbox, defaultInboxDays);
    }
    keepShardApart(o);
    return o;
}

// What a job relies on of the viewer serving its pipe: where it reads and files.
std::string optionsText(const TServeOptions& o) {
    auto place = [](const std::string& dir) { return dir.empty() ? "" : fs::weakly_canonical(fs::absolute(dir)).string(); };
    std::string text = "inbox " + place(o.inbox) + "; pdf " + (o.pdf.empty() ? "none" : place(o.pdf)) + "; rings";
    if (!o.onePdf.empty()) text = "one pdf " + o.onePdf + "; " + text;
    if (picturesConfinedByEnvironment()) text = "pictures confined; " + text;
    for (const auto& r : o.rings) text += " " + r;
    return text;
}

// Another viewer serves the pipe: with the same options this one has nothing to do;
// with others a job would find its documents filed where it did not ask.
int joinServing(const TServeOptions& o) {
    // The viewer that claimed the pipe may still be opening its rings and folders.
    for (int waited = 0; !pipeServed(o.pipe) && waited < joinWaitMs; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TPipeClient c;
    c.Create("", o.pipe);
    std::string theirs = c.SendString(optionsRequest);
    if (theirs == optionsText(o)) return 0;
    std::cerr << "lumetra: the pipe " << o.pipe << " is served by a viewer with other options (" << theirs
              << "), not " << optionsText(o) << "\n";
    return otherOptionsExit;
}

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

// "EXIT" to the viewer's own pipe, as a script ends it, asked again while it is busy.
void exitOwnPipe(const std::string& pipe, const char* request, const std::function<void()>& betweenTries) {
    try {
        TPipeClient c;
        c.Create("", pipe);
        while (same(c.SendString(request), "BUSY")) betweenTries();
    } catch (const std::exception& e) {
        std::cerr << "lumetra: " << e.what() << "\n";
    }
}

// The tarvik that started this viewer (it says so in QW_RUNNER), or 0.
pid_t startingRunner() {
    pid_t pid = 0;
    const char* runner = std::getenv("QW_RUNNER");
    return runner && numberInRange(std::string_view(runner), pid_t(1), pid_t(INT_MAX), pid) && pid == getppid() ? pid : 0;
}

// What went wrong while serving, for the reply to "EXIT" and the exit code.
struct TTrouble {
    std::mutex lock;
    int notFiled = 0, notWritten = 0;
    bool other = false;
    std::string first;

    void note(int* count, int n, const std::string& why) {
        std::lock_guard hold(lock);
        if (count) *count += n;
        else other = true;
        if (first.empty()) first = why;
    }
    bool any() {
        std::lock_guard hold(lock);
        return other || notFiled > 0 || notWritten > 0;
    }
    // "OK", or "?" with what was lost and the first reason.
    std::string reply() {
        std::lock_guard hold(lock);
        if (!other && notFiled == 0 && notWritten == 0) return "OK";
        std::string r = "?";
        if (notFiled > 0) r += std::to_string(notFiled) + (notFiled == 1 ? " document" : " documents") + " not filed";
        if (notWritten > 0)
            r += (notFiled > 0 ? ", " : "") + std::to_string(notWritten) + (notWritten == 1 ? " PDF" : " PDFs") +
                 " not written";
        if (!first.empty()) r += (r.size() > 1 ? ": " : "") + first;
        return r;
    }
};

// What the viewer holds while it serves: rings, inbox, pipe, the reader threads.
struct TServing {
    const TServeOptions& o;
    std::vector<std::unique_ptr<Tmmio>> rings;
    TInbox inbox;
    std::unique_ptr<TPipeServer> server;
    std::atomic<bool> stopping{false};
    TTrouble trouble;
    std::vector<std::thread> readers;
    std::atomic<int> reading{0};
    // Documents filed but not yet written as PDF or shown.
    std::atomic<int> pending{0};
    std::atomic<bool> readersStarted{false};
    std::atomic<bool> answered{false};  // the pipe is no longer answered
    std::mutex bookLock;
    std::unique_ptr<TPdfBook> book;  // --one-pdf, until written
    // The places of the book's pages, when every document of it bore a record mark.
    std::vector<TPagePlace> bookPlaces;
    bool bookMarked = true;
    TSharingJobs sharing;
    // Without a window to keep open, the viewer that a tarvik started ends with its run.
    const bool stays = hasDisplay() && o.pdf.empty();
    const pid_t runner = startingRunner();
    std::thread runnerWatch;

    // Rings, inbox and PDF folder come first: a viewer that cannot use them ends
    // before its pipe exists.
    explicit TServing(const TServeOptions& options) : o(options), inbox(openRings(), o.ownInbox) {
        checkWritable(o.inbox);
        removeTemporaries(o.inbox);
        if (!o.pdf.empty()) {
            makeFolders(o.pdf, TfolderAccess::umask);
            checkWritable(o.pdf);
            if (!o.onePdf.empty()) book = std::make_unique<TPdfBook>(bookPath());
            else startPdfRun();
            removeTemporaries(o.pdf);
        }
        server = std::make_unique<TPipeServer>(o.pipe);
        removeSocketOnSignals(server->path());
        inbox.onMark = [this](std::string_view job, uint32_t last) { sharing.mark(job, last); };
        watchRunner();
    }
    ~TServing() {
        if (runnerWatch.joinable()) runnerWatch.join();
    }

    // A runner that ended without "EXIT" (a script error, a kill) ends this viewer as
    // "EXIT" would: what it received is filed and written first.
    void watchRunner() {
        if (stays || runner == 0) return;
        runnerWatch = std::thread([this] {
            while (!answered) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (getppid() == runner) continue;
                exitOwnPipe(o.pipe, failedExitRequest, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
                return;
            }
        });
    }

    // Every document up to n is done.
    void done(uint32_t n) {
        sharing.handled(n);
        --pending;
    }

    // The script's last request: "BUSY" until all it sent is done, so that its PDFs
    // are there when it ends, and while a job that shares the viewer is not through;
    // then whether all went well.
    std::string exitReply(bool& stop) {
        if (sharing.anyRunning()) return "BUSY";
        stop = finishWithin(exitWaitMs);
        if (!stop) return "BUSY";
        finishBook();
        if (pdfRun && !runFailed && !trouble.any()) pdfRun->endedWell();
        return trouble.reply();
    }

    std::string ownReply(const std::string& request) {
        const std::string_view what = std::string_view(request).substr(ownRequest.size());
        if (same(request, optionsRequest)) return optionsText(o);
        if (same(std::string(what), "STAYS")) return stays ? "yes" : "no";
        if (startsWithNoCase(what, "JOIN ")) {
            sharing.join(what.substr(5), inbox.nextNumber() - 1);
            return "OK";
        }
        if (startsWithNoCase(what, "DONE ")) return sharing.done(what.substr(5));
        return "?unknown request " + request;
    }

    std::string bookPath() const { return (fs::path(o.pdf) / o.onePdf).string(); }

    // This run's PDFs, and what a run before it that died or failed left in the folder
    // (PDFs it promised and did not write: other documents of a shared inbox belong to
    // other jobs' folders).
    std::unique_ptr<TPdfRun> pdfRun;
    bool runFailed = false;  // the job that started the viewer failed: its PDFs are leftovers
    void startPdfRun() {
        std::string notice;
        pdfRun = std::make_unique<TPdfRun>(o.pdf, o.inbox, owedPdfs(o.pdf), notice);
        for (size_t at = 0, end; (end = notice.find('\n', at)) != std::string::npos; at = end + 1)
            std::cerr << "lumetra: " << notice.substr(at, end - at) << "\n";
    }
    std::string owedMark(uint32_t n) const { return (fs::path(o.pdf) / ("." + numberedName(n, "pdf") + ".owed")).string(); }
    void owe(uint32_t n) const {
        if (o.pdf.empty() || book) return;
        const int fd = ::open(owedMark(n).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    void paid(uint32_t n) const {
        if (!o.pdf.empty() && !book) ::unlink(owedMark(n).c_str());
    }

    // The document's pages into the book (--one-pdf) or its own PDF.
    TpdfResult writePdf(uint32_t n, const std::string& path, std::string& error) {
        std::lock_guard hold(bookLock);
        if (!book) return writeReceivedPdf(o.pdf, n, path, error, pdfRun.get());
        std::unique_ptr<TDocument> doc;
        try {
            doc = readReceived(path);
        } catch (const std::exception& e) {
            error = path + " is not a page document (" + e.what() + "); it is not in " + bookPath();
            return pr_refused;
        }
        if (book->add(*doc, error)) {
            const std::vector<TPagePlace> places = pagePlaces(path, doc->pages);
            bookPlaces.insert(bookPlaces.end(), places.begin(), places.end());
            bookMarked = bookMarked && !places.empty();
            return pr_written;
        }
        error = "cannot write " + bookPath() + ": " + error;
        return pr_failed;
    }

    // The book is written once everything sent is done.
    void finishBook() {
        std::lock_guard hold(bookLock);
        if (!book) return;
        std::string error;
        if (!book->finish(error))
            trouble.note(&trouble.notWritten, book->documents(), "cannot write " + bookPath() + ": " + error);
        else if (bookMarked && !bookPlaces.empty() && !addPlaces(bookPath(), bookPlaces, error))
            trouble.note(&trouble.notWritten, book->documents(), error);
        book.reset();
    }

    const std::string& openRings() {
        for (const auto& name : o.rings) rings.push_back(std::make_unique<Tmmio>(name));
        return o.inbox;
    }
    // The job's ring holds, before any job of this viewer writes, only what a run before
    // left unread: its job sends those again when it is run again.
    int ringLeftovers = !rings.empty() && o.rings[0] == jobRingName(o.pipe) ? rings[0]->mmLeftDocuments() : 0;
    // Filed from a run before: no PDF of their own (its rerun sends them again).
    std::mutex leftoverLock;
    std::set<uint32_t> leftovers;
    bool leftover(uint32_t n) {
        std::lock_guard hold(leftoverLock);
        return leftovers.erase(n) > 0;
    }

    void startReaders() {
        reading = static_cast<int>(rings.size());
        for (size_t i = 0; i < rings.size(); ++i)
            readers.emplace_back([this, i] {
                TUnfiled unfiled;
                if (!readRing(*rings[i], o.rings[i], inbox, stopping, unfiled, i == 0 ? ringLeftovers : 0))
                    trouble.note(&trouble.notFiled, unfiled.count, unfiled.why);
                --reading;
            });
        readersStarted = true;
    }

    // Everything sent so far is done: the rings read to their end, every filed
    // document handled.
    bool finished() const { return readersStarted && reading == 0 && pending == 0; }

    // Stops reading once the rings are empty; true when all was done within `ms`.
    bool finishWithin(int ms) {
        stopping = true;
        for (int waited = 0; !finished() && waited < ms; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return finished();
    }

    // Answers the pipe until "EXIT" finds everything done.
    void answerPipe() {
        int busy = o.busy;
        server->run([&](const std::string& request, bool& stop) {
            // tarvik ending the viewer of a run whose script did not: "EXIT", unlogged.
            const bool ownExit = same(request, exitRequest) || same(request, failedExitRequest);
            if (same(request, failedExitRequest)) runFailed = true;
            if (startsWithNoCase(request, ownRequest) && !ownExit) return ownReply(request);
            std::string reply = "OK";
            if (busy > 0 && !ownExit) {
                --busy;
                reply = "BUSY";
            } else if (same(request, "EXIT") || ownExit) {
                reply = exitReply(stop);
            }
            if (ownExit) return reply;
            std::string error;
            if (!inbox.logRequest(request, reply, error)) {
                std::cerr << "lumetra: " << error << "\n";
                trouble.note(nullptr, 0, error);
            }
            return reply;
        });
        answered = true;
        stopReaders();
    }

    void stopReaders() {
        stopping = true;
        for (auto& t : readers)
            if (t.joinable()) t.join();
    }

    int exitCode() { return trouble.any() ? 1 : 0; }
};

// The received documents go to the PDF folder and the window on the main thread,
// in filing order; the pipe is answered on a thread of its own.
int serveWithQt(TServing& s, int argc, char** argv) {
    // The pipe is answered from the start; Qt may take a while to come up.
    std::unique_ptr<QGuiApplication> app;
    std::thread pipe([&] {
        s.answerPipe();
        // Queued after every document the readers handed over; the application
        // exists, as the readers start only once it does.
        QMetaObject::invokeMethod(app.get(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    const bool shown = hasDisplay();
    if (!shown) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt warns without a runtime folder: the user's private one of the pipes serves.
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); !r || !*r)
        setenv("XDG_RUNTIME_DIR", privateRuntimeFolder().c_str(), 1);
    app.reset(shown ? new QApplication(argc, argv) : new QGuiApplication(argc, argv));
    std::unique_ptr<TviewerWindow> window;
    if (shown) {
        window = std::make_unique<TviewerWindow>();
        window->show();
        // Closing the window ends the viewer as "EXIT" would.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(app.get(), &QGuiApplication::lastWindowClosed, [&s] {
            if (s.answered) return;  // the pipe has ended already: this is the quit
            // "BUSY" while documents wait for this thread: let it do them.
            exitOwnPipe(s.o.pipe, "EXIT", [] { QCoreApplication::processEvents(); });
        });
    }
    TProgress progress("lumetra", "documents done");
    // Done on the main thread, in filing order.
    auto handle = [&](uint32_t n, const std::string& path) {
        std::string error;
        const bool left = s.leftover(n);
        if (left && !s.o.pdf.empty())
            std::cerr << "lumetra: " << path << " was left unread in the ring by a run before; it is filed, and gets "
                      << "no PDF (a rerun sends it again)\n";
        const TpdfResult r = s.o.pdf.empty() || left ? pr_written : s.writePdf(n, path, error);
        if (r != pr_written) {
            progress.finish();
            std::cerr << "lumetra: " << error << "\n";
        }
        if (r == pr_failed) {
            s.trouble.note(&s.trouble.notWritten, 1, error);
            s.sharing.failed(n, error);
        } else {
            s.paid(n);
        }
        if (window) window->received(n, QString::fromStdString(path));
        progress.step();
        s.done(n);
    };
    s.inbox.onFiled = [&](uint32_t n, const std::string& path, std::string_view) {
        if (filingLeftover()) {
            std::lock_guard hold(s.leftoverLock);
            s.leftovers.insert(n);
        }
        s.owe(n);
        ++s.pending;
        QMetaObject::invokeMethod(app.get(), [&handle, n, path] { handle(n, path); }, Qt::QueuedConnection);
    };
    s.startReaders();
    app->exec();
    pipe.join();
    s.finishBook();
    progress.finish();
    return s.exitCode();
}

// Exit code 1 when something received could not be filed or written.
int serve(const TServeOptions& o, int argc, char** argv) {
    // Two viewers started at once: the claim lets one serve, the other joins it.
    TPipeClaim claim(o.pipe);
    if (!claim.owned()) return joinServing(o);
    TServing s(o);
    if (!o.pdf.empty() || hasDisplay()) return serveWithQt(s, argc, argv);
    TProgress progress("lumetra", "documents filed");
    s.inbox.onFiled = [&](uint32_t n, const std::string&, std::string_view) {
        progress.step();
        s.sharing.handled(n);
    };
    s.startReaders();
    s.answerPipe();
    return s.exitCode();
}

TRenderOptions renderOptions(const std::vector<std::string>& a) {
    TRenderOptions o;
    o.pdf = a[0];
    for (size_t i = 1; i < a.size(); ++i) {
        if (same(a[i], "/RES")) o.dpi = toInt(valueAfter(a, i), "/RES", 1, maxDpi);
        else if (same(a[i], "/page")) o.page = toInt(valueAfter(a, i), "/page", 1, INT_MAX);
        else if (same(a[i], "/to")) o.png = valueAfter(a, i);
        else if (same(a[i], "/run")) valueAfter(a, i);
        else if (!same(a[i], "/PNG") && !same(a[i], "/x")) throw Exception("unknown option " + a[i]);
    }
    if (o.png.empty()) throw Exception("no /to picture given");
    return o;
}

int render(const TRenderOptions& o) {
    std::string failure = renderPdfPage(o.pdf, o.page, o.dpi, o.png);
    if (failure.empty()) return 0;
    std::cerr << "lumetra: " << failure << "\n";
    return 2;
}

bool hasOption(const std::vector<std::string>& a, const char* option) {
    for (const auto& s : a)
        if (same(s, option)) return true;
    return false;
}

// The file viewer needs a screen (or Qt told to do without one, as the tests do).
int reload(const std::string& file, int argc, char** argv) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!hasDisplay() && !(platform && *platform)) throw Exception("no display to show " + file + " on");
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); !r || !*r)
        setenv("XDG_RUNTIME_DIR", privateRuntimeFolder().c_str(), 1);
    return showFile(file, argc, argv);
}

// --clean-inbox [DAYS]: the default inbox without what was filed before.
int cleanDefaultInbox(const std::vector<std::string>& a) {
    int days = defaultInboxDays;
    if (a.size() > 2 || (a.size() == 2 && !numberInRange(a[1], 0, 36500, days)))
        throw Exception("usage: lumetra --clean-inbox [DAYS from 0 to 36500]");
    const std::string folder = TInbox::defaultFolder();
    std::cout << "lumetra: removed " << cleanInbox(folder, days) << " documents filed more than " << days
              << " days ago from " << folder << "\n";
    return 0;
}

// --join OUT INPUT...: the shards' PDFs as the pages of one run.
int join(const std::vector<std::string>& a) {
    if (a.size() < 3) throw Exception("--join needs the joined PDF and at least one PDF or folder to join");
    std::string error;
    if (joinPdfs(a[1], std::vector<std::string>(a.begin() + 2, a.end()), error)) return 0;
    std::cerr << "lumetra: " << error << "\n";
    return 2;
}

std::vector<std::string> optionsFromEnvironment() {
    std::vector<std::string> words;
    const char* env = std::getenv("LUMETRA_OPTIONS");
    std::string word;
    for (const char* c = env ? env : ""; ; ++c) {
        if (*c && *c != ' ') {
            word += *c;
            continue;
        }
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (!*c) return words;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (!args.empty() && same(args[0], "/PIPE")) {
            std::vector<std::string> extra = optionsFromEnvironment();
            args.insert(args.end(), extra.begin(), extra.end());
            return serve(serveOptions(args), argc, argv);
        }
        if (!args.empty() && hasOption(args, "/PNG")) return render(renderOptions(args));
        if (args.size() == 2 && same(args[1], "/reload")) return reload(args[0], argc, argv);
        if (!args.empty() && args[0] == "--join") return join(args);
        if (!args.empty() && args[0] == "--clean-inbox") return cleanDefaultInbox(args);
        if (args.size() == 1 && args[0] == "--version") {
            std::cout << version << "\n";
            return 0;
        }
        throw Exception("usage: lumetra /PIPE NAME [--busy N] [--ring NAME] [--no-default-ring] [--inbox DIR]"
                        " [--pdf DIR [--one-pdf NAME]] [--confine-pictures] | lumetra PDF /PNG /RES 96 /page N /run n /to PNG /x"
                        " | lumetra FILE /reload | lumetra --join OUT.pdf PDF-OR-FOLDER... | lumetra --clean-inbox [DAYS]"
                        " | lumetra --version");
    } catch (const std::exception& e) {
        std::cerr << "lumetra: " << e.what() << "\n";
        return 2;
    }
}
