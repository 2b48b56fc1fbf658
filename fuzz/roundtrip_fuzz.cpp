// The round-trip property (tests/support/qwroundtrip.h) with the generator's seed taken
// from the input: libFuzzer walks through many more documents than the tests' fixed seeds.
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qwroundtrip.h"
#include "fuzz_qt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder(QDir::tempPath() + "/quenwick-roundtrip-XXXXXX");
    uint64_t seed = 0;
    std::memcpy(&seed, data, std::min(size, sizeof seed));
    const std::string fault = qwroundtrip::fault(seed, folder.path().toStdString() + "/rt");
    if (!fault.empty()) {
        std::fprintf(stderr, "round trip broken for seed %llu: %s\n", static_cast<unsigned long long>(seed), fault.c_str());
        std::abort();
    }
    return 0;
}
