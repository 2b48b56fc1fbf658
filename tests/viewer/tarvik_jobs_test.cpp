// Whole jobs as a script author runs them: tarvik starting its own lumetra, on a busy
// machine, next to other jobs, with viewers that cannot start, cannot write or die.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <sstream>
#include <thread>

#include "qwfullfs.h"
#include "qwpoppler.h"
#include "qwringrig.h"
#include "script_run.h"

using namespace qwtest;
namespace fs = std::filesystem;

namespace {

// Two busy loops per core, as `stress --cpu` makes them, until the object goes.
struct TCpuLoad {
    std::vector<pid_t> loops;
    TCpuLoad() {
        unsigned n = 2 * std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i) {
            pid_t pid = fork();
            if (pid == 0)
                for (volatile uint64_t x = 0;; x = x + 1) {}
            loops.push_back(pid);
        }
    }
    ~TCpuLoad() {
        for (pid_t pid : loops) kill(pid, SIGKILL);
        for (pid_t pid : loops) waitExit(pid, 5000);
    }
};

// Sends cmd.str3 documents "<p>TAG:NNN</p>" (or of template file cmd.str6) to the
// job's own ring (no ring named); cmd.str4 "closed" ends with html("", nil) and "EXIT",
// "open" with "EXIT" alone, "stay" with neither, "hold" with html("", nil) and, once
// the file "release-TAG" exists beside the script, no "EXIT", "fail" with a script error.
const char* const jobScript = R"lua(
local p = QWPipe{Name = cmd.str2}
local tag, count, mode = cmd.str5, tonumber(cmd.str3), cmd.str4
local template = cmd.str6 or '<p><a data-lmfield="x">x</a></p>'
for i = 1, count do
  local named = os.getenv("QW_TEST_NAMED") and string.format("doc-%03d", i)
  if not html(template, {x = string.format("%s:%03d", tag, i), pdf__ = named}) then
    print("stopped at " .. i)
    return
  end
end
if mode == "closed" or mode == "hold" then html("", nil) end
if mode == "hold" then
  local here = arg[0]:match("^(.*/)") or ""
  while not io.open(here .. "release-" .. tag) do os.execute("sleep 0.05") end
end
if mode == "fail" then error("the script failed after " .. count .. " documents") end
if mode == "closed" or mode == "open" then print(QWsend(p, "EXIT")) end
)lua";

std::vector<std::string> expectedSeries(const std::string& tag, int count) {
    std::vector<std::string> docs;
    char text[64];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(text, sizeof text, "<p>%s:%03d</p>", tag.c_str(), i);
        docs.push_back(text);
    }
    return docs;
}

struct TJobs {
    TScratch scratch;
    fs::path script = scratch.dir / "job.lua";
    int runs = 0;

    TJobs() {
        fs::create_directories(scratch.dir / "run");
        setenv("XDG_RUNTIME_DIR", (scratch.dir / "run").c_str(), 1);
        std::ofstream(script) << jobScript;
    }
    ~TJobs() { unsetenv("XDG_RUNTIME_DIR"); }
    fs::path folder(const std::string& tag) const { return scratch.dir / tag; }
    // A run of job `pipe` filing into folder `tag` (LUMETRA_OPTIONS, as a user sets it).
    TProc start(const std::string& pipe, const std::string& tag, int count, const std::string& options = "",
                const char* mode = "closed", const std::string& templateFile = "") {
        std::string all = "--inbox " + folder(tag).string() + " " + options;
        setenv("LUMETRA_OPTIONS", all.c_str(), 1);
        std::vector<std::string> args{script.string(), pipe, std::to_string(count), mode, tag};
        if (!templateFile.empty()) args.push_back(templateFile);
        TProc p(TARVIK_PATH, args, scratch.dir, tag + "-" + std::to_string(++runs));
        unsetenv("LUMETRA_OPTIONS");
        return p;
    }
    // What folder `tag` holds, in filing order.
    std::vector<std::string> filedIn(const std::string& tag) const { return filed(folder(tag)); }
    // A run in "hold" mode goes on to its end.
    void release(const std::string& tag) const { std::ofstream(scratch.dir / ("release-" + tag)); }
};

bool endsOk(TProc& p, int ms, int code = 0) { return waitExit(p.pid, ms) == code; }

// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A script of its own (its pipe is cmd.str2, the example invoice cmd.str3) run to its
// end with PDFs into `pdfs`; it prints the reply to "EXIT".
void runWithPdfs(TJobs& jobs, const std::string& tag, const std::string& body, const fs::path& pdfs,
                 const std::string& more = "") {
    fs::create_directories(pdfs);
    const fs::path script = jobs.scratch.dir / (tag + ".lua");
    std::ofstream(script) << "local p = QWPipe{Name = cmd.str2}\n" << body << "print(QWsend(p, \"EXIT\"))\n";
    const std::string options = "--inbox " + jobs.folder(tag).string() + " --pdf " + pdfs.string() + more;
    setenv("LUMETRA_OPTIONS", options.c_str(), 1);
    TProc p(TARVIK_PATH, {script.string(), uniqueName(tag), EXAMPLES "/invoice.html"}, jobs.scratch.dir, tag);
    unsetenv("LUMETRA_OPTIONS");
    ASSERT_TRUE(endsOk(p, 60000)) << p.err();
    EXPECT_EQ(p.out(), "OK\n") << p.err();
}

// The first child process of `parent` found in /proc, 0 when none.
pid_t childOf(pid_t parent) {
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = readFile(e.path() / "stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) return static_cast<pid_t>(std::stol(name));
    }
    return 0;
}

// "EXIT" as a script sends it: asked again while the viewer is still busy filing.
std::string exitViewer(const std::string& pipe) {
    TPipeClient c;
    c.Create("", pipe);
    std::string reply = "BUSY";
    for (int i = 0; i < 3000 && reply == "BUSY"; ++i) reply = c.SendString("EXIT");
    return reply;
}

}  // namespace

// Two jobs at once, each run three times on a machine whose cores are all busy: every
// run's documents land in its own folder, once each and in order, and each "EXIT"
// is answered "OK" by its own viewer.
TEST(tarvikJobs, UnderCpuLoadEveryDocumentLandsOnceInItsOwnJobsFolder) {
    TJobs jobs;
    TCpuLoad load;
    const std::string pipes[] = {uniqueName("jobA"), uniqueName("jobB")};
    for (int run = 1; run <= 3; ++run) {
        std::vector<TProc> procs;
        std::vector<std::string> tags;
        for (const auto& pipe : pipes) {
            tags.push_back(pipe + "-run" + std::to_string(run));
            procs.push_back(jobs.start(pipe, tags.back(), 15));
        }
        for (size_t j = 0; j < procs.size(); ++j) {
            SCOPED_TRACE(tags[j]);
            ASSERT_TRUE(endsOk(procs[j], 60000)) << procs[j].err();
            EXPECT_EQ(procs[j].out(), "OK\n") << procs[j].err();
            EXPECT_EQ(jobs.filedIn(tags[j]), expectedSeries(tags[j], 15));
        }
    }
}

// Forgetting html("", nil) loses nothing: "EXIT" first makes the last document readable.
TEST(tarvikJobs, TheLastDocumentArrivesWithoutTheClosingCall) {
    TJobs jobs;
    TProc p = jobs.start(uniqueName("open"), "open", 3, "", "open");
    ASSERT_TRUE(endsOk(p, 30000)) << p.err();
    EXPECT_EQ(p.out(), "OK\n");
    EXPECT_EQ(jobs.filedIn("open"), expectedSeries("open", 3));
}

