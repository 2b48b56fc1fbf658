#include "uheap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {
constexpr size_t hugeReserve = size_t(256) << 20;
bool tuned = false;
}

void keepFreedMemory() {
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, int(2 * hugeReserve));
        return true;
    }();
    (void)once;
}

void tuneHeapForDocuments() {
    static const bool once = [] {
        constexpr uintptr_t hugePage = uintptr_t(2) << 20;
        keepFreedMemory();
        mallopt(M_TOP_PAD, int(hugeReserve));
        // A block larger than the heap's free top makes it grow by the pad now.
        const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
        void* volatile block = std::malloc(size_t(1) << 20);  // volatile: kept, not folded away
        const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
        std::free(block);
        const uintptr_t from = (before + hugePage - 1) & ~(hugePage - 1);
        if (before != uintptr_t(-1) && after > from)
            madvise(reinterpret_cast<void*>(from), after - from, MADV_HUGEPAGE);
        tuned = true;
        return true;
    }();
    (void)once;
}

void touchHeapAhead() {
    if (!tuned) return;  // an untuned heap would map and unmap the block each time
    constexpr size_t ahead = size_t(16) << 20, page = 4096;
    auto* block = static_cast<volatile char*>(std::malloc(ahead));
    if (!block) return;
    for (size_t i = 0; i < ahead; i += page) block[i] = 0;
    std::free(const_cast<char*>(block));
}
