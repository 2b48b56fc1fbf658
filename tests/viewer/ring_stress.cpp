// The ring's kill-and-restart sequence as a stress run (make stress): real lumetra
// viewers and tarvik writers on one pipe and ring name, one of them killed at a random
// moment in every cycle, and after each kill the next pair must pass its documents
// whole, in order, once each. Prints the figures; exit 1 on any fault.
//   ring_stress [SECONDS [SEED]]
#include <chrono>
#include <cstdio>
#include <map>
#include <random>

#include "qwringrig.h"

using namespace qwtest;
using Clock = std::chrono::steady_clock;

namespace {

// The order of these moments must match momentNames, which fault and the report index by moment;
// main draws one uniformly from 0 to mo_waitingWriter.
enum TMoment : uint8_t { mo_idleViewer, mo_viewerMidStream, mo_writerMidStream, mo_writerOnFullRing, mo_waitingWriter };
const char* const momentNames[] = {"viewer killed idle", "viewer killed mid-stream", "writer killed mid-stream",
                                   "writer killed on a full ring", "writer killed waiting for another"};
// nextPair waits for this many documents plus one more in the viewer's inbox, and counts that many
// plus one as checked.
constexpr int nextPairDocuments = 200;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct TStress {
    TRig rig;
    std::mt19937 random;
    int cycle = 0;
    // Kept in a std::map so the report lists the moments in enum order, and only the moments that
    // were drawn.
    std::map<TMoment, int> cycles;
    long documents = 0;
    double slowestNotice = 0;    // viewer killed → its writer has ended
    double slowestRecovery = 0;  // kill → the next pair's documents all filed
    std::vector<std::string> faults;

    explicit TStress(unsigned seed) : random(seed) {}

    // The message names currentMoment, so run must set it before anything can fault.
    void fault(const std::string& what) {
        faults.push_back("cycle " + std::to_string(cycle) + " (" + momentNames[currentMoment] + "): " + what);
    }
    // Both ends are included: upTo(60) gives 0 to 60.
    int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(random); }
    // Waiting up to 5 s for the exit means the timing of the recovery starts once the process is
    // gone.
    void killNow(const TProc& p) {
        kill(p.pid, SIGKILL);
        waitExit(p.pid, 5000);
    }
    // A viewer that does not start is only recorded as a fault; the cycle goes on with it.
    TProc startViewer(int n) {
        TProc v = rig.viewer(n);
        if (!rig.ready(v)) fault("a viewer did not start: " + v.err());
        return v;
    }
    // Every document of `tag` in the inbox is whole and they come in order, once each.
    void checkPrefix(const std::vector<std::string>& docs, const std::string& tag) {
        // A number must be above the one before it. Because last takes every number, including a
        // faulty one, a single stray document gives one fault rather than a cascade.
        int last = 0;
        for (const auto& d : docs) {
            // rfind at position 0 is a prefix test. The tag's end document carries no number and
            // is skipped.
            if (d.rfind("<p>" + tag + ":", 0) != 0 || d == "<p>" + tag + ":end</p>") continue;
            // The number starts after "<p>", the tag and ':'. For example, with tag "A3",
            // "<p>A3:017</p>" gives 17.
            int i = std::atoi(d.c_str() + 4 + tag.size());
            if (d != expectedDocument(tag, i)) fault(tag + " " + std::to_string(i) + " is torn");
            else if (i <= last) fault(tag + " " + std::to_string(i) + " came again or out of order");
            last = i;
        }
    }
    // The next writer passes its documents to viewer `n`, which then ends cleanly.
    void nextPair(const TProc& viewer, int n, Clock::time_point killed) {
        std::string tag = "B" + std::to_string(cycle);
        // What is already filed is counted first, so collect waits only for the new pair's
        // documents.
        size_t before = filed(rig.inbox(n)).size();
        TProc b = rig.writer(tag, nextPairDocuments);
        if (waitExit(b.pid, 120000) != 0) fault("the next writer did not end well: " + b.err());
        int exitCode = -1;
        std::vector<std::string> docs = rig.collect(viewer, n, before + nextPairDocuments + 1, exitCode);
        std::string problem = seriesProblem(docs, tag, nextPairDocuments);
        if (!problem.empty()) fault(problem);
        if (exitCode != 0) fault("the viewer ended with " + std::to_string(exitCode) + ": " + viewer.err());
        documents += nextPairDocuments + 1;
        slowestRecovery = std::max(slowestRecovery, secondsSince(killed));
        // Documents of the cycle's earlier writers that reached this inbox must still be whole and
        // ordered.
        checkPrefix(docs, "A" + std::to_string(cycle));
        checkPrefix(docs, "C" + std::to_string(cycle));
    }
    // Defaults to the first moment, so that a fault raised before the first run still has a name.
    TMoment currentMoment = mo_idleViewer;

