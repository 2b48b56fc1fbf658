// A job split into shards: csvopen gives each shard its part of the records, and shards
// run at once by GNU parallel give exactly the documents of one run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

#include "tarvik_run.h"

namespace fs = std::filesystem;

namespace {

// Record 2 spans two lines: shards count records, not lines.
const std::string letters = "v\nA\n\"B\nB\"\nC\nD\nE\n";
// Prints "K/N:" and then " number=value" for each record, with line breaks in a value shown as
// '|', so record 2 prints as 2=B|B.
const std::string listRecords =
    "local h = csvopen('d.csv')\n"
    "local k, n = QWshard()\n"
    "io.write(k, '/', n, ':')\n"
    "while true do\n"
    "  local r, number = csvrecord(h)\n"
    "  if not r then break end\n"
    "  io.write(' ', number, '=', (r.v:gsub('\\n', '|')))\n"
    "end\n"
    "print()\n";

// One run of the script: extra arguments, extra environment entries, and its whole expected
// standard output.
struct ShardCase {
    const char* name;
    std::vector<std::string> args;  // before the script
    std::vector<std::string> env;
    std::string expected;
};

// The five records go to shard K of N when (number - 1) mod N == K: 0/2 gets 1, 3, 5; 1/3 gets 2
// and 5; 4/5 gets only 5, the command line winning over QW_SHARD=0/2.
const ShardCase shardCases[] = {
    {"whole job", {}, {}, "0/1: 1=A 2=B|B 3=C 4=D 5=E\n"},
    {"first of two", {"--shard", "0/2"}, {}, "0/2: 1=A 3=C 5=E\n"},
    {"second of two", {"--shard=1/2"}, {}, "1/2: 2=B|B 4=D\n"},
    {"from QW_SHARD", {}, {"QW_SHARD=2/3"}, "2/3: 3=C\n"},
    {"Indexed Job with a count", {}, {"JOB_COMPLETION_INDEX=1", "QW_SHARD_COUNT=3"}, "1/3: 2=B|B 5=E\n"},
    {"command line before environment", {"--shard", "4/5"}, {"QW_SHARD=0/2"}, "4/5: 5=E\n"},
};

class ShardRecords : public testing::TestWithParam<ShardCase> {};

TEST_P(ShardRecords, EachShardGetsItsRecordsNumberedAsInTheWholeFile) {
    const ShardCase& c = GetParam();
    TempDir dir;
    dir.write("d.csv", letters);
    dir.write("list.lua", listRecords);
    std::vector<std::string> args = c.args;
    args.push_back("list.lua");
    TarvikRun r = runTarvik(args, dir.path(), c.env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
}

// gtest prints a failing parameter as its name instead of its raw bytes.
void PrintTo(const ShardCase& c, std::ostream* os) { *os << c.name; }

// caseName turns each name into a test name, "whole job" into whole_job.
INSTANTIATE_TEST_SUITE_P(Shards, ShardRecords, testing::ValuesIn(shardCases), caseName<testing::TestParamInfo<ShardCase>>);

// Each refused form (K not below N, no slash, a negative K, a count of zero, non-numbers, no
// value) must exit 1 with nothing on standard output, so the script that prints "ran" never
// starts.
TEST(Shards, AShardThatIsNoneIsRefusedBeforeTheScriptRuns) {
    const std::vector<std::vector<std::string>> refused = {
        {"--shard", "4/4"}, {"--shard", "1"}, {"--shard", "-1/2"}, {"--shard", "1/0"}, {"--shard=a/b"}, {"--shard"}};
    TempDir dir;
    dir.write("hi.lua", "print('ran')\n");
    for (auto args : refused) {
        args.push_back("hi.lua");
        TarvikRun r = runTarvik(args, dir.path());
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        // rfind(..., 0) == 0 checks only that standard error begins with the message.
        EXPECT_EQ(r.err.rfind("Exception: --shard", 0), 0u) << r.err;
    }
    // Set through the environment, the shard is refused with the whole message, which quotes the
    // value.
    TarvikRun r = runTarvik({"hi.lua"}, dir.path(), {"QW_SHARD=2/2"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Exception: QW_SHARD \"2/2\" is not a shard K/N with 0 <= K < N\n");
}

// On a cluster every pod would print every document: an index needs its count.
TEST(Shards, AnIndexWithoutACountOrACountWithoutAnIndexIsRefused) {
    const struct {
        std::vector<std::string> env;
        const char* message;
    } refused[] = {
        {{"JOB_COMPLETION_INDEX=3"},
         "Exception: JOB_COMPLETION_INDEX=3 without QW_SHARD_COUNT: set QW_SHARD_COUNT to the job's number of "
         "completions\n"},
        {{"QW_SHARD_COUNT=4"},
         "Exception: QW_SHARD_COUNT=4 without JOB_COMPLETION_INDEX: the job is not an Indexed Job (completionMode: "
         "Indexed)\n"},
        {{"JOB_COMPLETION_INDEX=4", "QW_SHARD_COUNT=4"},
         "Exception: JOB_COMPLETION_INDEX/QW_SHARD_COUNT \"4/4\" is not a shard K/N with 0 <= K < N\n"},
    };
    TempDir dir;
    dir.write("hi.lua", "print('ran')\n");
    // Each case is checked for exit code 1, empty output and the exact message.
    for (const auto& c : refused) {
        TarvikRun r = runTarvik({"hi.lua"}, dir.path(), c.env);
        EXPECT_EQ(r.exitCode, 1) << c.env[0];
        EXPECT_EQ(r.out, "") << c.env[0];
        EXPECT_EQ(r.err, c.message);
    }
}

// 41 customers, every third with a quoted line break and quotes inside, for the example.
std::string customers() {
    std::ostringstream csv;
    csv << "customer,street,postcode,city,country,invoice,date,item,quantity,price\n";
    for (int i = 1; i <= 41; ++i) {
        std::string street = i % 3 == 0 ? "\"Street " + std::to_string(i) + "\nc/o \"\"Desk\"\"\"" : "Road " + std::to_string(i);
        csv << "Customer " << i << "," << street << ",1000" << i % 10 << ",Town,Country,2026-" << 1000 + i
            << ",2026-12-01,\"Paper, A" << i % 5 << "\"," << i << "," << i << ".25\n";
    }
    return csv.str();
}

// File name to contents for the folder's top level only; directory_iterator does not descend.
std::map<std::string, std::string> filesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& f : fs::directory_iterator(folder)) files[f.path().filename()] = readFile(f.path());
    return files;
}

TEST(Shards, FourShardsRunByGnuParallelGiveExactlyTheDocumentsOfOneRun) {
    // A missing GNU parallel fails the test instead of skipping it.
    ASSERT_TRUE(fs::exists("/usr/bin/parallel")) << "GNU parallel is missing: scripts/install-deps installs it";
    TempDir dir;
    const std::string examples = std::string(RUNNER_TESTS) + "/../../examples/";
    for (const char* f : {"invoice.lua", "invoice.html"}) fs::copy_file(examples + f, dir.file(f));
    dir.write("customers.csv", customers());
    fs::create_directory(dir.file("one"));
    fs::create_directory(dir.file("four"));

    TarvikRun one = runTarvik({"invoice.lua", "one"}, dir.path());
    ASSERT_EQ(one.exitCode, 0) << one.err;
    // parallel runs TARVIK --shard {}/4 once for each value after ":::", 0 to 3; --halt now,fail=1
    // stops the others at the first failure and --will-cite keeps its notice out of the output.
    TarvikRun four = runTarvik({"--will-cite", "--halt", "now,fail=1", TARVIK, "--shard", "{}/4", "invoice.lua", "four",
                                ":::", "0", "1", "2", "3"},
                               dir.path(), {"HOME=" + dir.path()}, "/usr/bin/parallel");
    ASSERT_EQ(four.exitCode, 0) << four.out << four.err;

    // Same names and the same bytes in both folders: sharding must change nothing in any document.
    auto whole = filesIn(dir.file("one")), sharded = filesIn(dir.file("four"));
    EXPECT_EQ(whole.size(), 41u);
    EXPECT_EQ(sharded.size(), whole.size());
    for (const auto& [name, bytes] : whole) {
        auto it = sharded.find(name);
        ASSERT_NE(it, sharded.end()) << name << " is missing";
        EXPECT_TRUE(it->second == bytes) << name << " differs";
    }
    // Each document written by one shard only: one line per document, plus one summary per shard.
    for (const auto& [name, bytes] : whole) {
        size_t count = 0;
        for (size_t at = four.out.find("four/" + name); at != std::string::npos; at = four.out.find("four/" + name, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << name;
    }
    // 41 records over 4 shards by (number - 1) mod 4: shard 0 gets 1, 5, ..., 41, eleven invoices,
    // and each other shard gets ten.
    for (const char* summary : {"11 invoices written to four", "10 invoices written to four"})
        EXPECT_NE(four.out.find(summary), std::string::npos) << four.out;
}

// A shard's viewer reads the shard's ring and files into a folder of the shard, so that the
// shards of one job on one machine never meet.
TEST(Shards, AShardsViewerFilesUnderAFolderOfTheShard) {
    TempDir dir;
    fs::create_directory(dir.file("run"));
    dir.write("t.html", "<html><body><div class=\"PAGE\" id=\"PAGE1\"><a data-lmfield=\"n\">n</a></div></body></html>");
    dir.write("v.lua",
              "local viewer = QWPipe{Name = 'JOB'}\n"
              "QWwait(viewer)\n"
              "print(html('t.html', {n = 'one'}), html('', nil), QWsend(viewer, 'EXIT'))\n");
    // With --shard 1/4 the viewer files under inbox/shard-1-of-4.
    TarvikRun r = runTarvik({"--shard", "1/4", "v.lua"}, dir.path(),
                            {"XDG_RUNTIME_DIR=" + dir.file("run"), "LUMETRA_OPTIONS=--inbox " + dir.file("inbox")});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // Both html() calls returned true and the viewer answered OK to EXIT.
    EXPECT_EQ(r.out, "true\ttrue\tOK\n") << r.err;
    // The viewer may still be filing after its "OK" to EXIT: give it up to ten seconds.
    const std::string first = dir.file("inbox/shard-1-of-4/000001.html");
    // 1000 waits of 10 ms give the ten seconds.
    for (int i = 0; i < 1000 && !fs::exists(first); ++i) usleep(10000);
    EXPECT_NE(readFile(first).find(">one<"), std::string::npos);
    // Nothing lies directly in the inbox; every entry is a folder of a shard.
    for (const auto& f : fs::directory_iterator(dir.file("inbox"))) EXPECT_TRUE(f.is_directory()) << f.path();
}

}  // namespace
