// Filling a 50 KB invoice template with 30 field markers from 10,000 CSV records,
// three ways, and reading the CSV beside python3's csv module. Beside them the badge
// example (eight badges with a QR code each to a sheet) for 10,000 people, run by the
// real tarvik: to files through QWreplaceElement, and through html to a reader process.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bench_check.h"
#include "QWLua.h"
#include "ummio.h"
#include "ufill.h"
#include "vucsv.h"
#include "ufile.h"

#include <chrono>
#include <csignal>

namespace {

// Must equal the three pages of ten columns in makeTemplate, whose markers are f01 to f30; makeCsv
// writes this many columns, so every marker has a field.
constexpr int fieldCount = 30;
constexpr int recordCount = 10000;
// Keyed by short names such as "qw", "fill" or "shards_2" that main's ratio lines look up; a
// benchmark that did not run leaves its key absent and its ratios unprinted.
std::map<std::string, double> rates;  // figure per benchmark, for the ratios

// Process CPU time: steadier than the wall clock on a shared machine.
double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Whole seconds plus nanoseconds, so 2 s and 250,000,000 ns give 2.25.
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string readAll(const std::string& path) {
    // Binary mode keeps the CRLF line endings byte for byte, which the template and CSV sizes
    // printed by main depend on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Zero-padded to two digits: 7 gives "f07" and 30 gives "f30", matching the CSV header names
// written by makeCsv.
std::string fieldName(int j) {
    char n[16];
    snprintf(n, sizeof n, "f%02d", j);
    return n;
}

// The trailing comment is "TAG#" when kind[1] is 'A' (as in "TAG") and "#" otherwise (as in
// "TEXT"), so run("TAG", 9, x) ends with "<!-- TAG#9" followed by CRLF and "   -->".
std::string run(const char* kind, int id, const std::string& text) {
    return "<span style=\"font: normal normal 10pt 'Arial';color:black;\" class=\"TEXT\" id=\"" + std::string(kind) +
           std::to_string(id) + "\">" + text + "</span><!-- " + (kind[1] == 'A' ? "TAG#" : "#") + std::to_string(id) +
           "\r\n   -->";
}

// The example invoice's prologue, then three pages of ten columns, each column with
// filler runs and one field marker.
std::string makeTemplate() {
    std::string invoice = readAll(QW_SOURCE_DIR "/examples/invoice.html");
    // Keeps the invoice up to and including the " <body>" line and its CRLF, nine characters, so
    // the file must contain that exact line.
    std::string t = invoice.substr(0, invoice.find(" <body>\r\n") + 9);
    // runs numbers spans across the whole template; m numbers paragraphs and is also the number of
    // the one field marker each paragraph holds.
    int runs = 0, m = 0;
    for (int page = 1; page <= 3; ++page) {
        t += "  <div class=\"PAGE\" id=\"PAGE" + std::to_string(page) + "\" >\r\n  <!-- ************ -->\r\n";
        for (int col = 1; col <= 10; ++col) {
            std::string id = "PAGE" + std::to_string(page) + "COLUMN" + std::to_string(col);
            // Each column sits col inches from the top, so column 3 gets "top: 3.00in".
            t += "    <div style=\"width: 3.000in; position:absolute; top: " + std::to_string(col) +
                 ".00in; left: 1.00in;\" class=\"COLUMN\" id=\"" + id + "\">\r\n";
            t += "      <div style=\"line-height:8px;text-align: left;\" class=\"PARAGRAPH\" id=\"PARAGRAPH" + std::to_string(++m) + "\">\r\n";
            // Eight filler runs then one tagged run per paragraph: 9 runs a paragraph, 270 in all
            // over 30 paragraphs.
            for (int k = 0; k < 8; ++k) t += run("TEXT", ++runs, "Lorem ipsum dolor sit amet, consectetur.");
            // The space before ">" in the anchor is what BM_PureLuaGsub's pattern expects, so both
            // fillers find the same 30 markers.
            t += run("TAG", ++runs, "<a data-lmfield=\"" + fieldName(m) + "\" >Field</a>");
            t += "</div><!-- PARAGRAPH" + std::to_string(m) + " -->\r\n    </div><!-- id=\"" + id + "\" -->\r\n\r\n";
        }
        t += "  </div><!-- PAGE" + std::to_string(page) + " -->\r\n\r\n";
    }
    return t + " </body>\r\n</html>\r\n";
}

std::string makeCsv() {
    std::string c;
    // The comma is added only from the second name on, giving the header "f01,f02,...,f30".
    for (int j = 1; j <= fieldCount; ++j) c.append(j > 1 ? "," : "").append(fieldName(j));
    c += "\r\n";
    for (int r = 1; r <= recordCount; ++r) {
        for (int j = 1; j <= fieldCount; ++j) {
            if (j > 1) c += ",";
            std::string n = std::to_string(r);
            // Columns divisible by 5 are quoted and hold a comma, those divisible by 7 hold
            // non-ASCII letters, the rest hold & < > for the escapers; no column up to 30 is
            // divisible by both. For record 3: column 10 is "Name, 3" in quotes, 14 is "Zoë
            // Ångström 3", 2 is "Value 3 & <2>".
            c += j % 5 == 0 ? "\"Name, " + n + "\"" : j % 7 == 0 ? "Zoë Ångström " + n : "Value " + n + " & <" + std::to_string(j) + ">";
        }
        c += "\r\n";
    }
    return c;
}

struct Files {
    std::string dir, templ, csv;
    Files() {
        // The process id in the folder name keeps concurrent benchmark processes from sharing
        // files.
        dir = (std::filesystem::temp_directory_path() / ("tarvik-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        templ = dir + "/invoice.html";
        csv = dir + "/records.csv";
        // Each temporary stream is closed at the end of its statement, so both files are complete
        // before any benchmark opens them.
        std::ofstream(templ, std::ios::binary) << makeTemplate();
        std::ofstream(csv, std::ios::binary) << makeCsv();
    }
    // Removes the whole folder, including the labels and load files that BM_FileRoute writes under
    // it.
    ~Files() { std::filesystem::remove_all(dir); }
};

const Files& files() {
    // Built on first use (main's size printout) and destroyed at program exit, after every
    // benchmark.
    static Files f;
    return f;
}

// "&" is replaced first so the "&" of "&lt;" and "&gt;" is not escaped again; the outer
// parentheses keep only gsub's string and drop its count.
const char* luaEscape =
    "local function esc(v) return (v:gsub('&', '&amp;'):gsub('<', '&lt;'):gsub('>', '&gt;')) end\n";

// Runs a Lua filler in the script host once per iteration; each run fills every record.
void runLua(benchmark::State& state, const char* key, const std::string& body) {
    // Paths are pasted into single-quoted Lua strings, so they must not contain a single quote or
    // backslash.
    std::string script = "local CSV, TEMPLATE = " + std::string("'") + files().csv + "', '" + files().templ + "'\n" +
                         luaEscape + body;
    double docs = 0, seconds = 0;
    for (auto _ : state) {
        // A fresh host each iteration so no Lua state carries over; its construction is outside
        // the timed span.
        TQWLua host;
        double t0 = cpuSeconds();
        // On an error the message on top of the Lua stack is reported and the benchmark stops.
        if (host.doString(script) != LUA_OK) {
            qwbench::fail(state, host.topText().c_str());
            return;
        }
        seconds += cpuSeconds() - t0;
        // Every script ends with "return n", the record count, which doString leaves on top of the
        // stack.
        docs += double(lua_tointeger(host.state(), -1));
    }
    // Documents over summed CPU time: two iterations of 10,000 records in 4 s give 5,000.
    state.counters["docs_per_s"] = docs / seconds;
    rates[key] = docs / seconds;
}

void BM_QWreplaceElement(benchmark::State& state) {
    // Each field name is searched repeatedly until the search returns a negative index, so every
    // marker carrying that name is replaced. The document is saved in three parts into one memory
    // stream, and the fill is reset before the next record.
    runLua(state, "qw",
           "local csv, fill, s = csvopen(CSV), QWHTML{filename = TEMPLATE}, QWmemoryStream{}\n"
           "local n = 0\n"
           "while true do\n"
           "  local r = csvrecord(csv)\n"
           "  if not r then break end\n"
           "  for name, v in pairs(r) do\n"
           "    local i = QWfindAttribute(fill, 'data-lmfield', name)\n"
           "    while i >= 0 do QWreplaceElement(fill, i, esc(v)) i = QWfindAttribute(fill, 'data-lmfield', name) end\n"
           "  end\n"
           "  QWsavePrologue(fill, {s}) QWsaveBody(fill, {s}) QWsaveEpilogue(fill, {s})\n"
           "  QWReset(fill)\n"
           "  n = n + 1\n"
           "end\n"
           "return n\n");
}

void BM_PureLuaGsub(benchmark::State& state) {
    // "%-" escapes the hyphen, a pattern character in Lua; ".-" matches lazily so each marker ends
    // at its own "</a>"; a name absent from the record becomes an empty string. The filled text is
    // discarded and only the count is returned.
    runLua(state, "lua",
           "local f = io.open(TEMPLATE, 'rb') local template = f:read('a') f:close()\n"
           "local csv, n = csvopen(CSV), 0\n"
           "while true do\n"
           "  local r = csvrecord(csv)\n"
           "  if not r then break end\n"
           "  local doc = template:gsub('<a data%-lmfield=\"(.-)\" >.-</a>', function(name) return esc(r[name] or '') end)\n"
           "  n = n + 1\n"
           "end\n"
           "return n\n");
}

std::string escaped(const std::string& v) {
    std::string r;
    // One character at a time, so the "&" of an inserted entity is never seen again; it matches
    // the Lua esc function.
    for (char c : v) r += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return r;
}

void BM_TfillTypeMailmerge(benchmark::State& state) {
    double docs = 0, seconds = 0;
    for (auto _ : state) {
        // The timed span includes parsing and indexing the template and opening the CSV, as the
        // Lua scripts also load both inside theirs.
        double t0 = cpuSeconds();
        TfillType t(readAll(files().templ));
        t.parse();
        t.fillIndex();
        auto csv = TCSV::create1(files().csv, ',', true);
        TMemoryStream ms;
        TStringList dictionary;
        while (csv->readline()) {
            dictionary.clear();
            for (size_t k = 0; k < csv->fields.size() && k < csv->fieldnames.size(); ++k)
                dictionary.push_back(csv->fieldnames[k] + "=" + escaped(csv->fields[k]));
            // Cleared per record so the buffer holds exactly one filled document.
            ms.data.clear();
            t.mailmerge(dictionary, ms.data);
            docs += 1;
        }
        seconds += cpuSeconds() - t0;
    }
    state.counters["docs_per_s"] = docs / seconds;
    rates["fill"] = docs / seconds;
}

void BM_TCSV(benchmark::State& state) {
    // bytes is the file size; each iteration's rate is megabytes (10^6 bytes) over its CPU time,
    // and only the best is kept: a 12 MB file read in 0.1 s gives 120.
    double bytes = double(std::filesystem::file_size(files().csv)), best = 0;
    for (auto _ : state) {
        double t0 = cpuSeconds();
        auto csv = TCSV::create1(files().csv, ',', true);
        while (csv->readline()) benchmark::DoNotOptimize(csv->fields.data());
        best = std::max(best, bytes / 1e6 / (cpuSeconds() - t0));
    }
    state.counters["MB_per_s"] = best;
    rates["tcsv"] = best;
}

// python3's csv module reading the same file, timed inside python in CPU time (best of three).
void BM_Python3Csv(benchmark::State& state) {
    // The Python program is passed in double quotes and uses only single quotes inside; the CSV
    // path follows as sys.argv[1]. Opening with newline='' leaves the CRLF endings to the csv
    // reader, and the script prints one number, its best of three.
    const std::string cmd =
        "python3 -c \"import csv,os,sys,time\n"
        "f=sys.argv[1]; size=os.path.getsize(f); best=0\n"
        "for _ in range(3):\n"
        "  t=time.process_time()\n"
        "  with open(f, newline='', encoding='utf-8') as h:\n"
        "    for row in csv.reader(h): pass\n"
        "  best=max(best, size/1e6/(time.process_time()-t))\n"
        "print(best)\" '" + files().csv + "'";
    double best = 0;
    for (auto _ : state) {
        FILE* p = popen(cmd.c_str(), "r");
        double rate = 0;
        // A missing process or unreadable output marks the benchmark failed and leaves rate at 0.
        if (!p || fscanf(p, "%lf", &rate) != 1) qwbench::fail(state, "python3 failed");
        if (p) pclose(p);
        best = std::max(best, rate);
    }
    state.counters["MB_per_s"] = best;
    rates["python"] = best;
}

// ---- the badge example

constexpr int peopleCount = 10000;
// Sheets per run are the people divided by this, rounded up.
constexpr int badgesPerSheet = 8;

std::string runnerFolder() {
    // The runner binary is looked for in a "runner" folder beside the folder holding this
    // executable, found through the Linux /proc/self/exe link.
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/runner/";
}

// The example's template and script beside 10,000 people, on a memory file system when
// there is one so that the figures are the runner's, not the disk's.
struct BadgeFiles {
    std::string dir;
    BadgeFiles() {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        dir = (base / ("badge-bench-" + std::to_string(getpid()))).string();
        // Creates the run folder and its "out" subfolder in one call.
        std::filesystem::create_directories(dir + "/out");
        for (const char* f : {"badges.html", "badges.lua"})
            std::filesystem::copy_file(std::string(QW_SOURCE_DIR "/examples/") + f, dir + "/" + f);
        std::ofstream csv(dir + "/people.csv", std::ios::binary);
        csv << "name,company,role,email\n";
        for (int i = 1; i <= peopleCount; ++i)
            csv << "Person " << i << " Ångström,\"Stark & Sons <R&D>, " << i << "\",Attendee,p" << i << "@example.com\n";
    }
    ~BadgeFiles() { std::filesystem::remove_all(dir); }
};

const BadgeFiles& badgeFiles() {
    // Built once on first use and removed at program exit, shared by every badge benchmark.
    static BadgeFiles f;
    return f;
}

// One tarvik run; false when it failed. CPU seconds of the child (user + system).
bool runTarvik(const std::vector<std::string>& args, double& cpu, double& wall) {
    std::string tarvik = runnerFolder() + "tarvik";
    timespec t0, t1;
    // Wall time runs from before the fork to after the wait, so it includes process start-up.
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid == 0) {
        // The argument strings are the parent's, copied into the child by fork, so their pointers
        // stay valid until execv.
        std::vector<char*> argv{const_cast<char*>(tarvik.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The child's output is discarded so it does not mix with the benchmark report; exit codes
        // 126 and 127 mark a failed redirect or exec, which the parent reads as failure.
        if (!freopen("/dev/null", "w", stdout)) _exit(126);
        execv(tarvik.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage use{};
    // wait4 fills in the resource use of this child alone.
    wait4(pid, &status, 0, &use);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    // Seconds and microseconds are summed separately: 1 s 600,000 µs of user and 0 s 500,000 µs of
    // system time give 1 + 1.1 = 2.1.
    cpu = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    // A negative nanosecond difference is balanced by the seconds: 2 s 100 ns to 3 s 50 ns gives 1
    // − 0.00000005.
    wall = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) / 1e9;
    // True only for a normal exit with status 0; a child killed by a signal counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void reportBadges(benchmark::State& state, const char* key, double cpu, double wall) {
    // Every counter divides by the CPU or wall seconds summed over all iterations.
    double sheets = double(state.iterations()) * (peopleCount + badgesPerSheet - 1) / badgesPerSheet;
    state.counters["sheets_per_s"] = sheets / cpu;
    state.counters["badges_per_s"] = double(state.iterations()) * peopleCount / cpu;
    state.counters["wall_badges_per_s"] = double(state.iterations()) * peopleCount / wall;
    rates[key] = sheets / cpu;
}

// The example itself: QWreplaceElement, QWescape, QWbcEncode, one file per sheet.
void BM_BadgesQWreplaceElement(benchmark::State& state) {
    const BadgeFiles& f = badgeFiles();
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        double c = 0, w = 0;
        // A failure is reported but the run's times are still added.
        if (!runTarvik({f.dir + "/badges.lua", f.dir + "/out"}, c, w)) qwbench::fail(state, "badges.lua failed");
        cpu += c;
        wall += w;
    }
    reportBadges(state, "badges_qw", cpu, wall);
}

// The same sheets through html: values escaped by html, the QR codes placed by the page
// field. With a ring name (arg[2]) a reader process of the benchmark takes the documents;
// with a pipe name (arg[3]) the job starts its own lumetra, which files them from the
// job's own ring.
const char* badgesHtml = R"(local dir, ring, pipeName = arg[1], arg[2], arg[3]
local viewer = pipeName and QWPipe{Name = pipeName}
local function send(fields)
  if viewer then return html(dir .. "/badges.html", fields) end
  return html(dir .. "/badges.html", fields, ring)
end
local qr = QWbarCode{fontLibrary = cmd.str0 .. "barcodes.zip"}
local csv = csvopen(dir .. "/people.csv")
local place = {}
for slot = 1, 8 do
  local left, top = slot % 2 == 1 and 0.63 or 4.13, 1.30 + 2.25 * ((slot - 1) // 2)
  place[slot] = string.format('<div style="width: 1.000in; position:absolute; top: %.2fin; left: %.2fin;"'
    .. ' class="COLUMN" id="QR%d">', top + 0.35, left + 2.35, slot)
end
local done = false
while not done do
  local fields, codes = {}, {}
  for slot = 1, 8 do
    local p = csvrecord(csv)
    if not p then done = true break end
    fields["name" .. slot], fields["company" .. slot], fields["role" .. slot] = p.name, p.company, p.role
    fields["qr" .. slot] = ""
    codes[#codes + 1] = place[slot] .. QWbcEncode(qr, p.name .. "\n" .. p.company .. "\n" .. p.email, {35}) .. "</div>"
  end
  if #codes > 0 then
    for slot = #codes + 1, 8 do fields["name" .. slot], fields["qr" .. slot] = "", "" end
    fields.PAGE1__ = table.concat(codes)
    if not send(fields) then error("html failed") end
  end
end
if viewer then
  html("", nil)
  local reply = QWsend(viewer, "EXIT")
  if reply ~= "OK" then error("the viewer answered " .. reply) end
else
  html("", nil, ring)
end
)";

void writeBadgesHtml(const BadgeFiles& f) {
    // Both html benchmarks rewrite the same script, so either one can run alone.
    std::ofstream(f.dir + "/badges-html.lua", std::ios::binary) << badgesHtml;
}

void BM_BadgesHtml(benchmark::State& state) {
    const BadgeFiles& f = badgeFiles();
    writeBadgesHtml(f);
    // The process id in the ring name keeps concurrent benchmark processes apart.
    std::string ring = "badgebench-" + std::to_string(getpid());
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        // Any ring left from a previous iteration is removed, then one is created by name and its
        // handle dropped at once; the reader opens the ring again by that name.
        Tmmio::unlinkRing(ring);
        { Tmmio create(ring); }
        pid_t reader = fork();
        // The reader child only drains messages, ignoring their payloads, and exits 0 at the
        // last-document message or 1 when a read fails.
        if (reader == 0) {
            Tmmio r(ring);
            for (;;) {
                uint8_t kind = 0;
                std::string_view payload;
                if (!mmGetMessage(r.mmWaitforRead(), kind, payload)) _exit(1);
                if (kind == mk_lastDocument) _exit(0);
            }
        }
        double c = 0, w = 0;
        // The script gets the folder as arg[1] and the ring as arg[2]; with no arg[3] it sends
        // every sheet to the ring.
        if (!runTarvik({f.dir + "/badges-html.lua", f.dir, ring}, c, w)) qwbench::fail(state, "html badges failed");
        // The reader is reaped before the next iteration unlinks and recreates the ring.
        waitpid(reader, nullptr, 0);
        cpu += c;
        wall += w;
    }
    Tmmio::unlinkRing(ring);
    reportBadges(state, "badges_html", cpu, wall);
}

// The viewer route as a job runs it: tarvik starts lumetra on a pipe of its own, sends
// every sheet through the job's own ring and waits for "EXIT", by which time lumetra has
// filed every sheet. Wall time counts: the two processes share the cores.
void BM_BadgesViewerRoute(benchmark::State& state) {
    const BadgeFiles& f = badgeFiles();
    writeBadgesHtml(f);
    // Integer ceiling: (10000 + 7) / 8 = 1250 sheets a run.
    const int sheets = (peopleCount + badgesPerSheet - 1) / badgesPerSheet;
    double cpu = 0, wall = 0;
    // The counter gives every iteration its own inbox and pipe name.
    int run = 0;
    for (auto _ : state) {
        std::string inbox = f.dir + "/inbox" + std::to_string(++run);
        std::string pipe = "badgebench-" + std::to_string(getpid()) + "-" + std::to_string(run);
        // The run inherits the environment through fork and execv, so the processes the job starts
        // get this inbox.
        setenv("LUMETRA_OPTIONS", ("--inbox " + inbox).c_str(), 1);
        double c = 0, w = 0;
        // arg[2] is empty and arg[3] names the pipe, so the script takes its viewer branch.
        if (!runTarvik({f.dir + "/badges-html.lua", f.dir, "", pipe}, c, w)) qwbench::fail(state, "the viewer route failed");
        // Removed again so later benchmarks do not inherit it.
        unsetenv("LUMETRA_OPTIONS");
        int filed = 0;
        // Each entry adds 1 if its extension is ".html" and 0 otherwise.
        for (const auto& e : std::filesystem::directory_iterator(inbox)) filed += e.path().extension() == ".html";
        if (filed != sheets) qwbench::fail(state, "the viewer did not file every sheet");
        // Removed after counting so the next iteration's check starts from an empty inbox.
        std::filesystem::remove_all(inbox);
        cpu += c;
        wall += w;
    }
    double docs = double(state.iterations()) * sheets;
    state.counters["wall_sheets_per_s"] = docs / wall;
    rates["viewer_wall"] = docs / wall;
}

// The files route timed the same way, by the wall clock.
void BM_BadgesFilesRouteWall(benchmark::State& state) {
    const BadgeFiles& f = badgeFiles();
    const int sheets = (peopleCount + badgesPerSheet - 1) / badgesPerSheet;
    double wall = 0;
    for (auto _ : state) {
        double c = 0, w = 0;
        // Writes into the same "out" folder as BM_BadgesQWreplaceElement, timed by wall clock
        // alone.
        if (!runTarvik({f.dir + "/badges.lua", f.dir + "/out"}, c, w)) qwbench::fail(state, "badges.lua failed");
        wall += w;
    }
    state.counters["wall_sheets_per_s"] = double(state.iterations()) * sheets / wall;
    rates["files_wall"] = double(state.iterations()) * sheets / wall;
}

// The badge example for the 10,000 people as N shards at once (tarvik --shard K/N), each
// writing its sheets into a folder of its own: badges per wall-clock second of the whole job.
// Every shard must succeed and the sheets must add up to those of one run.
void BM_BadgeShards(benchmark::State& state) {
    const BadgeFiles& f = badgeFiles();
    // The shard count comes from the Arg(1) and Arg(2) registrations.
    const int shards = int(state.range(0));
    const std::string tarvik = runnerFolder() + "tarvik";
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        // Clearing earlier shards makes the file count below reflect only this iteration.
        std::filesystem::remove_all(f.dir + "/shards");
        timespec t0, t1;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        std::vector<pid_t> running;
        // Every shard is started before any is waited for, so they run concurrently and the wall
        // time covers the whole job.
        for (int k = 0; k < shards; ++k) {
            std::string out = f.dir + "/shards/" + std::to_string(k);
            std::filesystem::create_directories(out);
            // Shards are numbered from zero: two shards are "0/2" and "1/2".
            std::string shard = std::to_string(k) + "/" + std::to_string(shards);
            pid_t pid = fork();
            if (pid == 0) {
                if (!freopen("/dev/null", "w", stdout)) _exit(126);
                execl(tarvik.c_str(), tarvik.c_str(), "--shard", shard.c_str(), (f.dir + "/badges.lua").c_str(),
                      out.c_str(), (char*)nullptr);
                _exit(127);
            }
            running.push_back(pid);
        }
        bool ok = true;
        // Waiting in start order still collects every child; each one's user and system time is
        // added.
        for (pid_t pid : running) {
            int status = 0;
            rusage use{};
            wait4(pid, &status, 0, &use);
            cpu += double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
            ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        clock_gettime(CLOCK_MONOTONIC, &t1);
        wall += double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) / 1e9;
        size_t sheets = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(f.dir + "/shards")) sheets += e.is_regular_file();
        size_t expected = 0;
        // For shard k the first term counts the indices i below peopleCount with i mod N = k, then
        // rounds up to sheets. With N = 2 both shards get (10000 − k + 1) / 2 = 5000 people, and
        // 5007 / 8 = 625 sheets, 1250 in all.
        for (int k = 0; k < shards; ++k) expected += size_t((peopleCount - k + shards - 1) / shards + badgesPerSheet - 1) / badgesPerSheet;
        if (!ok) qwbench::fail(state, "a shard failed");
        else if (sheets != expected) qwbench::fail(state, "sheets lost: " + std::to_string(sheets) + " of " + std::to_string(expected));
    }
    // Badges per wall second of the whole job, and per CPU second summed over all shards.
    state.counters["wall_badges_per_s"] = double(state.iterations()) * peopleCount / wall;
    state.counters["badges_per_cpu_s"] = double(state.iterations()) * peopleCount / cpu;
    rates["shards_" + std::to_string(shards)] = double(state.iterations()) * peopleCount / wall;
}

}  // namespace

// The file route of a label job: 2,000 labels (the example invoice with its customer
// field filled) written through QWsaveToStream into a folder on disk, each file synced
// as it is replaced (two syncs a file, the way before) or all synced once at the end (as
// tarvik does); quiet, and beside a process writing and syncing 32 MiB blocks on the
// same disk. Labels per wall-clock second.
void BM_FileRoute(benchmark::State& state) {
    // ArgsProduct registers all four combinations of sync mode and disk load.
    const bool atEnd = state.range(0) == 1, loaded = state.range(1) == 1;
    const std::string out = files().dir + "/labels";
    // The output folder is pasted into a single-quoted Lua string, so it must not contain a single
    // quote; each label goes to its own file, label-1.html to label-2000.html.
    const std::string script = "local fill, s = QWHTML{filename = '" QW_SOURCE_DIR "/examples/invoice.html'}, QWmemoryStream{}\n"
                               "for i = 1, 2000 do\n"
                               "  local at = QWfindAttribute(fill, 'data-lmfield', 'customer')\n"
                               "  if at >= 0 then QWreplaceElement(fill, at, 'Customer ' .. i) end\n"
                               "  QWsavePrologue(fill, {s}); QWsaveBody(fill, {s}); QWsaveEpilogue(fill, {s})\n"
                               "  QWsaveToStream(s, '" + out + "/label-' .. i .. '.html')\n"
                               "  QWReset(fill)\n"
                               "end\n";
    pid_t load = 0;
    // The load child is forked before timing and is only assigned when loaded; otherwise load
    // stays 0 and no process is killed afterwards.
    if (loaded && (load = fork()) == 0) {
        const std::string block = files().dir + "/load";
        // 32 << 20 is 33,554,432 bytes, the block rewritten on every loop until the parent kills
        // this child.
        std::string bytes(32 << 20, 'x');
        for (;;) {
            TAtomicFile f(block);
            f.write(bytes);
            f.commit();
        }
    }
    double labels = 0, seconds = 0;
    for (auto _ : state) {
        // A fresh folder each iteration, so the count after the loop sees only the last run's
        // labels.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        // syncDeferredFiles runs inside the timed span, so with syncing at the end the single
        // final sync is counted too.
        setDurability(atEnd ? Tdurability::atEnd : Tdurability::eachFile);
        const auto t0 = std::chrono::steady_clock::now();
        TQWLua host;
        std::string error;
        if (host.doString(script) != LUA_OK || !syncDeferredFiles(error)) {
            // The Lua error and the sync error are joined, since either step may have failed.
            qwbench::fail(state, (host.topText() + error).c_str());
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        labels += 2000;
    }
    // Restores syncing per file so no later benchmark runs in the deferred mode.
    setDurability(Tdurability::eachFile);
    if (load > 0) {
        // The load writer never exits by itself, so it is killed and reaped to leave no stray
        // process.
        kill(load, SIGKILL);
        waitpid(load, nullptr, 0);
    }
    // The folder must hold exactly 2000 entries, one per label.
    if (std::distance(std::filesystem::directory_iterator(out), {}) != 2000) qwbench::fail(state, "labels missing");
    state.counters["labels_per_s"] = labels / seconds;
    // Keys such as "file_route_end_load", which main's two file-route ratios look up.
    rates[std::string("file_route_") + (atEnd ? "end" : "each") + (loaded ? "_load" : "")] = labels / seconds;
}

// UseRealTime makes the reported time wall clock, matching the labels-per-wall-second counter.
BENCHMARK(BM_FileRoute)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BadgeShards)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QWreplaceElement)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TfillTypeMailmerge)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PureLuaGsub)->Iterations(2)->Unit(benchmark::kMillisecond);
// Three iterations, of which BM_TCSV keeps the best rate.
BENCHMARK(BM_TCSV)->Iterations(3)->Unit(benchmark::kMillisecond);
// One run, since the Python script takes its own best of three.
BENCHMARK(BM_Python3Csv)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BadgesQWreplaceElement)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BadgesHtml)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BadgesFilesRouteWall)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BadgesViewerRoute)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The first call to files() writes the template and CSV here, before any benchmark runs.
    printf("template %zu bytes, %d field markers; CSV %d records, %ju bytes\n", readAll(files().templ).size(), fieldCount,
           recordCount, uintmax_t(std::filesystem::file_size(files().csv)));
    benchmark::RunSpecifiedBenchmarks();
    // A ratio is printed only when both keys exist and the divisor is positive, so filtered-out or
    // failed benchmarks produce no line.
    auto ratio = [](const char* what, const char* a, const char* b) {
        if (rates.count(a) && rates.count(b) && rates[b] > 0)
            printf("%-44s %8.2fx  (%.0f vs %.0f)\n", what, rates[a] / rates[b], rates[a], rates[b]);
    };
    ratio("QWreplaceElement+save / pure-Lua gsub", "qw", "lua");
    ratio("TfillType mailmerge / pure-Lua gsub", "fill", "lua");
    ratio("TCSV / python3 csv (MB/s)", "tcsv", "python");
    ratio("badge sheets/s html / QWreplaceElement", "badges_html", "badges_qw");
    ratio("invoices/s / badge sheets/s (QW functions)", "qw", "badges_qw");
    ratio("sheets per wall s: viewer route / files route", "viewer_wall", "files_wall");
    ratio("invoices/s / badge sheets/s (TfillType / html)", "fill", "badges_html");
    ratio("badges per wall second: 2 shards / 1 shard", "shards_2", "shards_1");
    ratio("labels per wall s, quiet: sync at end / each file", "file_route_end", "file_route_each");
    ratio("labels per wall s, disk load: sync at end / each file", "file_route_end_load", "file_route_each_load");
    benchmark::Shutdown();
    return qwbench::exitCode();
}
