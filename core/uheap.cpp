#include "uheap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {
constexpr size_t hugeReserve = size_t(256) << 20;
constexpr uintptr_t hugePage = uintptr_t(2) << 20, header = 2 * sizeof(size_t);
bool tuned = false;
void* plug = nullptr;  // kept for good; never written

uintptr_t hugeAbove(uintptr_t at) { return (at + hugePage - 1) & ~(hugePage - 1); }

// Where the heap's free top begins, end being the heap's end.
uintptr_t freeTop(uintptr_t end) { return end - mallinfo2().keepcost; }

// Makes the heap grow by the pad now, and returns where huge pages can begin. A huge page
// needs its whole 2 MB untouched and inside the heap when first written: the heap below
// the first such boundary would be faulted in 4 KB at a time by the next allocations
// (some 500 faults, each dear on a virtual machine), and a page written before the advice
// keeps its 2 MB on small pages. So the growth is made by a block reaching from the free
// top up to the boundary, which is never written: allocations after it start on huge pages.
uintptr_t growToHugePages(uintptr_t end) {
    const uintptr_t top = freeTop(end);
    const uintptr_t from = hugeAbove(end + 1);
    plug = std::malloc(from - top - 2 * header);
    if (reinterpret_cast<uintptr_t>(plug) == top + header) return from;
    // Another allocator, or a free block that fit: grow as any allocation would.
    std::free(plug);
    plug = nullptr;
    void* volatile block = std::malloc(size_t(1) << 20);  // volatile: kept, not folded away
    std::free(block);
    return hugeAbove(end);
}
}  // namespace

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
        keepFreedMemory();
        mallopt(M_TOP_PAD, int(hugeReserve));
        const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
        if (before == uintptr_t(-1)) return true;
        const uintptr_t from = growToHugePages(before);
        const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
        if (after > from) madvise(reinterpret_cast<void*>(from), after - from, MADV_HUGEPAGE);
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

TsmallPagesAboveTop::TsmallPagesAboveTop() {
    if (!tuned) return;
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
    from = hugeAbove(freeTop(end));
    to = end & ~(hugePage - 1);
    if (to <= from || madvise(reinterpret_cast<void*>(from), to - from, MADV_NOHUGEPAGE) != 0) from = to = 0;
}

TsmallPagesAboveTop::~TsmallPagesAboveTop() {
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
