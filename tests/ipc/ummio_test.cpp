#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <chrono>
#include <random>
#include <thread>

#include "qwviewer.h"

using namespace qwtest;
using Clock = std::chrono::steady_clock;

namespace {

// A ring name of its own, removed after the test.
struct TRingName {
    std::string name = uniqueName("ring");
    ~TRingName() { Tmmio::unlinkRing(name); }
};

// The ring header as another process sees it in /dev/shm.
struct THeader {
    int32_t read, write, inUse;
};

// A home folder of user `uid`, where their private folder goes without XDG_RUNTIME_DIR.
struct THomeOf : TScratch {
    explicit THomeOf(uid_t uid) {
        chmod(dir.c_str(), 0755);
        std::filesystem::create_directories(dir / "home");
        chown((dir / "home").c_str(), uid, uid);
    }
    std::string home() const { return (dir / "home").string(); }
    std::string privateFolder() const { return home() + "/.local/state/quenwick/run"; }
};

THeader headerOf(const std::string& ring) {
    std::string bytes = readFile(ringFile(ring));
    THeader h{};
    std::memcpy(&h, bytes.data() + 256, sizeof h);
    return h;
}

std::string messageAt(const std::string& ring, int buffer) {
    std::string bytes = readFile(ringFile(ring));
    const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data()) + 268 + buffer * mmBufferSize;
    uint8_t kind = 0;
    std::string_view payload;
    EXPECT_TRUE(mmGetMessage(b, kind, payload));
    return std::to_string(kind) + ":" + std::string(payload);
}

std::string messageIn(const uint8_t* buffer) {
    uint8_t kind = 0;
    std::string_view payload;
    EXPECT_TRUE(mmGetMessage(buffer, kind, payload));
    return std::to_string(kind) + ":" + std::string(payload);
}

}  // namespace

TEST(Tmmio, SharedObjectsArePrivateAndSized) {
    TRingName r;
    Tmmio ring(r.name);
    for (const char* suffix : {"Quenwick", "", "DataReady"}) {
        struct stat st {};
        ASSERT_EQ(stat(ringFile(r.name, suffix).c_str(), &st), 0) << suffix;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
    EXPECT_EQ(std::filesystem::file_size(ringFile(r.name)), 1638668u);
}

TEST(Tmmio, FirstReserveIsBufferZeroAndReadableOnlyAfterTheNext) {
    TRingName r;
    Tmmio writer(r.name);
    Tmmio reader(r.name);
    EXPECT_TRUE(reader.mmWouldReadBlock());
    mmPutMessage(writer.mmWaitforWrite(), mk_document, "first");
    EXPECT_EQ(messageAt(r.name, 0), "2:first");
    THeader h = headerOf(r.name);
    EXPECT_EQ(h.read, 0);
    EXPECT_EQ(h.write, 1);
    EXPECT_EQ(h.inUse, 1);
    EXPECT_TRUE(reader.mmWouldReadBlock());
    writer.mmWaitforWrite();
    EXPECT_FALSE(reader.mmWouldReadBlock());
    EXPECT_EQ(messageIn(reader.mmWaitforRead()), "2:first");
    EXPECT_EQ(headerOf(r.name).inUse, 1);
}

TEST(Tmmio, EighthReservationWaitsCountingStallsUntilAReaderTakes) {
    TRingName r;
    Tmmio writer(r.name);
    writer.mmTimeout(20);
    for (int i = 0; i < 7; ++i) mmPutMessage(writer.mmWaitforWrite(), mk_command, std::to_string(i));
    EXPECT_TRUE(writer.mmWouldWriteBlock());
    std::atomic<bool> returned{false};
    std::thread eighth([&] {
        writer.mmWaitforWrite();
        returned = true;
    });
    EXPECT_TRUE(eventually([&] { return writer.mmStalled() >= 3; }));
    EXPECT_FALSE(returned);
    Tmmio reader(r.name);
    EXPECT_EQ(messageIn(reader.mmWaitforRead()), "9:0");
    eighth.join();
    EXPECT_EQ(writer.mmStalled(), 0);
    EXPECT_EQ(headerOf(r.name).write, 0);  // the eighth was buffer 7: the index wrapped
    EXPECT_EQ(headerOf(r.name).inUse, 7);
}

TEST(Tmmio, ReaderOnOneBufferInUseStallsAfter21Passes) {
    TRingName r;
    Tmmio writer(r.name);
    writer.mmWaitforWrite();
    Tmmio reader(r.name);
    reader.mmTimeout(20);
    auto start = Clock::now();
    try {
        reader.mmWaitforRead();
        FAIL() << "the reader took the buffer reserved last";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Stream reader stalled");
    }
    // The writer's reserve left the event set: the first pass wakes at once.
    EXPECT_EQ(reader.mmStalled(), 20);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20 * 20));
}

