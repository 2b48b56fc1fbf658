/*
 * Runs the shipped invoice and badge example scripts through tarvik and checks the exit code, the
 * printed summary and error lines, and the HTML files written. The first test uses the example's
 * own data and compares one generated invoice with its template. The other tests copy a script and
 * its template into a temporary folder beside a hand-made CSV. That CSV shows that malformed
 * records are named on standard error and skipped, that the good records are still written, and
 * that the run then ends with exit code 1.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "tarvik_run.h"

namespace {

TEST(InvoiceExample, OneFilledInvoicePerCustomer) {
    TempDir dir;
    // The examples folder is reached two levels above RUNNER_TESTS, so this test depends on the
    // source tree layout.
    const std::string examples = std::string(RUNNER_TESTS) + "/../../examples/";
    // The run is given a UTF-8 locale; the expected text below holds non-ASCII names.
    TarvikRun r = runTarvik({examples + "invoice.lua", dir.path()}, dir.path(), {"LC_ALL=en_US.UTF-8"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("6 invoices written"), std::string::npos) << r.out;
    const std::string template_ = readFile(examples + "invoice.html");
    const std::string zoe = dir.read("invoice-2026-0103.html");
    // Everything before <title> must match the template byte for byte, so filling may change only
    // the title and what follows it.
    const size_t head = template_.find("<title>");
    EXPECT_EQ(zoe.substr(0, head), template_.substr(0, head));
    // No field marker may survive in a filled invoice.
    EXPECT_EQ(zoe.find("data-lmfield"), std::string::npos);
    // Quotes in the data come out as &quot;, the two-line address gets a <br/>, and the template's
    // CRLF ending is kept to the last byte.
    for (const char* text : {"<title>Invoice 2026-0103</title>", ">Zoë Ångström</span>", ">Storgatan 7<br/>c/o Lindqvist</span>",
                             ">Stapler &quot;Heavy Duty&quot;</span>", ">1,249.00</span>", ">1,486.31</span>", "</body>\r\n</html>\r\n"})
        EXPECT_NE(zoe.find(text), std::string::npos) << text;
    EXPECT_NE(dir.read("invoice-2026-0104.html").find(">O'Brien &amp; Sons, Ltd.</span>"), std::string::npos);
}

}  // namespace

namespace {

// Bad data is named, skipped and fails the run; the good records are written all the same.
TEST(InvoiceExample, BadRecordsAreNamedSkippedAndFailTheRun) {
    TempDir dir;
    const std::string examples = std::string(RUNNER_TESTS) + "/../../examples/";
    // The script and template are copied so that the customers.csv written below, in the working
    // folder, is the data the run sees.
    for (const char* f : {"invoice.lua", "invoice.html"}) std::filesystem::copy_file(examples + f, dir.file(f));
    // Five records: Ann is good, Bo's price is not a number, Cy has no price field, Di has one
    // field too many, and Pat's unquoted name holds a quote that must still be accepted.
    dir.write("customers.csv",
              "customer,street,postcode,city,country,invoice,date,item,quantity,price\n"
              "Ann,S 1,1,C,X,A1,2026-01-01,Pen,2,1.50\n"
              "Bo,S 2,2,C,X,A2,2026-01-02,Pen,2,abc\n"
              "Cy,S 3,3,C,X,A3,2026-01-03,Pen,2\n"
              "Di,S 4,4,C,X,A4,2026-01-04,Pen,2,1,extra\n"
              "Pat O\"Brien,S 5,5,C,X,A5,2026-01-05,Pen,1,3\n");
    std::filesystem::create_directory(dir.file("out"));
    TarvikRun r = runTarvik({"invoice.lua", "out"}, dir.path(), {"LC_ALL=en_US.UTF-8"});
    // Exit code 1 reports the skipped records even though two invoices were written.
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("2 invoices written to out"), std::string::npos) << r.out;
    for (const char* line : {"skipped record 2 (invoice A2): price \"abc\" is not a number\n",
                             "skipped record 3 (invoice A3): price \"\" is not a number\n",
                             "skipped csvrecord: customers.csv:5: record 4 has 11 fields where the header has 10\n",
                             "3 records were not invoiced (see above)"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    // The quote inside the name is escaped as &quot; in the filled span.
    EXPECT_NE(dir.read("out/invoice-A5.html").find(">Pat O&quot;Brien</span>"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/invoice-A1.html")));
    for (const char* f : {"out/invoice-A2.html", "out/invoice-A3.html", "out/invoice-A4.html"})
        EXPECT_FALSE(std::filesystem::exists(dir.file(f))) << f;
}

TEST(BadgesExample, ARecordThatDoesNotFitIsNamedAndTheOthersPrinted) {
    TempDir dir;
    const std::string examples = std::string(RUNNER_TESTS) + "/../../examples/";
    for (const char* f : {"badges.lua", "badges.html"}) std::filesystem::copy_file(examples + f, dir.file(f));
    // Bo's record has five fields against a four-field header and is the only one skipped.
    dir.write("people.csv", "name,company,role,email\nAnn,A,Speaker,a@x\nBo,B,Guest,b@x,extra\nCy,C,Sponsor,c@x\n");
    std::filesystem::create_directory(dir.file("out"));
    TarvikRun r = runTarvik({"badges.lua", "out"}, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // Ann and Cy are printed on a single sheet.
    EXPECT_NE(r.out.find("2 badges on 1 sheets written to out"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("skipped csvrecord: people.csv:3: record 2 has 5 fields where the header has 4\n"), std::string::npos)
        << r.err;
    const std::string sheet = dir.read("out/badges-01.html");
    EXPECT_NE(sheet.find(">Cy</span>"), std::string::npos);
    // The skipped record must leave no trace on the sheet.
    EXPECT_EQ(sheet.find(">Bo</span>"), std::string::npos);
}

}  // namespace
