// tarvik and lumetra under the faults a user's machine meets: peers killed at any
// moment, several scripts writing to one viewer, a full disk, bad and foreign rings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "qwfullfs.h"
#include "qwringrig.h"

using namespace qwtest;
namespace fs = std::filesystem;

namespace {

enum TKill : uint8_t { kl_idleViewer, kl_viewerMidStream, kl_writerOnFullRing };

class ringKill : public ::testing::TestWithParam<TKill> {};

}  // namespace

// Whatever died and when, the next writer and viewer pass 1,000 documents in order,
// none lost, doubled or torn; a writer whose viewer died hears of it and ends.
TEST_P(ringKill, TheNextPairPassesAThousandDocuments) {
    TRig rig;
    std::unique_ptr<Tmmio> other;  // another program with the ring open keeps it and its contents
    std::vector<std::string> before;
    std::string redo;  // the document the killed viewer was filing: filed again in another inbox
    if (GetParam() == kl_idleViewer) {
        TProc v1 = rig.viewer(1);
        ASSERT_TRUE(rig.ready(v1)) << v1.err();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(v1.pid, SIGKILL);
        waitExit(v1.pid, 5000);
    } else if (GetParam() == kl_viewerMidStream) {
        TProc v1 = rig.viewer(1);
        ASSERT_TRUE(rig.ready(v1)) << v1.err();
        TProc a = rig.writer("A", 100000);
        ASSERT_TRUE(eventually([&] { return fs::exists(rig.inbox(1) / numbered(40)); }));
        kill(v1.pid, SIGKILL);
        waitExit(v1.pid, 5000);
        ASSERT_EQ(waitExit(a.pid, 15000), 1) << "the writer hangs, or its exit code hides the loss";
        EXPECT_EQ(a.out().rfind("stopped at ", 0), 0u) << a.out();
        EXPECT_NE(a.err().find("has ended"), std::string::npos) << a.err();
        std::vector<std::string> docs = filed(rig.inbox(1));
        for (size_t i = 0; i < docs.size(); ++i) ASSERT_EQ(docs[i], expectedDocument("A", int(i) + 1));
        // What the killed viewer had not filed stays in the ring for the next one.
        for (int i = int(docs.size()) + 1; i < std::stoi(a.out().substr(11)); ++i)
            before.push_back(expectedDocument("A", i));
        redo = expectedDocument("A", int(docs.size()));
    } else {
        other = std::make_unique<Tmmio>(rig.ring);
        TProc a = rig.writer("A", 1000);
        ASSERT_TRUE(eventually([&] { return buffersInUse(rig.ring) == mmBufferCount - 1; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // asleep in its wait
        kill(a.pid, SIGKILL);
        waitExit(a.pid, 5000);
        for (int i = 1; i < mmBufferCount; ++i) before.push_back(expectedDocument("A", i));
    }
    TProc v2 = rig.viewer(2);
    ASSERT_TRUE(rig.ready(v2)) << v2.err();
    TProc b = rig.writer("B", 1000);
    ASSERT_EQ(waitExit(b.pid, 120000), 0) << b.err();
    EXPECT_EQ(b.out(), "sent 1000\n");
    int exitCode = -1;
    std::vector<std::string> docs = rig.collect(v2, 2, before.size() + 1001, exitCode);
    if (!docs.empty() && docs.front() == redo) docs.erase(docs.begin());
    EXPECT_EQ(exitCode, 0) << v2.err();
    // What the ring held unread comes first: the killed writer's seven whole documents,
    // or what the killed viewer had not filed.
    EXPECT_EQ(std::vector<std::string>(docs.begin(), docs.begin() + long(before.size())), before);
    EXPECT_EQ(seriesProblem(docs, "B", 1000), "");
    EXPECT_EQ(docs.size(), before.size() + 1001);
}

std::string killName(const ::testing::TestParamInfo<TKill>& info) {
    const char* names[] = {"idleViewer", "viewerMidStream", "writerOnFullRing"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(moments, ringKill, ::testing::Values(kl_idleViewer, kl_viewerMidStream, kl_writerOnFullRing),
                         killName);

class ringWriters : public ::testing::TestWithParam<int> {};

// Scripts that write to one viewer at once take turns: every document filed once and whole.
TEST_P(ringWriters, ConcurrentScriptsTakeTurns) {
    int writers = GetParam();
    TRig rig;
    TProc v = rig.viewer(1);
    ASSERT_TRUE(rig.ready(v)) << v.err();
    std::vector<TProc> scripts;
    for (int k = 0; k < writers; ++k) scripts.push_back(rig.writer(std::string(1, char('A' + k)), 1000));
    for (auto& s : scripts) {
        ASSERT_EQ(waitExit(s.pid, 170000), 0) << s.err();
        EXPECT_EQ(s.out(), "sent 1000\n");
        EXPECT_LE(count(s.err(), "waiting until it ends"), 1u) << s.err();
    }
    int exitCode = -1;
    std::vector<std::string> docs = rig.collect(v, 1, size_t(writers) * 1001, exitCode);
    EXPECT_EQ(exitCode, 0) << v.err();
    for (int k = 0; k < writers; ++k) EXPECT_EQ(seriesProblem(docs, std::string(1, char('A' + k)), 1000), "");
    EXPECT_EQ(docs.size(), size_t(writers) * 1001) << writers << " writers";
}

INSTANTIATE_TEST_SUITE_P(count, ringWriters, ::testing::Values(2, 4));

// A ring lumetra cannot use ends it with one line and exit code 2 before its pipe exists.
TEST(lumetraRings, ARingItCannotOpenEndsItCleanly) {
    TScratch s;
    std::string squatted = uniqueName("squat");
    std::vector<std::string> rings{"../../x", std::string(201, 'r')};
    if (geteuid() == 0) {
        // Another user made the object under this user's name.
        int fd = open(ringFile(squatted, "").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fchown(fd, 65534, 65534), 0);
        close(fd);
        rings.push_back(squatted);
    }
    for (const auto& ring : rings) {
        std::string pipe = uniqueName("pipe");
        TRun r = runProgram(LUMETRA_PATH, {"/PIPE", pipe, "--no-default-ring", "--ring", ring, "--inbox",
                                           (s.dir / "inbox").string()});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(count(r.err, "\n"), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("lumetra: ", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(pipeSocketPath(pipe))) << ring.substr(0, 20);
    }
    for (const char* suffix : {"Quenwick", "DataReady"}) EXPECT_FALSE(fs::exists(ringFile(squatted, suffix)));
    ::unlink(ringFile(squatted, "").c_str());
}

// What lumetra files in its default inbox is its user's alone, whatever the umask; in
// folders the author names (an inbox, a PDF folder) folders and files follow the umask,
// as other programs' files do, so that a print service in another account can read them.
TEST(lumetraInbox, TheDefaultInboxIsPrivateAndNamedFoldersFollowTheUmask) {
    TScratch s;
    fs::create_directories(s.dir / "data" / "lumetra" / "inbox");
    fs::permissions(s.dir / "data" / "lumetra" / "inbox", fs::perms(0755));
    mode_t umaskBefore = umask(022);
    setenv("XDG_DATA_HOME", (s.dir / "data").c_str(), 1);
    std::string pipe = uniqueName("pipe"), ring = uniqueName("ring");
    fs::path given = s.dir / "made" / "here", pdfs = s.dir / "pdf" / "out";
    pid_t own = startProcess(LUMETRA_PATH, {"/PIPE", pipe, "--no-default-ring", "--ring", ring});
    pid_t other = startProcess(LUMETRA_PATH, {"/PIPE", pipe + "b", "--no-default-ring", "--ring", ring + "b",
                                              "--inbox", given.string(), "--pdf", pdfs.string()});
    unsetenv("XDG_DATA_HOME");
    umask(umaskBefore);
    ASSERT_EQ(viewerInputIdle(own, pipe, 10000), 0u);
    ASSERT_EQ(viewerInputIdle(other, pipe + "b", 10000), 0u);
    for (const std::string& r : {ring, ring + "b"}) {
        Tmmio w(r);
        mmPutMessage(w.mmWaitforWrite(), mk_command, "PRINT");
        mmPutMessage(w.mmWaitforWrite(), mk_lastDocument, readFile(EXAMPLES "/invoice.html"));
        w.mmWaitforWrite();
    }
    fs::path inbox = s.dir / "data" / "lumetra" / "inbox";
    ASSERT_TRUE(eventually([&] { return fs::exists(inbox / numbered(1)) && fs::exists(given / numbered(1)); }));
    // "BUSY" while a loaded machine is still writing the PDF.
    for (const std::string& p : {pipe, pipe + "b"}) {
        TPipeClient c;
        c.Create("", p);
        EXPECT_TRUE(eventually([&] { return c.SendString("EXIT") == "OK"; }, 60000)) << p;
    }
    EXPECT_EQ(waitExit(own, 10000), 0);
    EXPECT_EQ(waitExit(other, 10000), 0);
    auto mode = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(inbox), 0700u);
    for (const char* file : {"000001.html", "commands.log", "pipe.log"}) EXPECT_EQ(mode(inbox / file), 0600u) << file;
    for (const fs::path& folder : {given, given.parent_path(), pdfs, pdfs.parent_path()})
        EXPECT_EQ(mode(folder), 0755u) << folder;
    for (const char* file : {"000001.html", "commands.log", "pipe.log"})
        EXPECT_EQ(mode(given / file), 0644u) << given / file;
    EXPECT_EQ(mode(pdfs / "000001.pdf"), 0644u);
    Tmmio::unlinkRing(ring);
    Tmmio::unlinkRing(ring + "b");
}

// A full disk: the document waits in the ring, nothing half-written appears, and it is
// filed once there is room; a viewer told to end with it unfiled says so and exits 1.
TEST(lumetraInbox, FullDiskFilesNothingHalfAndRetries) {
    TFullFolder full;
    if (!full.unusable.empty()) GTEST_SKIP() << full.unusable;
    TRig rig;
    fs::path inbox = full.dir / "inbox";
    TProc v(LUMETRA_PATH, {"/PIPE", rig.pipe, "--no-default-ring", "--ring", rig.ring, "--inbox", inbox.string()},
            rig.scratch.dir, "viewer");
    rig.running.push_back(v.pid);
    ASSERT_EQ(viewerInputIdle(v.pid, rig.pipe, 10000), 0u);
    const std::string document(150000, 'd');
    auto send = [&] {
        Tmmio w(rig.ring);
        mmPutMessage(w.mmWaitforWrite(), mk_document, document);
        w.mmWaitforWrite();
    };
    auto inboxNames = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(inbox)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    full.fill(4096);
    send();
    ASSERT_TRUE(eventually([&] { return v.err().find("trying again") != std::string::npos; })) << v.err();
    EXPECT_EQ(inboxNames(), std::vector<std::string>{}) << "a half-written file";
    fs::remove(full.dir / ".fill");
    ASSERT_TRUE(eventually([&] { return fs::exists(inbox / numbered(1)); }));
    EXPECT_EQ(readFile(inbox / numbered(1)), document);

    full.fill(4096);
    send();
    ASSERT_TRUE(eventually([&] { return count(v.err(), "trying again") == 2; })) << v.err();
    TPipeClient c;
    c.Create("", rig.pipe);
    EXPECT_EQ(c.SendString("EXIT"), "?1 document not filed: cannot file " + (inbox / numbered(2)).string() +
                                         ": No space left on device");
    EXPECT_EQ(waitExit(v.pid, 5000), 1);
    EXPECT_NE(v.err().find("1 document was not filed"), std::string::npos) << v.err();
    EXPECT_EQ(inboxNames(), (std::vector<std::string>{"000001.html", "pipe.log"}));
}

// The ring's names go with the last program that has it open; a viewer that a script
// started is reaped when it ends while the script runs on.
TEST(ringLifetime, NamesVanishWithTheLastUserAndTheViewerIsReaped) {
    TRig rig;
    std::ofstream(rig.scratch.dir / "reap.lua") << R"lua(
local p = QWPipe{Name = cmd.str2}
assert(html("<p>one</p>", nil, cmd.str3))
print("started")
io.stdout:flush()
local self = io.open("/proc/self/stat"):read("l"):match("^(%d+)")
for i = 1, 1000 do
  local f = io.open("/proc/self/task/" .. self .. "/children")
  local children = f:read("a")
  f:close()
  if children == "" then print("reaped") return end
  local t = os.clock() + 0.01
  while os.clock() < t do end
end
print("zombie")
)lua";
    setenv("LUMETRA_OPTIONS", ("--no-default-ring --ring " + rig.ring + " --inbox " + rig.inbox(1).string()).c_str(), 1);
    TProc script(TARVIK_PATH, {(rig.scratch.dir / "reap.lua").string(), rig.pipe, rig.ring}, rig.scratch.dir, "reap");
    unsetenv("LUMETRA_OPTIONS");
    rig.running.push_back(script.pid);
    ASSERT_TRUE(eventually([&] { return script.out() == "started\n"; })) << script.err();
    TPipeClient c;
    c.Create("", rig.pipe);
    EXPECT_EQ(c.SendString("EXIT"), "OK");  // the viewer ends while the script runs on
    EXPECT_EQ(waitExit(script.pid, 30000), 0) << script.err();
    EXPECT_EQ(script.out(), "started\nreaped\n");
    EXPECT_EQ(filed(rig.inbox(1)), std::vector<std::string>{"<p>one</p>"});
    for (const char* suffix : {"Quenwick", "", "DataReady"})
        EXPECT_FALSE(fs::exists(ringFile(rig.ring, suffix))) << suffix;
}
