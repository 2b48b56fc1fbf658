// The CSV reader on any bytes: every record is read until the data ends.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "vucsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const char separator = char(data[0] & 0x7f);
    const bool csv1 = data[0] & 0x80;
    std::vector<uint8_t> bytes(data + 1, data + size);
    FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!f) return 0;
    auto csv = TCSV::fromStream(f, separator, csv1);
    size_t records = 0;
    while (csv->readline())
        if (++records > bytes.size() + 1) __builtin_trap();  // every record consumes input
    return 0;
}
