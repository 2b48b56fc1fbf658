/*
 * Runs tarvik scripts through TScriptRun and checks what a viewer receives: documents that html()
 * puts into a ring of buffers backed by a file, QWsend and QWwait traffic recorded in the pipe
 * log, and the output of Wait. readable() reads the ring back through Tmmio and mmGetMessage, and
 * buffersInUse() reads a counter straight from the ring file. Tests that read the ring after a run
 * first open their own Tmmio, so the ring is still there between runs. The html() tests cover the
 * size limit, escaping, template files, PAGE fields, and the rule that a failing call reserves
 * nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "qwviewer.h"
#include "script_run.h"

using namespace qwtest;

namespace {

// Every message the ring holds now, as "kind:payload", and whether one more is pending.
std::vector<std::string> readable(const std::string& ring) {
    Tmmio reader(ring);
    std::vector<std::string> out;
    // Drains until a read would block, so the result holds exactly the messages already made
    // readable; mmReadDone after each one lets the reader move on to the next.
    while (!reader.mmWouldReadBlock()) {
        uint8_t kind = 0;
        std::string_view payload;
        // A message that fails to parse counts as a test failure but is still recorded, so the
        // comparison shows where it went wrong.
        EXPECT_TRUE(mmGetMessage(reader.mmWaitforRead(), kind, payload));
        out.push_back(std::to_string(kind) + ":" + std::string(payload));
        reader.mmReadDone();
    }
    return out;
}

int32_t buffersInUse(const std::string& ring) {
    std::string bytes = readFile(ringFile(ring));
    int32_t n = -1;
    // Takes the 4-byte value at offset 264 of the ring file; a file of 268 bytes or fewer yields
    // -1.
    if (bytes.size() > 268) std::memcpy(&n, bytes.data() + 264, 4);
    return n;
}

// One lmfield anchor named x; html() replaces the whole anchor with the field's text, so {x = "2"}
// gives "<p>2</p>".
const char* const markerTemplate = R"(local t = '<p><a data-lmfield="x">x</a></p>'
)";

}  // namespace

// Seed 4 makes the random sizes repeatable, and the sizes file lets the C++ side rebuild each
// body: document i is "<p>", the four-digit i and a colon, n copies of letter 'a' + i % 26, then
// "</p>"; for i = 1 that is "0001:" followed by n b's. The closing html(t, nil) makes document
// 1001 the empty template, and no 1002 may appear.
TEST(tarvikViewer, ThousandDocumentsArriveInOrderByteForByteAndTheLastAtOnce) {
    TScriptRun s;
    TRun r = s.run(std::string(markerTemplate) + R"(
local ring, p = cmd.str2, QWPipe{Name = "P"}
local sizes = io.open(cmd.str3 .. "/sizes", "w")
math.randomseed(4)
for i = 1, 1000 do
  local n = math.random(0, 60000)
  sizes:write(n, "\n")
  assert(html(t, {x = string.format("%04d:", i) .. string.rep(string.char(97 + i % 26), n)}, ring))
end
sizes:close()
assert(html(t, nil, ring))
)");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    // Polls for the last document before reading any of them.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(s.document(1001)); }, 5000));
    std::istringstream sizes(readFile(s.scratch.dir / "sizes"));
    for (int i = 1; i <= 1000; ++i) {
        size_t n = 0;
        sizes >> n;
        char head[8];
        std::snprintf(head, sizeof head, "%04d:", i);
        ASSERT_EQ(readFile(s.document(i)), "<p>" + std::string(head) + std::string(n, char('a' + i % 26)) + "</p>") << i;
    }
    EXPECT_EQ(readFile(s.document(1001)), "<p></p>");
    EXPECT_FALSE(std::filesystem::exists(s.document(1002)));
}

TEST(tarvikViewer, QWsendRepeatsWhileTheViewerIsBusy) {
    TScriptRun s;
    // --busy 2 makes the viewer answer BUSY twice; QWsend resends the same text each time and
    // returns the final OK.
    TRun r = s.run(R"(print(QWsend(QWPipe{Name = "P"}, "hello")))", "--busy 2");
    EXPECT_EQ(r.out, "OK\n") << r.err;
    EXPECT_EQ(s.pipeLog(), "hello\tBUSY\nhello\tBUSY\nhello\tOK\n");
}

TEST(tarvikViewer, QWwaitAsksTipsUntilTheViewerIsReady) {
    TScriptRun s;
    // QWwait sends TIPS 3 on every try and prints waiting for each BUSY, so three BUSY replies
    // give three waiting lines before OK.
    TRun r = s.run(R"(print(QWwait(QWPipe{Name = "P"})))", "--busy 3");
    EXPECT_EQ(r.out, "waiting\nwaiting\nwaiting\nOK\n") << r.err;
    EXPECT_EQ(s.pipeLog(), "TIPS 3\tBUSY\nTIPS 3\tBUSY\nTIPS 3\tBUSY\nTIPS 3\tOK\n");
}

TEST(tarvikViewer, PipeNamesOfQWPipe) {
    TScriptRun s;
    // No Name: an empty pipe name, which no viewer can serve.
    TRun r = s.run(R"(print(QWsend(QWPipe{}, "x")); print(QWwait(QWPipe{Name = ""})))");
    // Only the second call reaches the viewer, as the single TIPS entry in the pipe log shows.
    EXPECT_EQ(r.out, "?Pipe does not exist\nOK\n") << r.err;
    EXPECT_EQ(s.pipeLog(), "TIPS 3\tOK\n");
}

TEST(tarvikViewer, WaitReportsTheViewerProcessAndItsReadiness) {
    TScriptRun s;
    TRun r = s.run(R"(Wait(); QWPipe{Name = "P"}; Wait())");
    const std::string before = "waiting ... 04294967295\n...exiting\n";  // no viewer: handle 0, wait failed
    ASSERT_EQ(r.out.substr(0, before.size()), before) << r.err;
    std::string second = r.out.substr(before.size());
    // The pid between the prefix and the final code varies, so only the two ends are compared.
    EXPECT_EQ(second.substr(0, 12), "waiting ... ");
    EXPECT_EQ(second.substr(second.size() - 13), "0\n...exiting\n");  // ready: code 0 after the pid
}

TEST(tarvikViewer, WithoutAViewerPipeFunctionsReplyPipeDoesNotExist) {
    TScriptRun s;
    auto script = s.scratch.dir / "alone.lua";
    std::ofstream(script) << R"(local p = QWPipe{Name = "P"}; print(QWsend(p, "x")); print(QWwait(p)))";
    // A copy of tarvik alone in a folder, with no lumetra on PATH.
    auto alone = s.scratch.dir / "tarvik";
    std::filesystem::copy_file(TARVIK_PATH, alone);
    std::string path = std::getenv("PATH");
    // PATH is restored right after the run so that later tests in this process see the original
    // value.
    setenv("PATH", "/nonexistent", 1);
    TRun r = runProgram(alone.string(), {script.string()}, (s.scratch.dir / "out").string());
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(r.out, "?Pipe does not exist\n?Pipe does not exist\n") << r.err;
}

TEST(tarvikHtml, DocumentBecomesReadableWithTheNextWriteAndTheLastAtOnce) {
    TScriptRun s;
    Tmmio view(s.ring);  // as a viewer's view, keeps the ring between runs
    // Without html("", nil) the end of the script makes the last document readable.
    ASSERT_EQ(s.run(std::string(markerTemplate) + R"(html(t, {x = "A&B\n<"}, cmd.str2); html(t, {x = "2"}, cmd.str2))").exitCode, 0);
    // After two writes the counter reads 3, and it reads 1 after the closing html("", nil) below.
    EXPECT_EQ(buffersInUse(s.ring), 3);
    // Field text is escaped: & and < become entities and the newline becomes <br/>.
    EXPECT_EQ(readable(s.ring), (std::vector<std::string>{"2:<p>A&amp;B<br/>&lt;</p>", "2:<p>2</p>"}));
    ASSERT_EQ(s.run(R"(command(cmd.str2, "PRINT Grüße"); html("", nil, cmd.str2))").exitCode, 0);
    // The second run adds, in order, a kind 0 message with no payload, the command as kind 9 with
    // its UTF-8 text intact, and kind 4 from html("", nil).
    EXPECT_EQ(readable(s.ring), (std::vector<std::string>{"0:", "9:PRINT Grüße", "4:<"}));
    EXPECT_EQ(buffersInUse(s.ring), 1);  // reserved, marked as holding no message
}

TEST(tarvikHtml, PageFieldsCarryMarkupAndTemplatesComeFromFiles) {
    TScriptRun s;
    Tmmio view(s.ring);  // as a viewer's view, keeps the ring between runs
    // The template comes from a file; the PAGE div with id PAGE1 is filled through the field
    // PAGE1__, and its markup goes in unescaped.
    std::ofstream(s.scratch.dir / "t.html") << R"(<div class="PAGE" id="PAGE1"><a data-lmfield="n">n</a></div>)";
    ASSERT_EQ(s.run(R"(
local file = cmd.str3 .. "/t.html"
html(file, {PAGE1__ = "<p>hi</p>", n = "1"}, cmd.str2)
local f = io.open(file, "w"); f:write('<div class="PAGE" id="PAGE1">changed <a data-lmfield="n">n</a></div>'); f:close()
html(file, {n = "2"}, cmd.str2)
html(file, nil, cmd.str2)
)").exitCode, 0);
    // The rewritten file is read again on the next call, and the nil call sends the template with
    // its field anchors dropped, as kind 4.
    EXPECT_EQ(readable(s.ring), (std::vector<std::string>{
                                    R"(2:<div class="PAGE" id="PAGE1"><p>hi</p>1</div>)",
                                    R"(2:<div class="PAGE" id="PAGE1">changed 2</div>)",
                                    R"(4:<div class="PAGE" id="PAGE1">changed </div>)",
                                }));
}

// The mended order: nothing that fails reserves a buffer.
TEST(tarvikHtml, FailuresShowAMessageReturnFalseAndReserveNothing) {
    struct TCase {
        const char* call;
        const char* message;
    };
    // Each call fails for a different reason: mismatched tags, a missing template file, a merge
    // one byte over the limit (3 + 204789 + 4 = 204796 bytes), and three argument lists of wrong
    // types or count.
    const TCase cases[] = {
        {R"(html("<p><b></p>", {}, cmd.str2))", "?"},
        {R"(html(cmd.str3 .. "/missing.html", {}, cmd.str2))", "missing.html\" does not exsist"},
        {R"(html('<p><a data-lmfield="x">x</a></p>', {x = string.rep("y", 204789)}, cmd.str2))",
         "?The merged document has 204796 bytes; a ring buffer holds at most 204795 bytes."},
        {R"(html(1, {}))", "?HTML parameter error"},
        {R"(html("t.html"))", "?HTML parameter error"},
        {R"(html("<p/>", {}, 3))", "?HTML parameter error"},
    };
    for (const auto& c : cases) {
        TScriptRun s;
        TRun r = s.run(std::string("print(") + c.call + ")");
        EXPECT_EQ(r.out, "false\n") << c.call << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.call << r.err;
        // No ring file may exist afterwards, because a failing call must reserve no buffer.
        EXPECT_FALSE(std::filesystem::exists(ringFile(s.ring))) << c.call;
    }
}

TEST(tarvikHtml, LargestDocumentThatFitsIsSent) {
    TScriptRun s;
    Tmmio view(s.ring);  // as a viewer's view, keeps the ring between runs
    // 204788 letters merge to 3 + 204788 + 4 = 204795 bytes, exactly the most that a buffer holds.
    TRun r = s.run(std::string(markerTemplate) + R"(print(html(t, {x = string.rep("y", 204788)}, cmd.str2)); html("", nil, cmd.str2))");
    EXPECT_EQ(r.out, "true\n") << r.err;
    auto got = readable(s.ring);
    ASSERT_EQ(got.size(), 2u);
    // The two extra characters are the "2:" kind prefix that readable() adds.
    EXPECT_EQ(got[0].size(), 2u + 204795u);
}