// A viewer already serving the job's pipe is joined when it files where the job asks,
// and is an error the script sees when it files elsewhere.
TEST(tarvikJobs, AViewerServingThePipeWithOtherOptionsIsAnError) {
    TJobs jobs;
    const std::string pipe = uniqueName("shared");
    TProc first = jobs.start(pipe, "first", 2, "", "hold");  // its viewer serves until it ends
    ASSERT_TRUE(eventually([&] { return jobs.filedIn("first").size() == 2; }, 30000)) << first.err();
    ASSERT_TRUE(pipeServed(pipe));
    // The job that joined says "EXIT" without ending the viewer it shares.
    TProc same = jobs.start(pipe, "first", 2, "", "open");
    ASSERT_TRUE(endsOk(same, 30000)) << same.err();
    EXPECT_EQ(same.out(), "OK\n");
    ASSERT_TRUE(pipeServed(pipe));
    TProc other = jobs.start(pipe, "elsewhere", 2);
    ASSERT_TRUE(endsOk(other, 30000, 1)) << other.err();
    EXPECT_NE(other.err().find("served by a viewer with other options"), std::string::npos) << other.err();
    EXPECT_NE(other.err().find("QWPipe: the viewer for pipe " + pipe + " did not start"), std::string::npos);
    EXPECT_FALSE(fs::exists(jobs.folder("elsewhere") / numbered(1)));
    const std::vector<std::string> twice = expectedSeries("first", 2);
    std::vector<std::string> both(twice);
    both.insert(both.end(), twice.begin(), twice.end());
    jobs.release("first");
    ASSERT_TRUE(endsOk(first, 30000)) << first.err();
    EXPECT_FALSE(pipeServed(pipe));
    EXPECT_EQ(jobs.filedIn("first"), both);
}

// Two jobs with other options started at the same moment on one pipe, on a busy
// machine: one of them serves, the other fails without filing anything and without
// ending the first one's viewer.
TEST(tarvikJobs, TwoJobsStartedTogetherOnOnePipeNeverMisfileOrEndEachOther) {
    TJobs jobs;
    TCpuLoad load;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const std::string pipe = uniqueName("together");
        const std::string a = "a" + std::to_string(round), b = "b" + std::to_string(round);
        // Neither ends its viewer before the test lets it, so that the second always finds the first's.
        TProc pa = jobs.start(pipe, a, 10, "", "hold");
        TProc pb = jobs.start(pipe, b, 10, "", "hold");
        int ca = -1, cb = -1;
        ASSERT_TRUE(eventually([&] { return (ca = exitCodeIfEnded(pa.pid)) >= 0 || (cb = exitCodeIfEnded(pb.pid)) >= 0; },
                               60000));
        jobs.release(a);
        jobs.release(b);
        if (ca < 0) ca = waitExit(pa.pid, 60000);
        if (cb < 0) cb = waitExit(pb.pid, 60000);
        ASSERT_EQ(std::min(ca, cb), 0) << pa.err() << pb.err();
        ASSERT_EQ(std::max(ca, cb), 1) << pa.err() << pb.err();
        TProc& failed = ca ? pa : pb;
        EXPECT_NE(failed.err().find("served by a viewer with other options"), std::string::npos) << failed.err();
        const std::string& won = ca ? b : a;
        EXPECT_FALSE(pipeServed(pipe));
        EXPECT_EQ(jobs.filedIn(won), expectedSeries(won, 10));
        EXPECT_TRUE(jobs.filedIn(ca ? a : b).empty());
    }
}

// A viewer that cannot start, cannot write or dies ends the job with a message and
// exit code 1 within a bounded time, never with 0 and never hanging.
TEST(tarvikJobs, AViewerThatCannotStartOrWriteOrDiesFailsTheJob) {
    {
        TJobs jobs;
        TProc p = jobs.start(uniqueName("bad"), "bad", 20, "--no-such-option");
        ASSERT_TRUE(endsOk(p, 30000, 1)) << p.err();
        EXPECT_NE(p.err().find("unknown option --no-such-option"), std::string::npos) << p.err();
        EXPECT_EQ(p.out(), "");
    }
    {
        // A number that would wrap to a small one in 32 bits is refused, not served for hours.
        TJobs jobs;
        TProc p = jobs.start(uniqueName("busy"), "busy", 2, "--busy 99999999999");
        ASSERT_TRUE(endsOk(p, 30000, 1)) << p.err();
        EXPECT_NE(p.err().find("--busy needs a whole number from 0 to 10000, not 99999999999"), std::string::npos)
            << p.err();
    }
    {
        TJobs jobs;
        const std::string pipe = uniqueName("killed");
        TProc p = jobs.start(pipe, "killed", 100000);
        ASSERT_TRUE(eventually([&] { return fs::exists(jobs.folder("killed") / numbered(20)); }, 30000));
        pid_t viewer = childOf(p.pid);
        ASSERT_GT(viewer, 0);
        kill(viewer, SIGKILL);  // as a crash would end it
        ASSERT_TRUE(endsOk(p, 30000, 1)) << p.err();
        EXPECT_EQ(p.out().rfind("stopped at ", 0), 0u) << p.out();
        EXPECT_NE(p.err().find("has ended"), std::string::npos) << p.err();
    }
}

