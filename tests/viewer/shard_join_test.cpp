// A job split into four shards by GNU parallel, with records the script skips and a
// shard that fails and is run again, joined as the docs say: the pages of one run.
#include <gtest/gtest.h>

#include <sstream>

#include "qwpoppler.h"
#include "qwtestproc.h"

using namespace qwtest;
namespace fs = std::filesystem;

namespace {

// One invoice per good record; bad records are skipped, and the record FAIL_AT (when
// set) ends the script with an error.
const char* const invoiceJob = R"(
local viewer = QWPipe{Name = "INVOICES"}
local customers = csvopen(cmd.str2 .. "/customers.csv")
local failAt = tonumber(os.getenv("FAIL_AT") or "")
while true do
  local ok, r, number = pcall(csvrecord, customers)
  if ok and not r then break end
  if ok then
    if number == failAt then error("record " .. number .. " failed") end
    html(cmd.str2 .. "/invoice.html", r)
  end
end
html("", nil)
)";

// 30 customers; records 5, 12 and 21 have a field too many, which csvrecord refuses.
std::string customers() {
    std::ostringstream csv;
    csv << "customer,street,postcode,city,country,invoice,date,item,quantity,price\n";
    for (int i = 1; i <= 30; ++i) {
        csv << "Customer " << i << ",Road " << i << ",1000" << i % 10 << ",Town,Country,2026-" << 1000 + i;
        if (i == 5 || i == 12 || i == 21) csv << ",stray";
        csv << ",2026-12-01,Paper," << i << "," << i << ".25\n";
    }
    return csv.str();
}

// The text of each page, as poppler's pdftotext reads it.
std::vector<std::string> pageTexts(const fs::path& pdf) {
    std::vector<std::string> pages;
    std::istringstream text(popplerTool("pdftotext", {pdf.string(), "-"}).out);
    for (std::string page; std::getline(text, page, '\f');) pages.push_back(page);
    if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
    return pages;
}

struct TShardedJob {
    TScratch scratch;
    fs::path script = scratch.dir / "job.lua";

    TShardedJob() {
        fs::create_directories(scratch.dir / "run");
        fs::copy_file(EXAMPLES "/invoice.html", scratch.dir / "invoice.html");
        std::ofstream(scratch.dir / "customers.csv") << customers();
        std::ofstream(script) << invoiceJob;
        setenv("XDG_RUNTIME_DIR", (scratch.dir / "run").c_str(), 1);
    }
    ~TShardedJob() {
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("FAIL_AT");
    }
    // tarvik with the viewer's options; shards by GNU parallel when `shards` is given.
    TRun run(const std::string& viewerOptions, const std::vector<std::string>& shards = {}) {
        setenv("LUMETRA_OPTIONS", viewerOptions.c_str(), 1);
        const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", scratch.dir.c_str(), 1);  // where parallel keeps its notes
        TRun r;
        const std::string out = (scratch.dir / "out").string();
        if (shards.empty()) {
            r = runProgram(TARVIK_PATH, {script.string(), scratch.dir.string()}, out, 120);
        } else {
            std::vector<std::string> args{"--will-cite", TARVIK_PATH, "--shard", "{}/4", script.string(),
                                          scratch.dir.string(), ":::"};
            args.insert(args.end(), shards.begin(), shards.end());
            r = runProgram("/usr/bin/parallel", args, out, 240);
        }
        setenv("HOME", home.c_str(), 1);
        unsetenv("LUMETRA_OPTIONS");
        return r;
    }
    std::string options(const std::string& route, const std::string& more = "") const {
        return "--inbox " + (scratch.dir / ("inbox-" + route)).string() + " --pdf " + (scratch.dir / route).string() + more;
    }
    // All four shards, shard 2 failing at record 19 the first time and run again.
    void runShards(const std::string& route, const std::string& more = "") {
        setenv("FAIL_AT", "19", 1);
        TRun failed = run(options(route, more), {"0", "1", "2", "3"});
        EXPECT_EQ(failed.exitCode, 1) << failed.err;  // parallel: one shard failed
        EXPECT_NE(failed.err.find("record 19 failed"), std::string::npos) << failed.err;
        unsetenv("FAIL_AT");
        TRun again = run(options(route, more), {"2"});
        ASSERT_EQ(again.exitCode, 0) << again.err;
    }
    TRun join(const std::string& joined, const std::vector<std::string>& inputs) {
        std::vector<std::string> args{"--join", (scratch.dir / joined).string()};
        for (const auto& i : inputs) args.push_back((scratch.dir / i).string());
        return runProgram(LUMETRA_PATH, args, (scratch.dir / "out").string());
    }
};

}  // namespace

TEST(shardJoin, FourShardsWithSkippedRecordsAndARerunJoinIntoThePagesOfOneRun) {
    ASSERT_TRUE(fs::exists("/usr/bin/parallel")) << "GNU parallel is missing: scripts/install-deps installs it";
    TShardedJob job;
    TRun one = job.run(job.options("one", " --one-pdf all.pdf"));
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const std::vector<std::string> expected = pageTexts(job.scratch.dir / "one" / "all.pdf");
    ASSERT_EQ(expected.size(), 27u);
    ASSERT_NE(expected[4].find("Customer 6"), std::string::npos) << expected[4];

    // One PDF per document in a folder of each shard.
    job.runShards("each");
    TRun each = job.join("each.pdf", {"each"});
    ASSERT_EQ(each.exitCode, 0) << each.err;
    EXPECT_EQ(pageTexts(job.scratch.dir / "each.pdf"), expected);

    // One PDF per shard.
    job.runShards("books", " --one-pdf shard.pdf");
    TRun books = job.join("books.pdf", {"books/shard-0-of-4/shard.pdf", "books/shard-1-of-4/shard.pdf",
                                        "books/shard-2-of-4/shard.pdf", "books/shard-3-of-4"});
    ASSERT_EQ(books.exitCode, 0) << books.err;
    EXPECT_EQ(pageTexts(job.scratch.dir / "books.pdf"), expected);

    // The same documents twice are refused, and nothing is written.
    TRun twice = job.join("twice.pdf", {"each", "books"});
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_NE(twice.err.find("is in both"), std::string::npos) << twice.err;
    EXPECT_FALSE(fs::exists(job.scratch.dir / "twice.pdf"));
    // A shard missing (failed, or more shards counted than the cluster job ran).
    TRun three = job.join("three.pdf", {"books/shard-0-of-4", "books/shard-1-of-4", "books/shard-3-of-4"});
    EXPECT_EQ(three.exitCode, 2);
    EXPECT_NE(three.err.find("no pages of shard 2 of 4"), std::string::npos) << three.err;
    // A PDF of a run that was not split says nothing of its records.
    TRun whole = job.join("whole.pdf", {"one/all.pdf"});
    EXPECT_EQ(whole.exitCode, 2);
    EXPECT_NE(whole.err.find("does not say which records"), std::string::npos) << whole.err;
}
