/*
 * Drives a running viewer through its ring and checks what it files. Document messages become
 * six-digit numbered .html files holding the payload byte for byte, and command messages become
 * lines in commands.log. Numbering continues after files already present, EXIT is answered only
 * after readable documents are filed, and --clean-inbox prunes the default inbox. Each test first
 * requires the viewer's idle report to be 0.
 */
#include <gtest/gtest.h>

#include "qwviewer.h"

using namespace qwtest;

namespace {

// Blocks in mmWaitforWrite until the ring yields a buffer, then fills it with one message of the
// given kind.
void put(Tmmio& ring, uint8_t kind, const std::string& payload) {
    mmPutMessage(ring.mmWaitforWrite(), kind, payload);
}

}  // namespace

TEST(lumetraInbox, DocumentsBecomeNumberedFilesAndCommandsLines) {
    TViewer v;
    ASSERT_EQ(v.idle, 0u);
    Tmmio ring(v.ring);
    // Eleven bytes, among them a NUL, 0xff and CR LF; the explicit length keeps the string past
    // the NUL, so the file must match byte for byte.
    std::string binary("<p>\0\xff\r\n</p>", 11);
    put(ring, mk_document, "<p>one</p>");
    put(ring, mk_command, "PRINT 1");
    put(ring, mk_document, binary);
    put(ring, mk_command, "CLOSE");
    put(ring, mk_lastDocument, "<p>last</p>");
    ring.mmWaitforWrite();  // makes the last one readable
    // Commands take no number, so the three documents are files 1 to 3 and waiting for 3 waits for
    // the last.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(v.inboxFile(3)); }));
    EXPECT_EQ(readFile(v.inboxFile(1)), "<p>one</p>");
    EXPECT_EQ(readFile(v.inboxFile(2)), binary);
    EXPECT_EQ(readFile(v.inboxFile(3)), "<p>last</p>");
    EXPECT_EQ(readFile(std::filesystem::path(v.inbox()) / "commands.log"), "PRINT 1\nCLOSE\n");
}

TEST(lumetraInbox, NumberingGoesOnAfterFilesAlreadyThere) {
    TScratch s;
    std::filesystem::create_directories(s.dir / "inbox");
    // With 000041.html present, the next document must take 000042.html and leave the old file
    // unchanged.
    std::ofstream(s.dir / "inbox" / "000041.html") << "old";
    TViewer v({"--inbox", (s.dir / "inbox").string()});
    ASSERT_EQ(v.idle, 0u);
    Tmmio ring(v.ring);
    put(ring, mk_lastDocument, "new");
    ring.mmWaitforWrite();
    auto next = s.dir / "inbox" / "000042.html";
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(next); }));
    EXPECT_EQ(readFile(next), "new");
    EXPECT_EQ(readFile(s.dir / "inbox" / "000041.html"), "old");
}

TEST(lumetraInbox, TheViewerEndsWithoutLosingReadableDocuments) {
    TViewer v;
    ASSERT_EQ(v.idle, 0u);
    {
        Tmmio ring(v.ring);
        for (int i = 0; i < 5; ++i) put(ring, mk_document, std::string(100000, static_cast<char>('a' + i)));
        ring.mmWaitforWrite();
    }
    TPipeClient c;
    c.Create("", v.pipe);
    EXPECT_EQ(c.SendString("EXIT"), "OK");
    EXPECT_EQ(waitExit(v.pid, 5000), 0);
    v.exited = true;
    // No polling: once EXIT is answered and the process has exited, all five 100,000-byte files
    // must already be complete.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(readFile(v.inboxFile(i + 1)), std::string(100000, static_cast<char>('a' + i)));
}

// The default inbox gets a copy of every document of every run without --inbox: what
// was filed long ago goes, the newest of each folder stays so that numbering goes on.
TEST(lumetraInbox, TheDefaultInboxLetsGoOfOldDocuments) {
    TScratch s;
    const auto inbox = s.dir / "lumetra" / "inbox";
    std::filesystem::create_directories(inbox / "shard-1-of-2");
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 40);
    for (const char* old : {"000001.html", "000002.html", "000004.html", "shard-1-of-2/000001.html",
                            "shard-1-of-2/000002.html"}) {
        std::ofstream(inbox / old) << "old";
        std::filesystem::last_write_time(inbox / old, longAgo);
    }
    std::ofstream(inbox / "000003.html") << "recent";
    std::ofstream(inbox / "notes.txt") << "not a document";
    std::filesystem::last_write_time(inbox / "notes.txt", longAgo);
    setenv("XDG_DATA_HOME", s.dir.c_str(), 1);
    TRun r = runProgram(LUMETRA_PATH, {"--clean-inbox", "30"}, (s.dir / "out").string());
    TRun bad = runProgram(LUMETRA_PATH, {"--clean-inbox", "99999999999"}, (s.dir / "out2").string());
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Three go: top-level 000001 and 000002 and shard-1-of-2/000001. 000004 is old but has its
    // folder's highest number, 000003 is recent, and notes.txt is no .html document.
    EXPECT_EQ(r.out, "lumetra: removed 3 documents filed more than 30 days ago from " + inbox.string() + "\n");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator(inbox))
        if (e.is_regular_file()) left.push_back(std::filesystem::relative(e.path(), inbox).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"000003.html", "000004.html", "notes.txt", "shard-1-of-2/000002.html"}));
    EXPECT_EQ(bad.exitCode, 2);
}