// The PDFs in a folder.
size_t pdfsIn(const fs::path& dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ".pdf";
    return n;
}

// A viewer without a window ends with the run that started it, whatever way the script
// ends, once it has filed and written what it received: no viewer is left behind to
// serve the next run, and the PDFs are all there when tarvik returns.
TEST(tarvikJobs, AViewerWithoutAWindowEndsWithTheRunWhateverWayTheScriptEnds) {
    TCpuLoad load;
    const struct {
        const char* mode;
        int exitCode;
    } endings[] = {{"stay", 0}, {"fail", 1}, {"closed", 0}};
    for (const auto& e : endings) {
        SCOPED_TRACE(e.mode);
        TJobs jobs;
        const fs::path pdfs = jobs.scratch.dir / "pdf";
        fs::create_directories(pdfs);
        const std::string pipe = uniqueName(e.mode);
        TProc p = jobs.start(pipe, e.mode, 12, "--pdf " + pdfs.string(), e.mode, EXAMPLES "/invoice.html");
        ASSERT_TRUE(endsOk(p, 60000, e.exitCode)) << p.err();
        EXPECT_FALSE(pipeServed(pipe));
        EXPECT_EQ(jobs.filedIn(e.mode).size(), 12u);
        EXPECT_EQ(pdfsIn(pdfs), 12u);
    }
}

// A script that starts viewers on two pipes, and asks again for the second: each ends
// with the run, and asking again for a pipe does not start a second viewer on it.
TEST(tarvikJobs, EveryViewerARunStartedEndsWithIt) {
    TJobs jobs;
    const std::string a = uniqueName("first"), b = uniqueName("second");
    const fs::path script = jobs.scratch.dir / "two.lua";
    std::ofstream(script) << "QWPipe{Name = cmd.str2}\nprint(html('<p>a</p>', {}))\n"
                             "QWPipe{Name = cmd.str3}\nQWPipe{Name = cmd.str3}\nprint(html('<p>b</p>', {}))\n";
    setenv("LUMETRA_OPTIONS", ("--inbox " + jobs.folder("two").string()).c_str(), 1);
    TProc p(TARVIK_PATH, {script.string(), a, b}, jobs.scratch.dir, "two");
    unsetenv("LUMETRA_OPTIONS");
    ASSERT_TRUE(endsOk(p, 60000)) << p.err();
    EXPECT_EQ(p.out(), "true\ntrue\n") << p.err();
    EXPECT_FALSE(pipeServed(a));
    EXPECT_FALSE(pipeServed(b));
    EXPECT_EQ(jobs.filedIn("two").size(), 2u);
}

// A tarvik killed in the middle of its job: its viewer files and writes what it took
// from the ring and ends by itself.
TEST(tarvikJobs, AViewerWhoseRunnerWasKilledEndsByItself) {
    TJobs jobs;
    const fs::path pdfs = jobs.scratch.dir / "pdf";
    fs::create_directories(pdfs);
    const std::string pipe = uniqueName("orphan");
    TProc p = jobs.start(pipe, "orphan", 100000, "--pdf " + pdfs.string(), "closed", EXAMPLES "/invoice.html");
    ASSERT_TRUE(eventually([&] { return fs::exists(jobs.folder("orphan") / numbered(5)); }, 30000)) << p.err();
    kill(p.pid, SIGKILL);
    waitExit(p.pid, 5000);
    ASSERT_TRUE(eventually([&] { return !pipeServed(pipe); }, 30000));
    EXPECT_EQ(pdfsIn(pdfs), jobs.filedIn("orphan").size());
}