    // A writer sending without end, once viewer `n` has filed a random number of its documents.
    TProc streamInto(int n, const std::string& tag) {
        // With 100000 documents the writer is still sending when it is killed.
        TProc w = rig.writer(tag, 100000);
        // after is 1 to 61. The result of eventually is not checked, so the kill follows anyway
        // after 30 s.
        int after = 1 + upTo(60);
        eventually([&] { return std::filesystem::exists(rig.inbox(n) / numbered(after)); }, 30000);
        return w;
    }

    void run(TMoment m) {
        currentMoment = m;
        ++cycle;
        ++cycles[m];
        std::string a = "A" + std::to_string(cycle);
        int n = 2 * cycle;
        if (m == mo_idleViewer) {
            TProc v1 = startViewer(n);
            std::this_thread::sleep_for(std::chrono::milliseconds(upTo(300)));
            killNow(v1);
            auto killed = Clock::now();
            // The restarted viewer gets the unused inbox n+1, so that its documents are not mixed
            // with those of the dead viewer.
            nextPair(startViewer(n + 1), n + 1, killed);
        } else if (m == mo_viewerMidStream) {
            TProc v1 = startViewer(n);
            TProc w = streamInto(n, a);
            killNow(v1);
            auto killed = Clock::now();
            // It hears of the loss and ends with exit code 1.
            if (waitExit(w.pid, 20000) != 1) fault("the writer of a dead viewer did not end with exit code 1");
            else if (w.out().rfind("stopped at ", 0) != 0) fault("the writer was not told: " + w.out());
            // slowestNotice is only measured in this branch.
            slowestNotice = std::max(slowestNotice, secondsSince(killed));
            checkPrefix(filed(rig.inbox(n)), a);
            nextPair(startViewer(n + 1), n + 1, killed);
        } else if (m == mo_writerMidStream) {
            TProc v = startViewer(n);
            // The same viewer v must then take the next pair.
            killNow(streamInto(n, a));
            nextPair(v, n, Clock::now());
        } else if (m == mo_writerOnFullRing) {
            TProc w = rig.writer(a, 1000);
            // No viewer runs yet in this branch, so nothing drains the ring while the writer fills
            // it.
            eventually([&] { return buffersInUse(rig.ring) == mmBufferCount - 1; }, 30000);
            std::this_thread::sleep_for(std::chrono::milliseconds(upTo(200)));
            killNow(w);
            auto killed = Clock::now();
            nextPair(startViewer(n), n, killed);
        } else {
            TProc v = startViewer(n);
            TProc first = rig.writer(a, 3000);
            // This writer starts after the first one and waits behind it, and is killed 50 to 250
            // ms later.
            TProc waiting = rig.writer("C" + std::to_string(cycle), 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(50 + upTo(200)));
            killNow(waiting);
            if (waitExit(first.pid, 120000) != 0) fault("the first writer did not end well: " + first.err());
            size_t total = 3001;
            eventually([&] { return std::filesystem::exists(rig.inbox(n) / numbered(int(total))); }, 30000);
            std::string problem = seriesProblem(filed(rig.inbox(n)), a, 3000);
            if (!problem.empty()) fault(problem);
            documents += 3001;
            nextPair(v, n, Clock::now());
        }
        // With an error code, a failed removal does not throw and end the run.
        std::error_code ec;
        for (int i : {n, n + 1}) std::filesystem::remove_all(rig.inbox(i), ec);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The defaults are 180 s and a fresh seed. The seed is printed so that a run can be repeated.
    double seconds = argc > 1 ? std::atof(argv[1]) : 180;
    unsigned seed = argc > 2 ? unsigned(std::atol(argv[2])) : unsigned(std::random_device{}());
    std::printf("ring stress: %.0f s, seed %u\n", seconds, seed);
    TStress stress(seed);
    auto start = Clock::now();
    // A cycle started before the deadline runs to its end, so the run can last longer than asked.
    // It also stops at 10 faults.
    while (secondsSince(start) < seconds && stress.faults.size() < 10) {
        stress.run(TMoment(stress.upTo(mo_waitingWriter)));
        // The progress line is rewritten in place with '\r' only on a terminal.
        if (isatty(1)) {
            std::printf("\rcycle %d, %ld documents checked, %zu faults", stress.cycle, stress.documents,
                        stress.faults.size());
            std::fflush(stdout);
        }
    }
    double took = secondsSince(start);
    // Blank lines are printed only to leave the progress line behind on a terminal.
    std::printf("%scycles:                  %d in %.0f s\n", isatty(1) ? "\n\n" : "", stress.cycle, took);
    for (const auto& [m, n] : stress.cycles) std::printf("  %-34s %d\n", momentNames[m], n);
    std::printf("documents checked:       %ld (%.0f per second, kills and restarts included)\n", stress.documents,
                double(stress.documents) / took);
    std::printf("slowest writer told of a dead viewer: %.2f s\n", stress.slowestNotice);
    std::printf("slowest recovery (kill to the next pair's last document filed): %.2f s\n", stress.slowestRecovery);
    std::printf("faults:                  %zu\n", stress.faults.size());
    for (const auto& f : stress.faults) std::printf("  %s\n", f.c_str());
    // Any fault gives exit 1.
    return stress.faults.empty() ? 0 : 1;
}
