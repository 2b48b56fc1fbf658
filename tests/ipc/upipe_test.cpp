/*
 * Checks the pipe client against a started viewer and against bare listening servers: replies and
 * BUSY answers, the byte layout of requests and replies, code-page conversion, error texts and how
 * fast failures come, and which pipe names are refused. The send helper builds a new client for
 * each request. errorOf turns a thrown Exception into its message so failures compare as strings.
 * rawExchange skips the client and writes hand-made bytes to the socket path that pipeSocketPath
 * gives. The last tests cover waiting for a viewer to become ready and finding a program file.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>

#include "qwviewer.h"

using namespace qwtest;
using Clock = std::chrono::steady_clock;

namespace {

// An empty server name gives the local pipe form; the reply wait defaults to pipeReplyMs.
std::string send(const std::string& pipe, const std::string& text, int replyMs = pipeReplyMs) {
    TPipeClient c;
    c.Create("", pipe);
    return c.SendString(text, replyMs);
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

// The raw reply bytes for a hand-made request.
std::string rawExchange(const std::string& pipe, const std::string& request) {
    sockaddr_un a = socketAddress(pipeSocketPath(pipe));
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string reply;
    char buf[256];
    // Reads until the server closes the connection or read fails, so the reply is only complete
    // once the server hangs up.
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) reply.append(buf, static_cast<size_t>(n));
    close(fd);
    return reply;
}

}  // namespace

TEST(TPipeClient, PipeNameHasTheNamedPipeForm) {
    TPipeClient c;
    c.Create("", "LUA");
    EXPECT_EQ(c.FPipeName, "\\\\.\\pipe\\LUA");
    c.Create("host", "x");
    EXPECT_EQ(c.FPipeName, "\\\\host\\pipe\\x");
}

TEST(TPipeClient, ViewerAnswersOkAndEndsOnExit) {
    TViewer v;
    // Requests are only sent once the viewer has reported ready (idle 0).
    ASSERT_EQ(v.idle, 0u);
    EXPECT_EQ(send(v.pipe, "TIPS 3"), "OK");
    EXPECT_EQ(send(v.pipe, "exit"), "OK");
    EXPECT_EQ(waitExit(v.pid, 5000), 0);
    v.exited = true;
    EXPECT_FALSE(std::filesystem::exists(pipeSocketPath(v.pipe)));
    // pipe.log keeps one line per request: the text, a tab, then the reply.
    EXPECT_EQ(readFile(std::filesystem::path(v.inbox()) / "pipe.log"), "TIPS 3\tOK\nexit\tOK\n");
}

TEST(TPipeClient, BusyViewerAnswersBusyToTheFirstRequests) {
    TViewer v({"--busy", "2"});
    ASSERT_EQ(v.idle, 0u);
    EXPECT_EQ(send(v.pipe, "a"), "BUSY");
    EXPECT_EQ(send(v.pipe, "b"), "BUSY");
    EXPECT_EQ(send(v.pipe, "c"), "OK");
}

TEST(TPipeClient, RequestAndReplyKeepTheMessageLayout) {
    TViewer v;
    ASSERT_EQ(v.idle, 0u);
    std::string request = pipeMessage("TIPS 3");
    // 18 bytes: a 12-byte head followed by the six characters of TIPS 3, with no terminating zero.
    ASSERT_EQ(request.size(), 18u);
    EXPECT_EQ(request.substr(0, 12), std::string("\x12\0\0\0\x01\0\0\0\x06\0\0\0", 12));
    std::string reply = rawExchange(v.pipe, request);
    EXPECT_EQ(reply, std::string("\x0e\0\0\0\x01\0\0\0\x02\0\0\0OK", 14));
}

TEST(TPipeClient, TextGoesInTheSingleByteCodePage) {
    TViewer v;
    ASSERT_EQ(v.idle, 0u);
    EXPECT_EQ(send(v.pipe, "Grüße € 中"), "OK");
    // The log holds the single-byte form of the text, and a character outside the code page
    // becomes '?'; the reverse conversion below also gives '?' for its third byte.
    EXPECT_EQ(readFile(std::filesystem::path(v.inbox()) / "pipe.log"), "Gr\xfc\xdf" "e \x80 ?\tOK\n");
    EXPECT_EQ(utf8FromAnsi("\xfc\x80\x81"), "ü€?");
}

TEST(TPipeClient, ReplyTextEndsAtZeroAndAtItsLength) {
    std::string m = pipeMessage("OKAY");
    EXPECT_EQ(pipeMessageText(m), "OKAY");
    // Lowering the byte at offset 8 to 2 cuts the text to OK, and a zero inside the text ends it
    // early.
    m[8] = 2;
    EXPECT_EQ(pipeMessageText(m), "OK");
    m = pipeMessage(std::string("O\0K", 3));
    EXPECT_EQ(pipeMessageText(m), "O");
}

TEST(TPipeClient, MissingPipeFailsAtOnce) {
    auto start = Clock::now();
    EXPECT_EQ(errorOf([] { send(uniqueName("none"), "x"); }), "PIPE does not exist.");
    EXPECT_EQ(errorOf([] { send("", "x"); }), "PIPE does not exist.");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST(TPipeClient, SilentServerDidNotRespond) {
    std::string name = uniqueName("silent");
    TPipeServer server(name);  // listening, never serving
    auto start = Clock::now();
    EXPECT_EQ(errorOf([&] { send(name, "x", 1000); }), "PIPE did not respond.");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

TEST(TPipeClient, TextLongerThanAMessageIsRefused) {
    TViewer v;
    EXPECT_EQ(send(v.pipe, std::string(8096, 'a')), "OK");
    // 8096 characters is the largest text accepted; one more is refused with a message naming that
    // limit.
    EXPECT_NE(errorOf([&] { send(v.pipe, std::string(8097, 'a')); }).find("at most 8096"), std::string::npos);
}

TEST(TPipeClient, BadPipeNamesAreRefused) {
    const std::string cases[] = {"a/b", std::string("a\0b", 3), std::string(201, 'p')};
    // A slash, an embedded zero and 201 characters are each refused with a message about the pipe
    // name.
    for (const auto& name : cases) EXPECT_NE(errorOf([&] { send(name, "x"); }).find("pipe name"), std::string::npos);
    std::string longName = uniqueName(std::string(180, 'p'));
    TPipeServer server(longName);  // a socket path that needs the hashed form
    // The long name still reaches the silent server, so the client finds the hashed socket path as
    // well.
    EXPECT_EQ(errorOf([&] { send(longName, "x", 200); }), "PIPE did not respond.");
}

TEST(TPipeClient, OtherUsersGetNoReply) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TViewer v;
    ASSERT_EQ(v.idle, 0u);
    pid_t child = fork();
    if (child == 0) {
        // The child exits 3 if it cannot change user, 0 if send throws and 1 if a reply came; the
        // parent expects 0.
        if (setuid(65534) != 0) _exit(3);
        try {
            send(v.pipe, "x");
        } catch (const Exception&) {
            _exit(0);
        }
        _exit(1);
    }
    EXPECT_EQ(waitExit(child, 5000), 0);
}

TEST(viewerInputIdle, ReadyTimedOutOrFailed) {
    // Pid 0 fails at once, a process that ends without making the pipe fails, and one still
    // running times out after 50 ms.
    EXPECT_EQ(viewerInputIdle(0, "x", 100), waitFailed);
    pid_t quick = startProcess("/bin/true", {});
    EXPECT_EQ(viewerInputIdle(quick, uniqueName("none"), 5000), waitFailed);
    pid_t slow = startProcess("/bin/sleep", {"5"});
    EXPECT_EQ(viewerInputIdle(slow, uniqueName("none"), 50), waitTimedOut);
    // The sleeping process is killed and reaped so it does not outlive the test.
    kill(slow, SIGKILL);
    waitExit(slow, 1000);
}

TEST(findProgram, OwnFolderBeforePath) {
    TScratch s;
    std::string own = (s.dir / "true").string();
    std::filesystem::copy_file("/bin/true", own);
    // A program in the given folder wins over the search path, and a name found nowhere gives an
    // empty string.
    EXPECT_EQ(findProgram("true", s.dir.string()), own);
    EXPECT_EQ(findProgram("true", "/nonexistent"), "/usr/bin/true");
    EXPECT_EQ(findProgram(uniqueName("nothing"), s.dir.string()), "");
}