TEST(Tmmio, ReaderKilledHoldingTheMutexDoesNotBlockTheWriter) {
    TRingName r;
    Tmmio writer(r.name);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        Tmmio reader(r.name);
        reader.underMutex([&] {
            (void)!write(fds[1], "x", 1);
            pause();
        });
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(fds[0], &held, 1), 1);
    kill(child, SIGKILL);
    waitExit(child, 5000);
    auto start = Clock::now();
    mmPutMessage(writer.mmWaitforWrite(), mk_document, "after");
    writer.mmNote("still usable");
    EXPECT_EQ(writer.mmNote(), "still usable");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    close(fds[0]);
    close(fds[1]);
}

TEST(Tmmio, AnotherProcessReadsEveryMessageInOrderByteForByte) {
    TRingName r;
    std::vector<std::string> sent;
    std::mt19937 rng(7);
    for (int i = 0; i < 40; ++i) {
        std::string m(rng() % 3000, '\0');
        for (auto& c : m) c = static_cast<char>(rng());
        sent.push_back(m);
    }
    sent.push_back(std::string(mmMaxPayload, 'z'));  // the largest that fits
    pid_t child = fork();
    if (child == 0) {
        Tmmio writer(r.name);
        for (const auto& m : sent) mmPutMessage(writer.mmWaitforWrite(), mk_document, m);
        writer.mmWaitforWrite();
        _exit(0);
    }
    Tmmio reader(r.name);
    for (size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(messageIn(reader.mmWaitforRead()), "2:" + sent[i]) << i;
    EXPECT_EQ(waitExit(child, 5000), 0);
}

TEST(Tmmio, NoteKeepsAtMost255Characters) {
    TRingName r;
    Tmmio a(r.name);
    Tmmio b(r.name);
    a.mmNote(std::string(300, 'n'));
    EXPECT_EQ(b.mmNote(), std::string(255, 'n'));
    a.mmNote("");
    EXPECT_EQ(b.mmNote(), "");
}

TEST(Tmmio, MessageLargerThanABufferIsRefused) {
    uint8_t* buffer = new uint8_t[mmBufferSize];
    EXPECT_THROW(mmPutMessage(buffer, mk_document, std::string(mmMaxPayload + 1, 'x')), Exception);
    delete[] buffer;
}

TEST(Tmmio, BadRingNamesAreRefused) {
    const std::string cases[] = {"a/b", std::string("a\0b", 3), std::string(201, 'r')};
    for (const auto& name : cases) {
        try {
            Tmmio ring(name);
            ADD_FAILURE() << "accepted " << name.size() << " bytes";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("ring name"), std::string::npos) << e.what();
        }
    }
    TRingName r;
    r.name = uniqueName(std::string(200 - 20, 'r')).substr(0, 200);
    EXPECT_NO_THROW(Tmmio ring(r.name));
}

namespace {

// Runs `f` in a child process; returns its id once the child has written to the pipe.
template <class F>
pid_t childThatSignals(F f) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        try {
            f([&] { (void)!write(fds[1], "x", 1); });
        } catch (...) {
            _exit(2);  // never back into the test runner
        }
        _exit(0);
    }
    close(fds[1]);
    char c = 0;
    (void)!read(fds[0], &c, 1);
    close(fds[0]);
    return child;
}

