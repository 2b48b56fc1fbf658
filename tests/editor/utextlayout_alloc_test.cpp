// Relayout runs on every keystroke: once its tables have grown it must not allocate.
#include <atomic>
#include <cstdlib>
#include <new>

#include "column_fixture.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Relayout = ColumnTest;

TEST_F(Relayout, DoesNotAllocateOnceWarm) {
    std::u16string text;
    for (int k = 0; k < 400; ++k) text += k % 40 == 39 ? u"\r" : u"word ";
    type(text);
    setFill(fmFill);
    lay.layout(doc, 0);
    lay.justify();
    type(u"x");  // an edit between relayouts, as typing does
    const long beforeCopy = allocations.load();
    const std::vector<Tletter> copy = col().content;
    ASSERT_GT(allocations.load(), beforeCopy);  // the counter sees allocations
    const long before = allocations.load();
    for (int k = 0; k < 3; ++k) {
        lay.layout(doc, 0);
        lay.justify();
    }
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_GT(lay.lineCount(), 10);
}

}  // namespace
