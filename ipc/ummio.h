// The shared-memory ring: eight buffers of 204800 bytes between one writer (the
// runner) and one reader (the viewer), guarded by a named mutex and woken by a
// named manual-reset event. Every process that has the ring open is recorded: a
// writer or reader that died is noticed and replaced, and the names vanish when the
// last user closes the ring.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "qwerror.h"
#include "ushmsync.h"

constexpr int mmBufferCount = 8;
constexpr int32_t mmBufferSize = 204800;
// A message: kind byte, 32-bit length, payload.
constexpr int32_t mmMessageHeader = 5;
constexpr int32_t mmMaxPayload = mmBufferSize - mmMessageHeader;

// mk_none marks a buffer reserved only to make the one before it readable. mk_mark
// follows the last document of a job that shares a viewer: no document, it tells the
// viewer how far that job's documents go (the payload names the job).
enum TmmKind : uint8_t { mk_none = 0, mk_document = 2, mk_lastDocument = 4, mk_command = 9, mk_mark = 10 };

using Tmm_buffer = uint8_t[mmBufferSize];

struct Tmm_ringBuffer {
    uint8_t mm_scratch[256];
    int32_t mm_currentReadBuffer;
    int32_t mm_currentWriteBuffer;
    int32_t mm_buffersinuse;
    Tmm_buffer mm_ring[mmBufferCount];
};
static_assert(sizeof(Tmm_ringBuffer) == 1638668, "the ring record is shared with the viewer byte for byte");

// The reader of a ring that the writer waits for has ended.
class EViewerGone : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EViewerGone"; }
};

// What the ring's mutex object holds besides the mutex: who uses the ring.
constexpr int mmMaxUsers = 64;
struct TRingControl {
    TSharedHeader header;
    pthread_mutex_t mutex;
    uint32_t removed;     // the names are gone: an opener that sees this starts again
    TProcessId writer;    // the one writer that may reserve, pid 0 when none
    TProcessId reader;    // the one reader that may take
    int32_t readerHolds;  // the buffer the reader took and has not finished with, -1 none
    uint32_t holdsTag;    // what the reader noted of that buffer (mmReadTag), 0 none
    char readerTrouble[256];  // why the reader cannot deal with what it took, "" when it can
    TProcessId users[mmMaxUsers];
};

class Tmmio {
public:
    // Creates or opens the ring `name`: mapping "/quenwick-UID-KEY-NAMEQuenwick", mutex
    // "/quenwick-UID-KEY-NAME", event "/quenwick-UID-KEY-NAMEDataReady". A ring whose
    // users have all died is taken over with what it holds unread; only a torn one is
    // made afresh.
    explicit Tmmio(const std::string& name);
    ~Tmmio();
    Tmmio(const Tmmio&) = delete;
    Tmmio& operator=(const Tmmio&) = delete;

    // Writer: reserves the next buffer, waiting while the ring is full or another live
    // writer has it. Raises EViewerGone when the ring is full and its reader has died,
    // left or cannot file (after two seconds) or none has come (after ten). The buffer reads as an
    // empty message (mk_none) until written.
    uint8_t* mmWaitforWrite();
    // Writer: the series is complete; another writer may take the ring.
    void mmEndWriting();
    // Writer: makes this writer's last message readable when no later write did
    // (reserving one more buffer, waiting as mmWaitforWrite), then ends writing.
    // True when there was such a message.
    bool mmFlush();
    // Reader: takes the next readable buffer; raises "Stream reader stalled" after 21
    // empty passes. A reader that takes over from a dead one first gets the buffer the
    // dead one had not finished with.
    uint8_t* mmWaitforRead();
    // Reader: the buffer taken last is dealt with (the next take says so too).
    void mmReadDone();
    // Reader: notes a number on the buffer taken last, for a reader that takes it over.
    void mmReadTag(uint32_t tag);
    // Reader: the tag a dead reader noted on the buffer the last take took over from
    // it; 0 when the buffer was not taken over or bore none.
    uint32_t mmTakenOverTag() const { return fTakenOverTag; }
    // Reader: why it cannot deal with the buffer it took ("" once it can); a writer
    // on a full ring then gives up with that reason after two seconds.
    void mmReaderTrouble(std::string_view why);
    // Reader: this reader reads no more; a writer on a full ring hears so. A buffer
    // taken and not done goes to the next reader.
    void mmEndReading();
    // The documents (not the end mark) still to be dealt with: the one taken and not
    // done, and those readable.
    int mmUnreadDocuments();
    // Reader, before reading: the documents a run before left in the ring, a last one its
    // writer (no longer alive) did not make readable included.
    int mmLeftDocuments();
    bool mmWouldWriteBlock();
    bool mmWouldReadBlock();
    std::string mmNote();
    void mmNote(std::string_view text);
    int32_t mmStalled() const { return fStalled; }
    void mmTimeout(int32_t ms) { fTimeout = ms; }

    // Runs `f` while holding the ring's mutex.
    void underMutex(const std::function<void()>& f);
    // Removes the ring's three names (tests, benchmarks).
    static void unlinkRing(const std::string& name);

private:
    enum TSide : uint8_t { sd_writer, sd_reader };
    uint8_t* waitFor(TSide side);
    int32_t tryTake(TSide side);
    bool claim(TSide side);
    int32_t inUse();
    bool soonAvailable(TSide side);
    bool attach();
    void detach();
    void lock();
    void unlock();
    void repair();
    void openObjects();
    void publishForDeadWriter();
    void notice(TSide side);
    bool holdsUnread() const;
    bool lastUnpublished() const;
    int countDocuments(bool left);
    void checkReaderPresent(int64_t& since, int64_t now);

    std::unique_ptr<TSharedMemory> hMapping;
    std::string mapFilename;
    std::unique_ptr<TSharedMemory> fMutex;  // TRingControl
    std::unique_ptr<TSharedEvent> hMapEvent;
    Tmm_ringBuffer* PMapData = nullptr;
    TRingControl* fControl = nullptr;
    std::atomic<int32_t> fStalled{0};  // read by other threads while a wait goes on
    int32_t fTimeout = 1000;
    std::string fname;
    TProcessId fself{};
    int32_t fRecover = -1;   // a buffer a dead reader left, to be read first
    uint32_t fRecoverTag = 0;
    uint32_t fTakenOverTag = 0;
    bool fSaidWaiting = false;
    int64_t fLastProbe = 0;  // steady clock ns of the last look at the other side
};

// Fills a buffer with one message; the payload must fit (mmMaxPayload). The kind is
// written last: a writer killed half-way leaves the empty message of the reservation.
void mmPutMessage(uint8_t* buffer, uint8_t kind, std::string_view payload);
// html("", nil)'s mark that ends a series: no page document.
bool mmIsEndMark(uint8_t kind, std::string_view payload);
// Reads a buffer's message; false when its length does not fit the buffer.
bool mmGetMessage(const uint8_t* buffer, uint8_t& kind, std::string_view& payload);
