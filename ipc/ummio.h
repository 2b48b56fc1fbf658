// The shared-memory ring: eight buffers of 204800 bytes between one writer (the
// runner) and one reader (the viewer), guarded by a named mutex and woken by a
// named manual-reset event.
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

// mk_none marks a buffer reserved only to make the one before it readable.
enum TmmKind : uint8_t { mk_none = 0, mk_document = 2, mk_lastDocument = 4, mk_command = 9 };

using Tmm_buffer = uint8_t[mmBufferSize];

struct Tmm_ringBuffer {
    uint8_t mm_scratch[256];
    int32_t mm_currentReadBuffer;
    int32_t mm_currentWriteBuffer;
    int32_t mm_buffersinuse;
    Tmm_buffer mm_ring[mmBufferCount];
};
static_assert(sizeof(Tmm_ringBuffer) == 1638668, "the ring record is shared with the viewer byte for byte");

class Tmmio {
public:
    // Creates or opens the ring `name`: mapping "/NAMEQuenwick", mutex "/NAME",
    // event "/NAMEDataReady".
    explicit Tmmio(const std::string& name);
    ~Tmmio();
    Tmmio(const Tmmio&) = delete;
    Tmmio& operator=(const Tmmio&) = delete;

    // Writer: reserves the next buffer, waiting without limit while the ring is full.
    uint8_t* mmWaitforWrite();
    // Reader: takes the next readable buffer; raises "Stream reader stalled" after 21 empty passes.
    uint8_t* mmWaitforRead();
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
    int32_t inUse();
    bool soonAvailable(TSide side);

    std::unique_ptr<TSharedMemory> hMapping;
    std::string mapFilename;
    std::unique_ptr<TSharedMutex> fMutex;
    std::unique_ptr<TSharedEvent> hMapEvent;
    Tmm_ringBuffer* PMapData = nullptr;
    std::atomic<int32_t> fStalled{0};  // read by other threads while a wait goes on
    int32_t fTimeout = 1000;
    std::string fname;
};

// Fills a buffer with one message; the payload must fit (mmMaxPayload).
void mmPutMessage(uint8_t* buffer, uint8_t kind, std::string_view payload);
// Reads a buffer's message; false when its length does not fit the buffer.
bool mmGetMessage(const uint8_t* buffer, uint8_t& kind, std::string_view& payload);
