// A style element's text: its blocks, the page rule and @page, and a size written into the rule.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ucss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view css(reinterpret_cast<const char*>(data), size);
    for (const TcssBlock& b : cssBlocks(css, 0, css.size()))
        if (b.open >= b.close && b.close != css.size()) abort();
    (void)hasAtPageRule(css);
    if (const auto rule = pageRule(css)) {
        if (rule->open >= css.size() || rule->close > css.size() || rule->close <= rule->open) abort();
        const std::string_view body = css.substr(rule->open + 1, rule->close - rule->open - 1);
        // Written twice, the same text: the value is found again where it was put.
        const std::string once = setDeclaration(body, "width", "1.000in");
        if (setDeclaration(once, "width", "1.000in") != once) abort();
    }
    return 0;
}
