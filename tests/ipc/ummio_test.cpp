#include <gtest/gtest.h>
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
