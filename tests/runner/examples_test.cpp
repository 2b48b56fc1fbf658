#include <filesystem>
#include <gtest/gtest.h>

#include "tarvik_run.h"

namespace {

TEST(InvoiceExample, OneFilledInvoicePerCustomer) {
    TempDir dir;
    const std::string examples = std::string(RUNNER_TESTS) + "/../../examples/";
    TarvikRun r = runTarvik({examples + "invoice.lua", dir.path()}, dir.path(), {"LC_ALL=en_US.UTF-8"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("6 invoices written"), std::string::npos) << r.out;
    const std::string template_ = readFile(examples + "invoice.html");
    const std::string zoe = dir.read("invoice-2026-0103.html");
    const size_t head = template_.find("<title>");
    EXPECT_EQ(zoe.substr(0, head), template_.substr(0, head));
    EXPECT_EQ(zoe.find("data-lmfield"), std::string::npos);
    for (const char* text : {"<title>Invoice 2026-0103</title>", ">Zoë Ångström</span>", ">Storgatan 7<br/>c/o Lindqvist</span>",
                             ">Stapler &quot;Heavy Duty&quot;</span>", ">1,249.00</span>", ">1,486.31</span>", "</body>\r\n</html>\r\n"})
        EXPECT_NE(zoe.find(text), std::string::npos) << text;
    EXPECT_NE(dir.read("invoice-2026-0104.html").find(">O'Brien &amp; Sons, Ltd.</span>"), std::string::npos);
}

}  // namespace
