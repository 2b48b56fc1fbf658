#include "ummio.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

#include <sched.h>

#include "uipcnames.h"

namespace {

// Empty passes after which a reader gives up.
constexpr int readerPasses = 21;
// Yields before a side sleeps on the event.
constexpr int spinRounds = 20;
// Openers that find the names being removed start again, a bounded number of times.
constexpr int openAttempts = 100;
// The other side's process is looked at no more often than this.
constexpr int64_t probeIntervalNs = 100'000'000;
// A writer on a full ring waits this long for a new reader before it gives up: a
// viewer started anew takes the reader's side with its first read, which a loaded
// machine may delay.
constexpr int64_t readerGraceNs = 2'000'000'000;
// A writer on a full ring that no reader has ever taken from waits this long for one.
constexpr int64_t noReaderGraceNs = 10'000'000'000;
// A side that another live process holds is asked for again this often: its holder
// sets the event on every buffer, which would wake the waiter for nothing.
constexpr int32_t holderPollMs = 50;

std::atomic<uint32_t> nextToken{1};

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isFree(const TProcessId& p) { return p.pid == 0; }

void putInt32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

int32_t getInt32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

int32_t next(int32_t index) { return (index + 1) % mmBufferCount; }

bool headerValid(const Tmm_ringBuffer& r) {
    auto inRange = [](int32_t v) { return v >= 0 && v < mmBufferCount; };
    return inRange(r.mm_currentReadBuffer) && inRange(r.mm_currentWriteBuffer) && inRange(r.mm_buffersinuse);
}

}  // namespace

