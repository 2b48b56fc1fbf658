// PDF output as whole processes, beside headless Chromium printing the same files:
// - the generated 200-page document through folant --pdf, and through Chromium;
// - invoices through tarvik -> ring -> lumetra --pdf, and each invoice file printed by
//   Chromium, per invoice; with lumetra's peak memory (max RSS) at two run lengths.
// Figures are per wall-clock second and per CPU second of every process involved
// (children included), so that Chromium's helper processes count; the goal is
// measured per CPU second, the 200-page figures summed over ten runs of folant and three
// of Chromium. QW_INVOICES (default 1000) and QW_CHROMIUM_FILES (default 10: every
// Chromium start takes seconds) set the run lengths.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "bench_check.h"
#include "bench_process.h"
#include "bench_document.h"
#include "ummio.h"
#include "uprocess.h"
#include "upipe.h"

namespace fs = std::filesystem;

namespace {

const fs::path work = "/tmp/quenwick-bench/pdf";

struct Tcost {
    double wall = 0, cpu = 0;
    long maxRssKb = 0;
    int exitCode = -1;
};

double cpuOf(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

pid_t start(const std::string& program, const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for a program that starts no helpers; its own and its waited-for children's CPU time and peak memory.
Tcost finish(pid_t pid, std::chrono::steady_clock::time_point began) {
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    Tcost c;
    c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    c.cpu = cpuOf(u);
    c.maxRssKb = u.ru_maxrss;
    c.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
}

// A run over its whole process tree (Chromium's helpers included).
Tcost run(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    qwbench::Tusage u;
    Tcost c;
    c.wall = std::abs(qwbench::runTimed(all, "", u, &c.exitCode));
    c.cpu = u.cpu;
    c.maxRssKb = u.kib;
    return c;
}

void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The print settings a user picks in the browser: the document's paper, no margins.
std::string forChromium(std::string text) {
    const size_t at = text.find("</head>");
    if (at != std::string::npos) text.insert(at, "<style>@page{size:8.267in 11.69in;margin:0} body{margin:0}</style>");
    return text;
}

Tcost chromiumPrint(const fs::path& html, const fs::path& pdf) {
    return run(CHROMIUM, {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
                          "--no-pdf-header-footer", "--user-data-dir=" + (work / "profile").string(),
                          "--print-to-pdf=" + pdf.string(), "file://" + html.string()});
}

int envNumber(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// Units and CPU seconds summed over a benchmark's runs: one run's figure moves by a third
// on a virtual machine, with the host's memory.
struct Ttotal {
    double units = 0, cpu = 0, wall = 0;
};
std::map<std::string, Ttotal> totals;

double perCpu(const std::string& name) { return totals[name].units / totals[name].cpu; }

void report(benchmark::State& state, const std::string& name, const Tcost& c, double units, const char* unit) {
    state.SetIterationTime(c.wall);
    Ttotal& t = totals[name];
    t.units += units;
    t.cpu += c.cpu;
    t.wall += c.wall;
    state.counters[std::string(unit) + "/s"] = t.units / t.wall;
    state.counters[std::string(unit) + "/cpu_s"] = t.units / t.cpu;
}

void BM_folant_pdf_200_pages(benchmark::State& state) {
    const fs::path html = work / "pages200.html", pdf = work / "pages200.pdf";
    writeFile(html, generatedDocument(html.c_str()));
    for (auto _ : state) {
        const Tcost c = run(FOLANT, {"--pdf", html.string(), pdf.string()});
        if (c.exitCode != 0) qwbench::fail(state, "folant --pdf failed");
        report(state, "folant", c, pageCount, "pages");
    }
}
BENCHMARK(BM_folant_pdf_200_pages)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_chromium_pdf_200_pages(benchmark::State& state) {
    const fs::path html = work / "pages200-chromium.html", pdf = work / "pages200-chromium.pdf";
    writeFile(html, forChromium(generatedDocument(html.c_str())));
    for (auto _ : state) {
        const Tcost c = chromiumPrint(html, pdf);
        if (c.exitCode != 0 || !fs::exists(pdf)) qwbench::fail(state, "chromium printed nothing");
        report(state, "chromium", c, pageCount, "pages");
    }
}
BENCHMARK(BM_chromium_pdf_200_pages)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

std::map<int, long> lumetraRssKb;  // peak memory of lumetra by invoice count

// n invoices filled by tarvik into the ring, written as PDF by a lumetra started here
// (so that its CPU time and peak memory are its own); the cost of both processes.
void BM_tarvik_lumetra_pdf(benchmark::State& state) {
    const int n = int(state.range(0));
    const fs::path dir = work / ("invoices" + std::to_string(n));
    fs::remove_all(dir);
    fs::create_directories(dir / "run");
    chmod((dir / "run").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    const std::string ring = "qwbench" + std::to_string(getpid()) + "x" + std::to_string(n), pipe = "BENCHPDF";
    writeFile(dir / "fill.lua", "for i = 1, " + std::to_string(n) + " do html('" QW_SOURCE_DIR
              "/examples/invoice.html', {customer = 'Customer ' .. i, invoice = string.format('2026-%04d', i)}, '" +
              ring + "') end\nhtml('', nil, '" + ring + "')\n");
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        const pid_t viewer = start(LUMETRA, {"/PIPE", pipe, "--no-default-ring", "--ring", ring, "--inbox",
                                             (dir / "inbox").string(), "--pdf", (dir / "pdf").string()});
        viewerInputIdle(viewer, pipe, 10000);
        const Tcost filler = run(TARVIK, {(dir / "fill.lua").string()});
        TPipeClient client;
        client.Create("", pipe);
        while (client.SendString("EXIT") == "BUSY") std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Tcost c = finish(viewer, began);
        lumetraRssKb[n] = c.maxRssKb;
        c.cpu += filler.cpu;
        if (filler.exitCode != 0 || c.exitCode != 0 || !fs::exists(dir / "pdf" / "000001.pdf"))
            qwbench::fail(state, "tarvik or lumetra failed");
        size_t pdfs = 0;
        for (const auto& e : fs::directory_iterator(dir / "pdf")) pdfs += e.path().extension() == ".pdf";
        if (pdfs != size_t(n)) qwbench::fail(state, "PDFs missing");
        report(state, "lumetra" + std::to_string(n), c, n, "invoices");
        state.counters["lumetra_max_rss_MB"] = double(c.maxRssKb) / 1024;
    }
    Tmmio::unlinkRing(ring);
}
BENCHMARK(BM_tarvik_lumetra_pdf)->Arg(100)->Arg(envNumber("QW_INVOICES", 1000))->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Chromium printing filled invoice files, one process each, as a batch would run it.
void BM_chromium_invoices(benchmark::State& state) {
    const int n = int(state.range(0));
    const fs::path dir = work / "chromium-invoices";
    fs::create_directories(dir);
    const std::string invoice = forChromium(readAll(QW_SOURCE_DIR "/examples/invoice.html"));
    for (int i = 1; i <= n; ++i) writeFile(dir / ("invoice" + std::to_string(i) + ".html"), invoice);
    for (auto _ : state) {
        Tcost total;
        for (int i = 1; i <= n; ++i) {
            const Tcost c = chromiumPrint(dir / ("invoice" + std::to_string(i) + ".html"),
                                          dir / ("invoice" + std::to_string(i) + ".pdf"));
            if (c.exitCode != 0) qwbench::fail(state, "chromium failed");
            total.wall += c.wall;
            total.cpu += c.cpu;
        }
        report(state, "chromium-invoices", total, n, "invoices");
    }
}
BENCHMARK(BM_chromium_invoices)->Arg(envNumber("QW_CHROMIUM_FILES", 10))->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    fs::create_directories(work);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto ratio = [](const std::string& ours, const std::string& peer, const char* what) {
        if (totals.count(ours) && totals.count(peer))
            std::printf("%-40s %10.1f per CPU s   Chromium %8.2f per CPU s   ratio %.1f\n", what, perCpu(ours),
                        perCpu(peer), perCpu(ours) / perCpu(peer));
    };
    ratio("folant", "chromium", "pages, 200-page document");
    for (const auto& [n, kb] : lumetraRssKb) {
        ratio("lumetra" + std::to_string(n), "chromium-invoices",
              ("invoices, tarvik -> lumetra, " + std::to_string(n)).c_str());
        std::printf("lumetra max RSS over %d invoices: %.1f MB\n", n, double(kb) / 1024);
    }
    benchmark::Shutdown();
    return qwbench::exitCode();
}