// A job that shares a running viewer hears "OK" to "EXIT" only once its own documents
// are filed and written; the job that started the viewer ends it only after that.
TEST(tarvikJobs, AJobThatSharesAViewerHearsOkOnlyWhenItsPdfsAreWritten) {
    TJobs jobs;
    TCpuLoad load;
    const fs::path pdfs = jobs.scratch.dir / "pdf";
    fs::create_directories(pdfs);
    const std::string pipe = uniqueName("sharedpdf");
    const std::string options = "--pdf " + pdfs.string();
    TProc owner = jobs.start(pipe, "docs", 0, options, "hold", EXAMPLES "/invoice.html");
    ASSERT_TRUE(eventually([&] { return pipeServed(pipe); }, 30000)) << owner.err();
    TProc sharer = jobs.start(pipe, "docs", 20, options, "closed", EXAMPLES "/invoice.html");
    ASSERT_TRUE(endsOk(sharer, 60000)) << sharer.err();
    EXPECT_EQ(sharer.out(), "OK\n") << sharer.err();
    EXPECT_EQ(pdfsIn(pdfs), 20u);
    EXPECT_TRUE(pipeServed(pipe));
    jobs.release("docs");
    ASSERT_TRUE(endsOk(owner, 30000)) << owner.err();
    EXPECT_FALSE(pipeServed(pipe));
}

// Documents the viewer would never read are not reported as delivered.
TEST(tarvikJobs, AViewerThatDoesNotReadTheJobsRingIsAnErrorTheScriptSees) {
    TJobs jobs;
    const std::string pipe = uniqueName("noring");
    TProc p = jobs.start(pipe, "noring", 3, "--no-default-ring");
    ASSERT_TRUE(endsOk(p, 30000, 1)) << p.err();
    EXPECT_EQ(p.out(), "stopped at 1\n") << p.err();
    EXPECT_NE(p.err().find("The viewer of pipe " + pipe + " does not read the job's ring QUENWICK-" + pipe), std::string::npos)
        << p.err();
    EXPECT_FALSE(pipeServed(pipe));
}

TEST(tarvikJobs, APdfThatCannotBeWrittenIsInTheExitReplyAndTheExitCode) {
    TFullFolder full;
    if (!full.unusable.empty()) GTEST_SKIP() << full.unusable;
    TJobs jobs;
    const std::string pdfs = (full.dir / "pdf").string();
    fs::create_directories(pdfs);
    full.fill(0);
    TProc p = jobs.start(uniqueName("full"), "full", 2, "--pdf " + pdfs, "closed", EXAMPLES "/invoice.html");
    ASSERT_TRUE(endsOk(p, 60000, 1)) << p.err();
    EXPECT_EQ(p.out().rfind("?2 PDFs not written: cannot write " + pdfs + "/000001.pdf", 0), 0u) << p.out();
    EXPECT_NE(p.err().find("did not all reach their place"), std::string::npos) << p.err();
    EXPECT_EQ(jobs.filedIn("full").size(), 2u);
}

// A viewer that cannot file (a full disk) holds the ring: the job hears why and ends.
TEST(tarvikJobs, AViewerThatCannotFileEndsTheJobWithItsReason) {
    TFullFolder full;
    if (!full.unusable.empty()) GTEST_SKIP() << full.unusable;
    TJobs jobs;
    const std::string pipe = uniqueName("nospace");
    fs::path inbox = full.dir / "inbox";
    fs::create_directories(inbox);
    full.fill(0);
    setenv("LUMETRA_OPTIONS", ("--inbox " + inbox.string()).c_str(), 1);
    TProc p(TARVIK_PATH, {jobs.script.string(), pipe, "50", "closed", "nospace"}, jobs.scratch.dir, "nospace");
    unsetenv("LUMETRA_OPTIONS");
    ASSERT_TRUE(endsOk(p, 60000, 1)) << p.err();
    EXPECT_EQ(p.out().rfind("stopped at ", 0), 0u) << p.out();
    EXPECT_NE(p.err().find("cannot file what it receives: cannot file " + (inbox / numbered(1)).string() +
                           ": No space left on device"),
              std::string::npos)
        << p.err();
    EXPECT_FALSE(pipeServed(pipe));  // the viewer ended with the job, saying what it could not file
}