Tmmio::Tmmio(const std::string& name) : fname(name) {
    checkObjectName("ring", name);
    mapFilename = name + "Quenwick";
    fself = thisProcess(nextToken++);
    for (int attempt = 0; !attach(); ++attempt) {
        if (attempt >= openAttempts) throw Exception("The ring " + name + " could not be opened: its objects keep vanishing.");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Tmmio::~Tmmio() {
    try {
        detach();
    } catch (const std::exception&) {
        // The names stay; the next opener finds no live user and starts afresh.
    }
}

// Opens the mutex object and, holding it, the event and the mapping, and records this
// user; false when the last user removed the names meanwhile.
bool Tmmio::attach() {
    std::string controlName = ringObjectName(fname, "");
    fMutex = std::make_unique<TSharedMemory>(controlName, sizeof(TRingControl));
    fControl = static_cast<TRingControl*>(fMutex->data());
    if (fMutex->created()) {
        initRobustMutex(&fControl->mutex);
        fControl->readerHolds = -1;
        fControl->header.ready.store(1, std::memory_order_release);
    } else {
        try {
            awaitReady(fControl->header, controlName);
        } catch (const Exception&) {
            TSharedMemory::unlink(controlName);  // its creator died before making it usable
            fMutex.reset();
            return false;
        }
    }
    lockRobust(&fControl->mutex);  // nothing to repair: the header is checked once mapped
    if (fControl->removed) {
        unlock();
        fMutex.reset();
        return false;
    }
    try {
        bool alone = true;
        for (auto& u : fControl->users) {
            if (isFree(u)) continue;
            if (processAlive(u)) alone = false;
            else u = {};
        }
        openObjects();
        if (alone && !headerValid(*PMapData)) {
            // Torn by processes that died: nothing in it can be trusted, start afresh.
            hMapping.reset();
            hMapEvent.reset();
            TSharedMemory::unlink(ringObjectName(fname, "Quenwick"));
            TSharedMemory::unlink(ringObjectName(fname, "DataReady"));
            fControl->writer = {};
            fControl->reader = {};
            fControl->readerHolds = -1;
            fControl->holdsTag = 0;
            openObjects();
        } else if (alone) {
            repair();  // the count may lag the indices of a user that died mid-update
        }
        if (alone) hMapEvent->forgetWaiters();
        auto slot = std::find_if(std::begin(fControl->users), std::end(fControl->users), isFree);
        if (slot == std::end(fControl->users))
            throw Exception("The ring " + fname + " is open in " + std::to_string(mmMaxUsers) + " programs already.");
        *slot = fself;
    } catch (...) {
        bool unused = std::none_of(std::begin(fControl->users), std::end(fControl->users),
                                   [](const TProcessId& u) { return !isFree(u); });
        if (unused) {
            fControl->removed = 1;
            unlinkRing(fname);  // objects of other users are not ours to remove and stay
        }
        unlock();
        throw;
    }
    unlock();
    return true;
}

void Tmmio::openObjects() {
    hMapEvent = std::make_unique<TSharedEvent>(ringObjectName(fname, "DataReady"));
    hMapping = std::make_unique<TSharedMemory>(ringObjectName(fname, "Quenwick"), sizeof(Tmm_ringBuffer));
    PMapData = static_cast<Tmm_ringBuffer*>(hMapping->data());
    if (hMapping->created()) {
        PMapData->mm_currentReadBuffer = 0;
        PMapData->mm_currentWriteBuffer = 0;
        PMapData->mm_buffersinuse = 0;
    }
}

// Under the mutex: the last reserved buffer holds a message that no later
// reservation has made readable.
bool Tmmio::lastUnpublished() const {
    const Tmm_ringBuffer& r = *PMapData;
    int32_t last = (r.mm_currentWriteBuffer + mmBufferCount - 1) % mmBufferCount;
    return headerValid(r) && r.mm_buffersinuse >= 1 && r.mm_ring[last][0] != mk_none;
}

// Under the mutex: messages no reader has dealt with yet.
bool Tmmio::holdsUnread() const {
    return headerValid(*PMapData) &&
           (PMapData->mm_buffersinuse >= 2 || fControl->readerHolds >= 0 || lastUnpublished());
}

// Gives up this user's sides; the last user removes the names unless messages wait
// in the ring for the next reader.
void Tmmio::detach() {
    bool last = true;
    underMutex([&] {
        // A last message no later write made readable is the reader's to publish.
        if (sameProcessId(fControl->writer, fself)) fControl->writer = lastUnpublished() ? TProcessId{-1, 0, 0} : TProcessId{};
        // A writer that fills the ring now would wait for nobody; a buffer not dealt
        // with goes to the next reader.
        if (sameProcessId(fControl->reader, fself)) fControl->reader = {-1, 0, 0};
        for (auto& u : fControl->users) {
            if (sameProcessId(u, fself)) u = {};
            else if (!isFree(u) && processAlive(u)) last = false;
        }
        if (last && !holdsUnread()) {
            fControl->removed = 1;
            unlinkRing(fname);
        }
    });
}

void Tmmio::unlinkRing(const std::string& name) {
    // The mutex object last: a new one proves the others are new too.
    TSharedMemory::unlink(ringObjectName(name, "Quenwick"));
    TSharedMemory::unlink(ringObjectName(name, "DataReady"));
    TSharedMemory::unlink(ringObjectName(name, ""));
}

void Tmmio::lock() {
    if (lockRobust(&fControl->mutex)) repair();
}

void Tmmio::unlock() { pthread_mutex_unlock(&fControl->mutex); }

// A process died holding the mutex, perhaps between two stores of the header: the
// count follows from the indices, since at most seven buffers are ever in use.
void Tmmio::repair() {
    Tmm_ringBuffer& r = *PMapData;
    if (headerValid(r))
        r.mm_buffersinuse = (r.mm_currentWriteBuffer - r.mm_currentReadBuffer + mmBufferCount) % mmBufferCount;
}

void Tmmio::underMutex(const std::function<void()>& f) {
    lock();
    try {
        f();
    } catch (...) {
        unlock();
        throw;
    }
    unlock();
}

int32_t Tmmio::inUse() {
    int32_t n = 0;
    underMutex([&] { n = PMapData->mm_buffersinuse; });
    return n;
}

bool Tmmio::mmWouldWriteBlock() { return inUse() >= mmBufferCount - 1; }
bool Tmmio::mmWouldReadBlock() { return fRecover < 0 && inUse() < 2; }

// Under the mutex: the side is this object's, or free, or left by a dead process and
// now this object's; false while another live process has it.
bool Tmmio::claim(TSide side) {
    TProcessId& holder = side == sd_writer ? fControl->writer : fControl->reader;
    if (sameProcessId(holder, fself)) return true;
    if (holder.pid > 0) {
        int64_t now = nowNs();
        if (fLastProbe != 0 && now - fLastProbe < probeIntervalNs) return false;
        fLastProbe = now;
        if (processAlive(holder)) return false;
    }
    if (side == sd_reader) {
        // A dead reader's last buffer cannot have been reused: the writer needs the
        // reader's next take for that.
        int32_t held = fControl->readerHolds;
        if (holder.pid != 0 && held >= 0 && next(held) == PMapData->mm_currentReadBuffer) {
            fRecover = held;
            fRecoverTag = fControl->holdsTag;
        }
        fControl->readerHolds = -1;
        fControl->holdsTag = 0;
        fControl->readerTrouble[0] = '\0';
    }
    holder = fself;
    return true;
}

// Under the mutex: reserves (writer) or takes (reader) one buffer; -1 when none, -2
// while another live process has this side.
int32_t Tmmio::tryTake(TSide side) {
    int32_t taken = -1;
    underMutex([&] {
        Tmm_ringBuffer& r = *PMapData;
        if (!headerValid(r)) throw Exception("The ring " + fname + " is damaged.");
        if (!claim(side)) {
            taken = -2;
            return;
        }
        if (side == sd_reader && fRecover >= 0) {
            taken = fRecover;
            fRecover = -1;
            fControl->readerHolds = taken;
            fControl->holdsTag = fTakenOverTag = fRecoverTag;
            fStalled = 0;
            return;
        }
        bool none = side == sd_writer ? r.mm_buffersinuse > mmBufferCount - 2 : r.mm_buffersinuse < 2;
        if (none) return;
        fStalled = 0;
        if (side == sd_writer) {
            taken = r.mm_currentWriteBuffer;
            // Until the writer fills it the buffer holds the empty message, so that
            // whoever makes it readable never publishes a stale or torn one.
            mmPutMessage(r.mm_ring[taken], mk_none, {});
            r.mm_currentWriteBuffer = next(taken);
            ++r.mm_buffersinuse;
        } else {
            taken = r.mm_currentReadBuffer;
            fControl->readerHolds = taken;
            fControl->holdsTag = fTakenOverTag = 0;
            r.mm_currentReadBuffer = next(taken);
            --r.mm_buffersinuse;
        }
    });
    return taken;
}

// The other side usually frees or fills a buffer within microseconds: look for a
// moment before sleeping on the event.
bool Tmmio::soonAvailable(TSide side) {
    for (int i = 0; i < spinRounds; ++i) {
        int32_t n = __atomic_load_n(&PMapData->mm_buffersinuse, __ATOMIC_ACQUIRE);
        if (side == sd_writer ? n <= mmBufferCount - 2 : n >= 2) return true;
        sched_yield();
    }
    return false;
}

// The writer's reader: gone (died or left) for two seconds, or never come for ten,
// is an error; `since` is when it was first missed, 0 while it is there.
void Tmmio::checkReaderPresent(int64_t& since, int64_t now) {
    bool never = false, gone = false;
    underMutex([&] {
        const TProcessId& reader = fControl->reader;
        gone = reader.pid < 0 || (reader.pid > 0 && !processAlive(reader));
        // Another program has the ring open: a viewer starting up, about to read.
        bool coming = std::any_of(std::begin(fControl->users), std::end(fControl->users), [&](const TProcessId& u) {
            return !isFree(u) && u.pid != fself.pid && processAlive(u);
        });
        never = reader.pid == 0 || (gone && coming);
    });
    std::string trouble;
    underMutex([&] { trouble.assign(fControl->readerTrouble, strnlen(fControl->readerTrouble, sizeof fControl->readerTrouble)); });
    if (!never && !gone && trouble.empty()) {
        since = 0;
        return;
    }
    if (since == 0) since = now;
    if (now - since < (never ? noReaderGraceNs : readerGraceNs)) return;
    if (never) throw EViewerGone("?No viewer reads ring " + fname + "; the ring is full.");
    if (gone) throw EViewerGone("?The viewer reading ring " + fname + " has ended; the ring is full.");
    throw EViewerGone("?The viewer reading ring " + fname + " cannot file what it receives: " + trouble);
}

// The writer died: its last reserved buffer holds a whole message or the empty one of
// its reservation. Reserving one more, as the writer would have, makes it readable.
void Tmmio::publishForDeadWriter() {
    underMutex([&] {
        TProcessId& writer = fControl->writer;
        if (writer.pid == 0 || (writer.pid > 0 && processAlive(writer))) return;
        Tmm_ringBuffer& r = *PMapData;
        int32_t last = (r.mm_currentWriteBuffer + mmBufferCount - 1) % mmBufferCount;
        if (r.mm_buffersinuse >= 1 && r.mm_ring[last][0] != mk_none) {
            if (r.mm_buffersinuse > mmBufferCount - 2) return;  // again once the reader made room
            mmPutMessage(r.mm_ring[r.mm_currentWriteBuffer], mk_none, {});
            r.mm_currentWriteBuffer = next(r.mm_currentWriteBuffer);
            ++r.mm_buffersinuse;
        }
        writer = {};
    });
}

void Tmmio::notice(TSide side) {
    if (fSaidWaiting) return;
    fSaidWaiting = true;
    std::cerr << "Ring " << fname << ": another " << (side == sd_writer ? "program writes to" : "viewer reads")
              << " it; waiting until it ends.\n";
}

uint8_t* Tmmio::waitFor(TSide side) {
    int64_t lastLook = 0, goneSince = 0;
    for (int passes = 1;; ++passes) {
        uint32_t seen = hMapEvent->sequence();
        int32_t a = tryTake(side);
        if (a >= 0) {
            fSaidWaiting = false;
            hMapEvent->set();
            return PMapData->mm_ring[a];
        }
        if (a == -2) {
            notice(side);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(fTimeout, holderPollMs)));
        } else {
            if (soonAvailable(side)) {
                --passes;
                continue;
            }
            if (nowNs() - lastLook >= probeIntervalNs) {
                lastLook = nowNs();
                if (side == sd_reader) publishForDeadWriter();
                // A viewer started anew takes the reader's side with its first read.
                else checkReaderPresent(goneSince, lastLook);
            }
            if (hMapEvent->wait(seen, fTimeout) == wr_signaled)
                hMapEvent->reset();
            else
                ++fStalled;
        }
        if (side == sd_reader && passes >= readerPasses) throw Exception("Stream reader stalled");
    }
}

