// lumetra --pdf fed by a tarvik script: every document received becomes a PDF,
// in order, before the script's "EXIT" is answered.
#include <gtest/gtest.h>

#include <cstdio>

#include "qwpoppler.h"
#include "script_run.h"

using namespace qwtest;
namespace fs = std::filesystem;

namespace {

std::string numbered(int n, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.%s", n, extension);
    return name;
}

TEST(lumetraPdf, HundredInvoicesGiveHundredPdfsInOrderAndTheEndMarkNone) {
    TScriptRun s;
    const fs::path pdfs = s.scratch.dir / "pdf";
    // cmd.str2 is the ring; the series ends with html("", nil), which is no page document.
    const TRun r = s.run(R"(
local p = QWPipe{Name = "P"}
QWwait(p)
for i = 1, 100 do
  html(")" EXAMPLES R"(/invoice.html", {customer = string.format("Customer %03d", i)}, cmd.str2)
end
html("", nil, cmd.str2)
print(QWsend(p, "EXIT"))
)",
                         "--pdf " + pdfs.string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "OK\n");
    // Everything is there once the script has its answer, readable as the umask says.
    const mode_t mask = umask(0);
    umask(mask);
    for (int n = 1; n <= 100; ++n) {
        SCOPED_TRACE(n);
        const fs::path pdf = pdfs / numbered(n, "pdf");
        ASSERT_TRUE(fs::exists(pdf));
        EXPECT_EQ(fs::status(pdf).permissions() & fs::perms::all, fs::perms(0666 & ~mask));
        char customer[32];
        std::snprintf(customer, sizeof customer, "Customer %03d,", n);
        EXPECT_NE(pdfText(pdf).find(customer), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(s.document(101))) << "the end mark is not filed";
    EXPECT_EQ(std::distance(fs::directory_iterator(pdfs), fs::directory_iterator()), 100);
}

// With a display lumetra shows a window (here on the offscreen platform); the pipe,
// inbox and PDFs work as without one, and "EXIT" still ends it.
TEST(lumetraPdf, WithADisplayTheWindowDoesNotChangeWhatIsFiled) {
    TScriptRun s;
    const fs::path pdfs = s.scratch.dir / "pdf";
    setenv("DISPLAY", ":quenwick-test", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const TRun r = s.run(R"(
local p = QWPipe{Name = "P"}
for i = 1, 3 do html(")" EXAMPLES R"(/invoice.html", {}, cmd.str2) end
html("", nil, cmd.str2)
print(QWsend(p, "EXIT"))
)",
                         "--pdf " + pdfs.string());
    unsetenv("DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "OK\n") << r.err;
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(pdfPages(pdfs / numbered(n, "pdf")), 1) << n;
    EXPECT_TRUE(eventually([&] { return !fs::exists(pipeSocketPath("P")); }, 5000));
    // "BUSY" while documents were still being written, then the end.
    const std::string log = s.pipeLog();
    EXPECT_TRUE(log.ends_with("EXIT\tOK\n")) << log;
}

}  // namespace