// A reader in another process that took one buffer and stays with it.
pid_t readerHoldingABuffer(const std::string& ring) {
    return childThatSignals([&](auto ready) {
        Tmmio reader(ring);
        reader.mmWaitforRead();
        ready();
        pause();
    });
}

void killNow(pid_t child) {
    kill(child, SIGKILL);
    waitExit(child, 5000);
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

// A process killed while it waited on the event leaves nothing that blocks the others.
TEST(Tmmio, AWaiterKilledInItsWaitLeavesTheRingUsable) {
    TRingName r;
    Tmmio keep(r.name);
    for (int round = 0; round < 3; ++round) {
        pid_t waiter = childThatSignals([&](auto ready) {
            Tmmio reader(r.name);
            ready();
            try {
                for (;;) reader.mmWaitforRead();
            } catch (...) {
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        killNow(waiter);
    }
    Tmmio writer(r.name);
    mmPutMessage(writer.mmWaitforWrite(), mk_document, "0");
    mmPutMessage(writer.mmWaitforWrite(), mk_document, "1");
    // The new reader has the reader's side before the writer fills the ring.
    pid_t reader = childThatSignals([&](auto ready) {
        Tmmio ring(r.name);
        bool inOrder = messageIn(ring.mmWaitforRead()) == "2:0";
        ready();
        for (int i = 1; i < 1000 && inOrder; ++i) inOrder = messageIn(ring.mmWaitforRead()) == "2:" + std::to_string(i);
        if (!inOrder) _exit(1);
    });
    auto start = Clock::now();
    for (int i = 2; i < 1000; ++i) mmPutMessage(writer.mmWaitforWrite(), mk_document, std::to_string(i));
    writer.mmWaitforWrite();
    EXPECT_EQ(waitExit(reader, 20000), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

// A writer on a full ring whose reader died hears of it instead of waiting forever.
TEST(Tmmio, WriterOnAFullRingWhoseReaderDiedIsTold) {
    TRingName r;
    Tmmio writer(r.name);
    writer.mmTimeout(100);
    mmPutMessage(writer.mmWaitforWrite(), mk_document, "one");
    writer.mmWaitforWrite();
    pid_t reader = readerHoldingABuffer(r.name);
    for (int i = 0; i < 6; ++i) writer.mmWaitforWrite();
    killNow(reader);
    auto start = Clock::now();
    EXPECT_THROW(writer.mmWaitforWrite(), EViewerGone);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

// A writer killed half-way through a message never has it read: its buffer reads as
// empty, the whole ones before it arrive, and the next writer goes on.
TEST(Tmmio, AWriterKilledHalfWayPublishesNothingTorn) {
    TRingName r;
    Tmmio reader(r.name);
    pid_t dead = childThatSignals([&](auto ready) {
        Tmmio writer(r.name);
        mmPutMessage(writer.mmWaitforWrite(), mk_document, "whole");
        uint8_t* b = writer.mmWaitforWrite();
        std::memcpy(b + mmMessageHeader, "torn", 4);  // killed inside the copy
        ready();
        pause();
    });
    killNow(dead);
    Tmmio writer(r.name);
    mmPutMessage(writer.mmWaitforWrite(), mk_document, "after");
    writer.mmWaitforWrite();
    EXPECT_EQ(messageIn(reader.mmWaitforRead()), "2:whole");
    EXPECT_EQ(messageIn(reader.mmWaitforRead()), "0:");
    EXPECT_EQ(messageIn(reader.mmWaitforRead()), "2:after");
}

// The reader notices a dead writer and makes its last whole message readable.
TEST(Tmmio, TheLastMessageOfADeadWriterIsRead) {
    TRingName r;
    Tmmio reader(r.name);
    reader.mmTimeout(20);
    pid_t dead = childThatSignals([&](auto ready) {
        Tmmio writer(r.name);
        mmPutMessage(writer.mmWaitforWrite(), mk_lastDocument, "last words");
        ready();
        pause();
    });
    killNow(dead);
    EXPECT_EQ(messageIn(reader.mmWaitforRead()), "4:last words");
}

// A reader killed before it finished with a buffer: the next reader gets it first.
TEST(Tmmio, AReaderKilledWithABufferLeavesItToTheNext) {
    TRingName r;
    Tmmio writer(r.name);
    for (const char* m : {"one", "two"}) mmPutMessage(writer.mmWaitforWrite(), mk_document, m);
    writer.mmWaitforWrite();
    killNow(readerHoldingABuffer(r.name));
    Tmmio reader(r.name);
    EXPECT_EQ(messageIn(reader.mmWaitforRead()), "2:one");
    reader.mmReadDone();
    EXPECT_EQ(messageIn(reader.mmWaitforRead()), "2:two");
}

// The names go with the last user, as named objects do; a ring whose users all died
// is made afresh.
// The names go with the last user when nothing waits in the ring; unread messages
// stay for the next reader, whoever left them; only a torn ring is made afresh.
TEST(Tmmio, NamesVanishWithTheLastUserUnlessMessagesWait) {
    TRingName r;
    const std::string files[] = {ringFile(r.name), ringFile(r.name, ""), ringFile(r.name, "DataReady")};
    {
        Tmmio a(r.name);
        Tmmio b(r.name);
        mmPutMessage(b.mmWaitforWrite(), mk_document, "read");
        b.mmWaitforWrite();
        a.mmWaitforRead();
        a.mmReadDone();
    }
    for (const auto& f : files) EXPECT_FALSE(exists(f)) << f;
    {
        Tmmio b(r.name);
        mmPutMessage(b.mmWaitforWrite(), mk_document, "kept");  // its last: never made readable by b
    }
    pid_t crashed = fork();
    if (crashed == 0) {
        Tmmio ring(r.name);
        mmPutMessage(ring.mmWaitforWrite(), mk_document, "left by the dead");
        ring.mmWaitforWrite();
        _exit(0);  // no destructor: the names stay
    }
    EXPECT_EQ(waitExit(crashed, 5000), 0);
    for (const auto& f : files) EXPECT_TRUE(exists(f)) << f;
    Tmmio next(r.name);
    std::vector<std::string> got;
    for (int i = 0; i < 2; ++i) {
        uint8_t kind = 0;
        std::string_view payload;
        ASSERT_TRUE(mmGetMessage(next.mmWaitforRead(), kind, payload));
        if (kind != mk_none) got.emplace_back(payload);
        next.mmReadDone();
    }
    EXPECT_EQ(got, (std::vector<std::string>{"kept", "left by the dead"}));
}

TEST(Tmmio, ATornRingIsMadeAfresh) {
    TRingName r;
    pid_t crashed = fork();
    if (crashed == 0) {
        Tmmio ring(r.name);
        ring.mmWaitforWrite();
        ring.mmNote("stale");
        _exit(0);
    }
    EXPECT_EQ(waitExit(crashed, 5000), 0);
    {
        // Indices no ring can have.
        int fd = open(ringFile(r.name).c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        int32_t bad = 99;
        ASSERT_EQ(pwrite(fd, &bad, 4, 264), 4);
        close(fd);
    }
    Tmmio fresh(r.name);
    EXPECT_EQ(headerOf(r.name).inUse, 0);
    EXPECT_EQ(fresh.mmNote(), "");
}

// Every user has names of their own; an object another user made under ours is never used.
TEST(Tmmio, UsersHaveTheirOwnNamesAndSquattedOnesAreRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "a second user needs root";
    const uid_t other = 65534;
    TRingName r;
    Tmmio mine(r.name);
    // Another user who learnt our key (they cannot: it is in our private folder).
    const std::string squatName = ringObjectName(r.name + "x", "");
    THomeOf theirHome(other);
    pid_t child = childThatSignals([&](auto ready) {
        unsetenv("XDG_RUNTIME_DIR");
        setenv("HOME", theirHome.home().c_str(), 1);
        if (setgid(other) != 0 || setuid(other) != 0) _exit(10);
        Tmmio theirs(r.name);  // the same ring name, another user: no clash
        mmPutMessage(theirs.mmWaitforWrite(), mk_document, "theirs");
        close(shm_open(squatName.c_str(), O_RDWR | O_CREAT, 0600));
        ready();
        pause();
    });
    const std::string theirPrefix = "/quenwick-65534-" + readFile(theirHome.privateFolder() + "/ring-key") + "-" + r.name;
    struct stat st {};
    ASSERT_EQ(stat(("/dev/shm" + theirPrefix + "Quenwick").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(headerOf(r.name).inUse, 0);  // theirs did not reach ours
    try {
        Tmmio squatted(r.name + "x");
        ADD_FAILURE() << "a squatted object was used";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("another user"), std::string::npos) << e.what();
    }
    killNow(child);
    shm_unlink(squatName.c_str());
    for (const char* suffix : {"Quenwick", "", "DataReady"}) shm_unlink((theirPrefix + suffix).c_str());
}

// The names carry a key kept in the user's private folder: another folder, another key.
TEST(Tmmio, NamesCarryTheKeyOfThePrivateFolder) {
    TScratch s;
    std::vector<std::string> names;
    for (const char* dir : {"a", "b", "a"}) {
        std::filesystem::create_directories(s.dir / dir);
        setenv("XDG_RUNTIME_DIR", (s.dir / dir).c_str(), 1);
        names.push_back(ringObjectName("R", "Quenwick"));
        const std::string key = readFile(s.dir / dir / "quenwick" / "ring-key");
        EXPECT_EQ(key.size(), 16u);
        EXPECT_NE(names.back().find("-" + key + "-RQuenwick"), std::string::npos) << names.back();
        EXPECT_EQ(std::filesystem::status(s.dir / dir / "quenwick").permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
    }
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(names[0], names[2]);
}

// Without XDG_RUNTIME_DIR the pipes live in the user's own state folder: another user who
// makes every name in /tmp first stops nothing.
TEST(pipeFolder, WithoutARuntimeFolderThePipesLiveInTheUsersStateFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "a second user needs root";
    const uid_t other = 65534;
    THomeOf theirs(other);
    std::vector<std::string> squatted;
    for (int i = 0; i < 16; ++i) {
        squatted.push_back("/tmp/quenwick-" + std::to_string(other) + (i ? "." + std::to_string(i) : ""));
        mkdir(squatted.back().c_str(), 0755);  // made by root, not by the user
    }
    pid_t child = fork();
    if (child == 0) {
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_STATE_HOME");
        setenv("HOME", theirs.home().c_str(), 1);
        if (setgid(other) != 0 || setuid(other) != 0) _exit(10);
        try {
            const std::string first = pipeFolder();
            _exit(first == theirs.privateFolder() + "/pipe" && pipeFolder() == first ? 0 : 12);
        } catch (...) {
            _exit(11);
        }
    }
    EXPECT_EQ(waitExit(child, 5000), 0);
    for (const std::string& folder : {theirs.privateFolder(), theirs.privateFolder() + "/pipe"}) {
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_uid, other);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    for (const std::string& folder : squatted) rmdir(folder.c_str());
}

// A user whose home cannot hold the folder is told what to do.
TEST(pipeFolder, AHomeWithoutRoomSaysToSetARuntimeFolder) {
    TScratch s;
    const char* was = getenv("HOME");
    const std::string saved = was ? was : "";
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_STATE_HOME");
    std::ofstream(s.dir / "file") << "not a folder";
    setenv("HOME", (s.dir / "file").c_str(), 1);
    try {
        pipeFolder();
        ADD_FAILURE() << "a folder under a file";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("No private folder for the pipes"), std::string::npos) << e.what();
    }
    setenv("HOME", saved.c_str(), 1);
}