uint8_t* Tmmio::mmWaitforWrite() { return waitFor(sd_writer); }
uint8_t* Tmmio::mmWaitforRead() { return waitFor(sd_reader); }

void Tmmio::mmEndWriting() {
    underMutex([&] {
        if (sameProcessId(fControl->writer, fself)) fControl->writer = {};
    });
}

void Tmmio::mmReadDone() {
    underMutex([&] {
        if (!sameProcessId(fControl->reader, fself)) return;
        fControl->readerHolds = -1;
        fControl->holdsTag = 0;
    });
}

void Tmmio::mmReadTag(uint32_t tag) {
    underMutex([&] {
        if (sameProcessId(fControl->reader, fself)) fControl->holdsTag = tag;
    });
}

void Tmmio::mmReaderTrouble(std::string_view why) {
    underMutex([&] {
        if (!sameProcessId(fControl->reader, fself)) return;
        size_t n = std::min(why.size(), sizeof fControl->readerTrouble - 1);
        std::memcpy(fControl->readerTrouble, why.data(), n);
        fControl->readerTrouble[n] = '\0';
    });
}

void Tmmio::mmEndReading() {
    underMutex([&] {
        if (sameProcessId(fControl->reader, fself)) fControl->reader = {-1, 0, 0};
    });
}

