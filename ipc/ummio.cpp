#include "ummio.h"

#include <algorithm>
#include <cstring>

#include <sched.h>

#include "uipcnames.h"

namespace {

// Empty passes after which a reader gives up.
constexpr int readerPasses = 21;
// Yields before a side sleeps on the event.
constexpr int spinRounds = 20;

std::string shmName(const std::string& name) { return "/" + name; }

void putInt32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

int32_t getInt32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

}  // namespace

Tmmio::Tmmio(const std::string& name) : fname(name) {
    checkObjectName("ring", name);
    mapFilename = name + "Quenwick";
    hMapEvent = std::make_unique<TSharedEvent>(shmName(name + "DataReady"));
    fMutex = std::make_unique<TSharedMutex>(shmName(name));
    hMapping = std::make_unique<TSharedMemory>(shmName(mapFilename), sizeof(Tmm_ringBuffer));
    PMapData = static_cast<Tmm_ringBuffer*>(hMapping->data());
    if (hMapping->created()) {
        underMutex([this] {
            PMapData->mm_currentReadBuffer = 0;
            PMapData->mm_currentWriteBuffer = 0;
            PMapData->mm_buffersinuse = 0;
        });
    }
}

Tmmio::~Tmmio() = default;

void Tmmio::unlinkRing(const std::string& name) {
    TSharedMemory::unlink(shmName(name + "Quenwick"));
    TSharedMemory::unlink(shmName(name));
    TSharedMemory::unlink(shmName(name + "DataReady"));
}

void Tmmio::underMutex(const std::function<void()>& f) {
    fMutex->lock();
    try {
        f();
    } catch (...) {
        fMutex->unlock();
        throw;
    }
    fMutex->unlock();
}

int32_t Tmmio::inUse() {
    int32_t n = 0;
    underMutex([&] { n = PMapData->mm_buffersinuse; });
    return n;
}

bool Tmmio::mmWouldWriteBlock() { return inUse() >= mmBufferCount - 1; }
bool Tmmio::mmWouldReadBlock() { return inUse() < 2; }

// Under the mutex: reserves (writer) or takes (reader) one buffer; -1 when none.
int32_t Tmmio::tryTake(TSide side) {
    int32_t taken = -1;
    underMutex([&] {
        Tmm_ringBuffer& r = *PMapData;
        if (r.mm_currentReadBuffer < 0 || r.mm_currentReadBuffer >= mmBufferCount || r.mm_currentWriteBuffer < 0 ||
            r.mm_currentWriteBuffer >= mmBufferCount || r.mm_buffersinuse < 0 || r.mm_buffersinuse >= mmBufferCount)
            throw Exception("The ring " + fname + " is damaged.");
        bool none = side == sd_writer ? r.mm_buffersinuse > mmBufferCount - 2 : r.mm_buffersinuse < 2;
        if (none) return;
        fStalled = 0;
        int32_t& index = side == sd_writer ? r.mm_currentWriteBuffer : r.mm_currentReadBuffer;
        taken = index;
        index = (index + 1) % mmBufferCount;
        r.mm_buffersinuse += side == sd_writer ? 1 : -1;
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

uint8_t* Tmmio::waitFor(TSide side) {
    for (int passes = 1;; ++passes) {
        int32_t a = tryTake(side);
        if (a >= 0) {
            hMapEvent->set();
            return PMapData->mm_ring[a];
        }
        if (soonAvailable(side)) {
            --passes;
            continue;
        }
        if (hMapEvent->wait(fTimeout) == wr_signaled)
            hMapEvent->reset();
        else
            ++fStalled;
        if (side == sd_reader && passes >= readerPasses) throw Exception("Stream reader stalled");
    }
}

uint8_t* Tmmio::mmWaitforWrite() { return waitFor(sd_writer); }
uint8_t* Tmmio::mmWaitforRead() { return waitFor(sd_reader); }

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
    buffer[0] = kind;
    putInt32(buffer + 1, static_cast<int32_t>(payload.size()));
    if (!payload.empty()) std::memcpy(buffer + mmMessageHeader, payload.data(), payload.size());
}

bool mmGetMessage(const uint8_t* buffer, uint8_t& kind, std::string_view& payload) {
    kind = buffer[0];
    int32_t length = getInt32(buffer + 1);
    if (length < 0 || length > mmMaxPayload) return false;
    payload = std::string_view(reinterpret_cast<const char*>(buffer + mmMessageHeader), static_cast<size_t>(length));
    return true;
}
