// Prefix tests of the shared string helpers.
#include <gtest/gtest.h>

#include <clocale>

#include "ustr.h"

namespace {

TEST(Ustr, PrefixesWithAndWithoutCase) {
    const struct {
        const char* s;
        const char* prefix;
        bool exact, noCase;
    } cases[] = {
        {"http://a", "http://", true, true},   {"HTTP://a", "http://", false, true},
        {"Https://", "https://", false, true}, {"file:", "file:x", false, false},
        {"", "", true, true},                  {"<DIV class", "<div", false, true},
        {"data", "data:", false, false},       {"I", "i", false, true},
        {"\xC4\xB0x", "ix", false, false},     // a capital dotted I (UTF-8) is no ASCII "i"
    };
    // A Turkish locale folds I and i differently; the helpers fold ASCII only.
    std::setlocale(LC_ALL, "tr_TR.UTF-8");
    for (const auto& c : cases) {
        EXPECT_EQ(startsWith(c.s, c.prefix), c.exact) << c.s << " / " << c.prefix;
        EXPECT_EQ(startsWithNoCase(c.s, c.prefix), c.noCase) << c.s << " / " << c.prefix;
    }
    std::setlocale(LC_ALL, "C");
}

}  // namespace