int Tmmio::mmUnreadDocuments() { return countDocuments(false); }

int Tmmio::mmLeftDocuments() { return countDocuments(true); }

// Under the mutex: documents in the ring; with `left`, also a last one that a writer no
// longer alive could not make readable.
int Tmmio::countDocuments(bool left) {
    int n = 0;
    underMutex([&] {
        const Tmm_ringBuffer& r = *PMapData;
        if (!headerValid(r)) return;
        const TProcessId& w = fControl->writer;
        const int lastToo = left && !(w.pid > 0 && processAlive(w)) ? 1 : 0;
        auto counts = [&](int32_t b) {
            uint8_t kind = 0;
            std::string_view payload;
            return mmGetMessage(r.mm_ring[b], kind, payload) && (kind == mk_document || kind == mk_lastDocument) &&
                   !mmIsEndMark(kind, payload);
        };
        if (fControl->readerHolds >= 0 && counts(fControl->readerHolds)) ++n;
        for (int32_t i = 0, b = r.mm_currentReadBuffer; i < r.mm_buffersinuse - 1 + lastToo; ++i, b = next(b))
            if (counts(b)) ++n;
    });
    return n;
}

bool Tmmio::mmFlush() {
    bool pending = false;
    underMutex([&] { pending = sameProcessId(fControl->writer, fself) && lastUnpublished(); });
    if (pending) mmPutMessage(mmWaitforWrite(), mk_none, {});
    mmEndWriting();
    return pending;
}

