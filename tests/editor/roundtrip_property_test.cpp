// The round-trip property over generated documents: every value the model holds survives
// read -> write -> read, and a second save changes no byte. CI runs seeds 1 to 60;
// QW_ROUNDTRIP_SEEDS=N runs N seeds from QW_ROUNDTRIP_FIRST (1), `make fuzz` many more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "format_fixture.h"
#include "qwroundtrip.h"

namespace {

uint64_t setting(const char* name, uint64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

TEST(RoundTripProperty, GeneratedDocumentsKeepEveryValue) {
    const uint64_t first = setting("QW_ROUNDTRIP_FIRST", 1), count = setting("QW_ROUNDTRIP_SEEDS", 60);
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const std::string fault = qwroundtrip::fault(seed, testFolder() + "/rt");
        EXPECT_EQ(fault, "") << "seed " << seed;
        if (!fault.empty()) break;  // one document shows it; the rest would repeat it
    }
}

// The hand-written documents of the examples and the output tests hold the property too.
TEST(RoundTripProperty, HandWrittenDocumentsKeepEveryValue) {
    for (const char* file : {EXAMPLES "/invoice.html", EXAMPLES "/badges.html", PDF_FIXTURES "/everything.html",
                             PDF_FIXTURES "/graphics-pages.html", PDF_FIXTURES "/softhyphens.html",
                             GRAPHICS_FIXTURES "/all-kinds.html"}) {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty()) << file;
        EXPECT_EQ(qwroundtrip::faultOf(text, file), "") << file;
    }
}

}  // namespace
