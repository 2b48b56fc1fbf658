// The heap of a process that builds large documents in memory.
#pragma once

#include <cstdint>

// Freed memory stays in the heap: blocks of megabytes (a page's PDF stream, a page
// image) are not mapped, faulted in and unmapped each time. Once per process.
void keepFreedMemory();

// keepFreedMemory, and the heap's first 256 MB advised to use transparent huge pages: a
// 200-page document then faults in a few dozen 2 MB pages instead of tens of thousands
// of 4 KB ones, each fault being dear on a virtual machine. Address space only until
// touched. Once per process; where huge pages are off the advice is simply not taken.
void tuneHeapForDocuments();

// After tuneHeapForDocuments: the next 16 MB the heap would hand out are written once, so
// that a later allocation does not fault in a fresh 2 MB page (milliseconds on a virtual
// machine) in the middle of a keystroke. For idle time; cheap when already touched.
void touchHeapAhead();

// While it lives, the heap above its free top gets no huge pages: for work that takes
// large blocks and writes only their first kilobytes (the PDF engine's two 16 MB buffers
// a page), where each would fault in 2 MB pages it never uses. Huge pages come back after.
class TsmallPagesAboveTop {
public:
    TsmallPagesAboveTop();
    ~TsmallPagesAboveTop();
    TsmallPagesAboveTop(const TsmallPagesAboveTop&) = delete;
    TsmallPagesAboveTop& operator=(const TsmallPagesAboveTop&) = delete;

private:
    uintptr_t from = 0, to = 0;
};