// A viewer killed before it wrote the PDFs of filed documents left them without one
// and left temporaries: the next viewer clears the temporaries, and names the documents
// it does not write (the rerun of the job sends them again).
TEST(tarvikJobs, DocumentsADeadViewerLeftWithoutAPdfAreNamedNotWritten) {
    TJobs jobs;
    const fs::path pdfs = jobs.scratch.dir / "pdf";
    fs::create_directories(jobs.folder("again"));
    fs::create_directories(pdfs);
    fs::copy_file(EXAMPLES "/invoice.html", jobs.folder("again") / numbered(1));
    std::ofstream(pdfs / ".000001.pdf.Ab3dEf") << "half";
    TProc p = jobs.start(uniqueName("again"), "again", 1, "--pdf " + pdfs.string());
    ASSERT_TRUE(endsOk(p, 60000)) << p.err();
    EXPECT_EQ(p.out(), "OK\n");
    EXPECT_TRUE(namesIn(pdfs).empty());  // 000002 is no page document
    EXPECT_NE(p.err().find("did not write (a rerun sends them again): " + (jobs.folder("again") / numbered(1)).string()),
              std::string::npos)
        << p.err();
    EXPECT_EQ(readFile(jobs.folder("again") / numbered(2)), "<p>again:001</p>");
}

// A shared inbox holds other jobs' documents: a PDF folder never gets a PDF for every
// filed document, and only those a viewer promised this folder and did not finish (its
// mark, or its half-written temporary) are named as left over.
TEST(tarvikJobs, APdfFolderIsOwedOnlyItsOwnDocuments) {
    const struct {
        const char* name;
        const char* left;  // what the ended viewer left in the PDF folder
        bool named;
    } cases[] = {
        {"another job's document", nullptr, false},
        {"a mark of a PDF owed", ".000001.pdf.owed", true},
        {"a half-written PDF", ".000001.pdf.Xy12Zz", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJobs jobs;
        const fs::path pdfs = jobs.scratch.dir / "pdf";
        fs::create_directories(jobs.folder("shared"));
        fs::create_directories(pdfs);
        fs::copy_file(EXAMPLES "/invoice.html", jobs.folder("shared") / numbered(1));
        if (c.left) std::ofstream(pdfs / c.left) << "half";
        TProc p = jobs.start(uniqueName("shared"), "shared", 1, "--pdf " + pdfs.string());
        ASSERT_TRUE(endsOk(p, 60000)) << p.err();
        EXPECT_TRUE(namesIn(pdfs).empty());  // 000002 is no page document
        EXPECT_EQ(p.err().find("did not write") != std::string::npos, c.named) << p.err();
        EXPECT_EQ(readFile(jobs.folder("shared") / numbered(2)), "<p>shared:001</p>");
    }
}

// A job whose viewer was killed half-way, run again into the same folders: each
// document has exactly one PDF, under its own name, and the dead run's PDFs are set
// aside with a notice that lists them.
TEST(tarvikJobs, ARerunAfterAKilledViewerLeavesOnePdfPerDocument) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named PDFs" : "numbered PDFs");
        TJobs jobs;
        const fs::path pdfs = jobs.scratch.dir / "pdf";
        fs::create_directories(pdfs);
        if (named) setenv("QW_TEST_NAMED", "1", 1);
        const std::string pipe = uniqueName("rerun");
        TProc first = jobs.start(pipe, "rerun", 30, "--pdf " + pdfs.string(), "closed", EXAMPLES "/invoice.html");
        ASSERT_TRUE(eventually([&] { return pdfsIn(pdfs) >= 5; }, 60000)) << first.err();
        kill(childOf(first.pid), SIGKILL);
        ASSERT_TRUE(endsOk(first, 30000, 1)) << first.err();
        TProc again = jobs.start(pipe, "rerun", 30, "--pdf " + pdfs.string(), "closed", EXAMPLES "/invoice.html");
        unsetenv("QW_TEST_NAMED");
        ASSERT_TRUE(endsOk(again, 60000)) << again.err();
        EXPECT_EQ(again.out(), "OK\n");
        std::vector<std::string> expected;
        uint32_t last = 0;  // the rerun's documents are the last 30 filed
        while (fs::exists(jobs.folder("rerun") / numbered(last + 1))) ++last;
        ASSERT_GE(last, 30u);
        for (uint32_t i = 0; i < 30; ++i) {
            char name[32];
            if (named) std::snprintf(name, sizeof name, "doc-%03u.pdf", i + 1);
            else std::snprintf(name, sizeof name, "%06u.pdf", last - 29 + i);
            expected.push_back(name);
        }
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> pdfNames;
        for (const auto& n : namesIn(pdfs))
            if (n[0] != '.') pdfNames.push_back(n);
        EXPECT_EQ(pdfNames, expected) << first.err() << again.err();
        EXPECT_NE(again.err().find("did not end well are set aside in " + pdfs.string() + "/.set-aside-"),
                  std::string::npos)
            << again.err();
    }
}

