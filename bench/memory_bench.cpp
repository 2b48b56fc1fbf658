// Peak memory (max RSS) of `folant --check` on generated 2 MB and 8 MB
// documents, beside pugixml loading the same bytes into its DOM; each run is a
// fresh process. The processes are started by a launcher forked while this
// program is still small, since a child's peak counts what it inherited.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_check.h"
#include "UHTMLout.h"
#include "u4defs.h"
#include "utextlayout.h"

namespace {

// A folder per process id, so two runs at once write to different files.
const std::string folder = "/tmp/qw-memory-bench-" + std::to_string(getpid());
const char* const files[] = {"tiny.html", "doc2.html", "doc8.html"};
// Target sizes by file: 2 MiB is 2,097,152 bytes and 8 MiB 8,388,608; tiny.html's 0 is not used,
// main writes the single page as it is.
const size_t targetBytes[] = {0, 2u << 20, 8u << 20};

// Pipe ends to the launcher, set in main after the fork.
int toLauncher = -1, fromLauncher = -1;

// Command k: folant --check on files[k % 3], or (k >= 3) this program's pugixml load of it.
std::vector<std::string> command(int k, const std::string& self) {
    // k % 3 picks the file, so commands 0 and 3 both use tiny.html; k below 3 runs folant, the
    // rest run this program with --pugixml.
    const std::string file = folder + "/" + files[k % 3];
    const char* other = getenv("QW_FOLANT");  // another build's folant, for before-and-after figures
    // An empty QW_FOLANT counts as unset, falling back to the FOLANT path.
    if (k < 3) return {other && *other ? other : FOLANT, "--check", file};
    return {self, "--pugixml", file};
}

// Runs commands by number and answers with the peak RSS in KiB (negative: the exit status failed).
[[noreturn]] void launcher(int in, int out, const std::string& self) {
    int k;
    // Serves one int request at a time until the pipe closes or a read comes back short.
    while (read(in, &k, sizeof k) == sizeof k) {
        const std::vector<std::string> args = command(k, self);
        long answer = -1;
        const pid_t pid = fork();
        // The child sends its stderr to /dev/null and replaces itself with the command; if execv
        // returns, it exits with 127, which the parent reports as a failure.
        if (pid == 0) {
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        if (pid > 0 && wait4(pid, &status, 0, &usage) == pid)
            answer = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -usage.ru_maxrss - 1;
        if (write(out, &answer, sizeof answer) != sizeof answer) break;
    }
    // _exit leaves without running the exit handlers inherited from the parent.
    _exit(0);
}

long peakOf(int k) {
    long answer = -1;
    // Sends k and blocks for the answer; a short write or read gives -1, the same as a failed run.
    if (write(toLauncher, &k, sizeof k) != sizeof k || read(fromLauncher, &answer, sizeof answer) != sizeof answer) return -1;
    return answer;
}

const std::u16string prose =
    u"Now is the time for all good men to come to the aid of the party. The quick brown fox jumps over "
    u"the lazy dog, while sphinx of black quartz judges my vow; pack my box with five dozen liquor jugs. ";

// One A4 page of four text columns with a font change every few words, as the writer writes it.
std::string onePageDocument() {
    TDocument doc;
    doc.newDocument();
    doc.documentTitle = "Memory";
    int letter = 0;
    for (int c = 0; c < 4; ++c) {
        // Four columns on a two-by-two grid: c = 0, 1, 2, 3 go to (72, 96), (432, 96), (72, 576)
        // and (432, 576).
        const int d = doc.newColumn(72 + (c % 2) * 360, 96 + (c / 2) * 480);
        TDIV& div = doc.divs[size_t(d)];
        div.width = {3.5, ut_inch};
        for (int i = 0; i < 1500; ++i, ++letter) {
            // 1,500 letters per column with a break every 300th; letter counts on across columns,
            // so the prose and font pattern continue instead of restarting.
            const char16_t ch = i % 300 == 299 ? u'\r' : prose[size_t(letter) % prose.size()];
            // Letters go in blocks of 17, every third block bold Times New Roman and the rest
            // Arial; the size steps through 10, 11, 12 every 40 letters.
            const bool bold = (letter / 17) % 3 == 0;
            TfontFeatures f;
            if (bold) f.include(ffBold);
            addLetter(doc, lmInsert, d, ch, bold ? "Times New Roman" : "Arial", f, 10 + (letter / 40) % 3, 0, 0);
            ++div.divCursor.insPos;
        }
        TcolumnLayout layout;
        layout.layout(doc, d);
        layout.place();
    }
    return savetomemory(doc);
}

// The page repeated until the document reaches bytes.
std::string documentOf(const std::string& one, size_t bytes) {
    // Cuts the page from the first PAGE div through its end marker, then repeats it between the
    // header before and the tail after until the whole reaches bytes; the do loop adds at least
    // one copy.
    const size_t from = one.find("  <div class=\"PAGE\"");
    const std::string end = "</div><!-- PAGE1 -->\r\n\r\n";
    const size_t to = one.find(end) + end.size();
    const std::string pageText = one.substr(from, to - from);
    std::string doc = one.substr(0, from);
    do doc += pageText;
    while (doc.size() + (one.size() - to) < bytes);
    return doc + one.substr(to);
}

// Each file's size in MiB by name, for the counters and the summary.
std::map<std::string, double> fileMB;

void measure(benchmark::State& state, int k) {
    long kib = 0;
    for (auto _ : state) kib = peakOf(k);
    // A negative answer marks the run failed; the counter still records the value.
    if (kib < 0) qwbench::fail(state, "the command failed");
    state.counters["maxRSS_MB"] = double(kib) / 1024;
    state.counters["file_MB"] = fileMB[files[k % 3]];
}

// Command k's benchmark name.
const char* const names[] = {"BM_folant_check_tiny", "BM_folant_check_2MB", "BM_folant_check_8MB",
                             "BM_pugixml_dom_tiny",  "BM_pugixml_dom_2MB",  "BM_pugixml_dom_8MB"};

class PeakReporter : public benchmark::ConsoleReporter {
public:
    PeakReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> mb;
    // Keeps each run's maxRSS_MB counter by function name before handing the runs to the console.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto c = r.counters.find("maxRSS_MB");
            if (c != r.counters.end()) mb[r.run_name.function_name] = c->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The mode the launcher runs for commands 3 to 5: pugixml loads the file and the exit status,
    // 0 or 1, tells the launcher whether it loaded.
    if (argc == 3 && std::string(argv[1]) == "--pugixml") {
        pugi::xml_document d;
        return d.load_file(argv[2]) ? 0 : 1;
    }
    char self[4096];
    // The launcher runs this program again by its /proc/self/exe path; readlink does not terminate
    // the string, so the byte is added.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 2;
    self[n] = 0;
    int down[2], up[2];
    if (pipe(down) || pipe(up)) return 2;
    // The fork happens before Qt starts and before the documents are built, so the launcher and
    // its children start from the small process.
    const pid_t launcherPid = fork();
    if (launcherPid == 0) {
        close(down[1]);
        close(up[0]);
        launcher(down[0], up[1], self);
    }
    close(down[0]);
    close(up[1]);
    toLauncher = down[1];
    fromLauncher = up[0];

    // Overwrite 1 here: the offscreen platform is used even if another is set.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    mkdir(folder.c_str(), 0700);
    const std::string one = onePageDocument();
    for (int k = 0; k < 3; ++k) {
        const std::string doc = k == 0 ? one : documentOf(one, targetBytes[k]);
        std::ofstream(folder + "/" + files[k], std::ios::binary) << doc;
        fileMB[files[k]] = doc.size() / 1048576.0;
    }
    for (int k = 0; k < 6; ++k)
        benchmark::RegisterBenchmark(names[k], [k](benchmark::State& s) { measure(s, k); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    PeakReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The one-page run is the baseline: the summary subtracts it from each folant peak and divides
    // the rest by the file size.
    const double base = reporter.mb["BM_folant_check_tiny"];
    for (const char* size : {"2MB", "8MB"}) {
        const double ours = reporter.mb[std::string("BM_folant_check_") + size];
        const double peer = reporter.mb[std::string("BM_pugixml_dom_") + size];
        const double file = fileMB[size[0] == '2' ? "doc2.html" : "doc8.html"];
        if (ours > 0 && peer > 0)
            std::printf("%s document (%.2f MB): folant --check %.1f MB, pugixml DOM %.1f MB, ratio %.1f; "
                        "folant above its one-page run %.1f MB = %.1f x the file\n",
                        size, file, ours, peer, ours / peer, ours - base, (ours - base) / file);
    }
    // Closing the request pipe ends the launcher's read loop; waitpid then reaps it before the
    // files are removed.
    close(toLauncher);
    waitpid(launcherPid, nullptr, 0);
    for (const char* f : files) unlink((folder + "/" + f).c_str());
    rmdir(folder.c_str());
    benchmark::Shutdown();
    return qwbench::exitCode();
}