std::string Tmmio::mmNote() {
    std::string note;
    underMutex([&] {
        const uint8_t* s = PMapData->mm_scratch;
        note.assign(reinterpret_cast<const char*>(s + 1), s[0]);
    });
    return note;
}

void Tmmio::mmNote(std::string_view text) {
    size_t n = std::min<size_t>(text.size(), 255);
    underMutex([&] {
        PMapData->mm_scratch[0] = static_cast<uint8_t>(n);
        std::memcpy(PMapData->mm_scratch + 1, text.data(), n);
    });
}

void mmPutMessage(uint8_t* buffer, uint8_t kind, std::string_view payload) {
    if (payload.size() > static_cast<size_t>(mmMaxPayload))
        throw Exception("A message of " + std::to_string(payload.size()) + " bytes does not fit a ring buffer of " +
                        std::to_string(mmMaxPayload) + ".");
    __atomic_store_n(&buffer[0], static_cast<uint8_t>(mk_none), __ATOMIC_RELAXED);
    if (!payload.empty()) std::memcpy(buffer + mmMessageHeader, payload.data(), payload.size());
    putInt32(buffer + 1, static_cast<int32_t>(payload.size()));
    __atomic_store_n(&buffer[0], kind, __ATOMIC_RELEASE);
}

bool mmIsEndMark(uint8_t kind, std::string_view payload) { return kind == mk_lastDocument && payload == "<"; }

bool mmGetMessage(const uint8_t* buffer, uint8_t& kind, std::string_view& payload) {
    kind = buffer[0];
    int32_t length = getInt32(buffer + 1);
    if (length < 0 || length > mmMaxPayload) return false;
    payload = std::string_view(reinterpret_cast<const char*>(buffer + mmMessageHeader), static_cast<size_t>(length));
    return true;
}