// "pdf__" names a document's PDF and "title__" sets its title; a name that is not a
// plain file name of the folder is not used, and a name already taken gets "-2".
TEST(tarvikJobs, TheScriptNamesEachPdfAndItsTitle) {
    TJobs jobs;
    const fs::path pdfs = jobs.scratch.dir / "pdf";
    runWithPdfs(jobs, "named", R"(
for _, name in ipairs{"Invoice \"1001\"", "Invoice \"1001\".pdf", "../escape", ".hidden", "a/b"} do
  html(cmd.str3, {title__ = "Fish & Chips " .. name, PDF__ = name})
end
)", pdfs);
    EXPECT_EQ(namesIn(pdfs), (std::vector<std::string>{"000003.pdf", "000004.pdf", "000005.pdf",
                                                       "Invoice \"1001\"-2.pdf", "Invoice \"1001\".pdf"}));
    EXPECT_EQ(pdfInfo(pdfs / "Invoice \"1001\".pdf", "Title"), "Fish & Chips Invoice \"1001\"");
    EXPECT_EQ(pdfInfo(pdfs / "000004.pdf", "Title"), "Fish & Chips .hidden");
}

// --one-pdf: the job's documents become the pages of one PDF, in the order sent, and
// no PDF of their own.
TEST(tarvikJobs, AJobCanAskForOnePdfOfAllItsDocuments) {
    TJobs jobs;
    const fs::path pdfs = jobs.scratch.dir / "pdf";
    runWithPdfs(jobs, "book", R"(
for _, who in ipairs{"Avery", "Blake", "Casey"} do html(cmd.str3, {customer = who, invoice = who .. "-7"}) end
)", pdfs, " --one-pdf all.pdf");
    EXPECT_EQ(namesIn(pdfs), std::vector<std::string>{"all.pdf"});
    ASSERT_EQ(pdfPages(pdfs / "all.pdf"), 3);
    const char* const who[] = {"Avery-7", "Blake-7", "Casey-7"};
    for (int page = 1; page <= 3; ++page)
        EXPECT_NE(pdfText(pdfs / "all.pdf", page, page).find(who[page - 1]), std::string::npos) << page;
}

// A reply lost on the way is asked for again; a viewer that never answers is
// "?Pipe did not respond", not "?Pipe does not exist".
TEST(tarvikJobs, ALostReplyIsAskedForAgain) {
    TScriptRun s;
    const std::string pipe = uniqueName("lossy");
    sockaddr_un a = socketAddress(pipeSocketPath(pipe));
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    timeval limit{20, 0};
    setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);  // accept gives up too
    // Drops the first "hello" without a reply and answers the second; drops every "never".
    std::thread server([&] {
        for (int hellos = 0, nevers = 0; nevers < 3;) {
            int conn = accept(listener, nullptr, nullptr);
            if (conn < 0) return;
            char request[64] = {};
            ssize_t got = read(conn, request, sizeof request);
            std::string text = got > 12 ? std::string(request + 12, size_t(got) - 12) : "";
            nevers += text == "never";
            if (text == "hello" && ++hellos == 2) {
                const std::string reply = pipeMessage("OK");
                EXPECT_EQ(write(conn, reply.data(), reply.size()), ssize_t(reply.size()));
            }
            close(conn);
        }
    });
    // No lumetra to start: the script talks to the pipe above.
    auto alone = s.scratch.dir / "tarvik";
    fs::copy_file(TARVIK_PATH, alone);
    auto script = s.scratch.dir / "lossy.lua";
    std::ofstream(script) << "local p = QWPipe{Name = '" << pipe << "'}\nprint(QWsend(p, 'hello'))\nprint(QWsend(p, 'never'))\n";
    std::string path = std::getenv("PATH");
    setenv("PATH", "/nonexistent", 1);
    TRun r = runProgram(alone.string(), {script.string()}, (s.scratch.dir / "out").string());
    setenv("PATH", path.c_str(), 1);
    server.join();
    close(listener);
    ::unlink(pipeSocketPath(pipe).c_str());
    EXPECT_EQ(r.out, "OK\n?Pipe did not respond\n") << r.err;
}
