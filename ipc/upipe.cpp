/*
 * Carries text requests and replies between processes of the same user over Unix stream sockets,
 * in the manner of named pipes. A client turns UTF-8 into Windows-1252 bytes, frames them with
 * pipeMessage, connects, writes and reads the reply under one deadline, then turns the reply text
 * back into UTF-8. A server binds the pipe's socket path and serves one connection at a time: one
 * framed request to the handler, one framed reply, then close, until the handler sets its stop
 * flag. TPipeClaim holds an exclusive flock on a lock file beside the socket path.
 */
#include "upipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "uipcnames.h"
#include "uutf.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long SendString keeps retrying a busy pipe before giving up.
constexpr int waitPipeMs = 10000;
// The server gives a client this long to take its reply.
constexpr int serverWriteMs = 2000;
// A client that connects must send its request within this time.
constexpr int serverReadMs = 2000;

// Windows-1252 0x80..0x9F; 0 marks the five unassigned codes.
constexpr char16_t cp1252High[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                     0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Code points below 0x80 and from 0xA0 to 0xFF keep their value as the byte, since Windows-1252
// matches them there; others are looked up in cp1252High, and any without a byte become '?'. For
// example U+00E9 gives byte 0xE9.
char ansiOf(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (cp1252High[i] == c && c != 0) return static_cast<char>(0x80 + i);
    return '?';
}

// Little-endian: byte i takes bits 8i to 8i+7, so 0x01020304 is stored as 04 03 02 01. The four
// bytes at `at` must already exist in s.
void putInt32(std::string& s, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}

int32_t getInt32(std::string_view s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

// Clamped at 0 so that a passed deadline makes poll return at once; a negative time-out would make
// poll wait without end.
int msLeft(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on fd until `end`; false on time-out or error.
bool pollUntil(int fd, short events, Clock::time_point end) {
    pollfd p{fd, events, 0};
    for (;;) {
        // Each retry after a signal recomputes the time left, so EINTR never stretches the
        // deadline.
        int rc = poll(&p, 1, msLeft(end));
        if (rc > 0) return true;
        if (rc == 0 || errno != EINTR) return false;
    }
}

bool writeAll(int fd, std::string_view data, Clock::time_point end) {
    while (!data.empty()) {
        if (!pollUntil(fd, POLLOUT, end)) return false;
        // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE; partial sends
        // are resumed from where they stopped.
        ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads until `limit` bytes, the peer's end, or the deadline (then false).
bool readUpTo(int fd, std::string& out, size_t limit, Clock::time_point end) {
    char chunk[4096];
    while (out.size() < limit) {
        if (!pollUntil(fd, POLLIN, end)) return false;
        // Asking for at most limit minus what is held keeps out from ever passing limit.
        ssize_t n = recv(fd, chunk, std::min(sizeof chunk, limit - out.size()), 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) return false;
        // The peer closing counts as success with what has arrived; callers check the size
        // themselves.
        if (n == 0) return true;
        out.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

int newSocket() {
    // Non-blocking, so every wait goes through poll with a deadline; close-on-exec keeps the
    // socket out of child programs.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) raiseLastOSError("socket");
    return fd;
}

bool peerIsUs(int conn) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // A failed getsockopt counts as a stranger, so only peers with this process's effective uid
    // are served.
    return getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

}  // namespace

std::string ansiFromUtf8(std::string_view utf8) {
    std::string out;
    for (char16_t c : utf8ToUtf16(utf8)) out += ansiOf(c);
    return out;
}

std::string utf8FromAnsi(std::string_view ansi) {
    std::u16string text;
    for (unsigned char b : ansi) {
        char16_t c = b;
        // Bytes whose table entry is 0 become '?', matching ansiOf's fallback the other way.
        if (b >= 0x80 && b < 0xA0) c = cp1252High[b - 0x80] ? cp1252High[b - 0x80] : u'?';
        text += c;
    }
    return utf16ToUtf8(text);
}

std::string pipeMessage(std::string_view ansiText) {
    // Header: total length at offset 0, the byte 1 at offset 4, the text length at offset 8; the
    // text follows. A 5-byte text gives total 5 + pipeHeader.
    std::string m(pipeHeader, '\0');
    putInt32(m, 0, static_cast<int32_t>(ansiText.size() + pipeHeader));
    m[4] = 1;
    putInt32(m, 8, static_cast<int32_t>(ansiText.size()));
    m.append(ansiText);
    return m;
}

std::string pipeMessageText(std::string_view message) {
    if (message.size() < pipeHeader) return {};
    // The text is cut at pipeMaxText, then at the first NUL, then at the stored length; a negative
    // length gives empty text.
    std::string_view text = message.substr(pipeHeader, pipeMaxText);
    text = text.substr(0, text.find('\0'));
    int32_t length = getInt32(message, 8);
    return std::string(text.substr(0, length < 0 ? 0 : static_cast<size_t>(length)));
}

void TPipeClient::Create(const std::string& aServer, const std::string& aPipe) {
    checkObjectName("pipe", aPipe);
    fserver = aServer.empty() ? "." : aServer;
    fpipe = aPipe;
    // An empty server means the local machine, written ".".
    FPipeName = "\\\\" + fserver + "\\pipe\\" + fpipe;
}

// Like WaitNamedPipe: a missing pipe fails at once, a busy one is retried.
int TPipeClient::connectWithin(int timeoutMs) const {
    // Only the local machine is reachable; any other server name fails as a missing pipe.
    if (fserver != "." || fpipe.empty()) return -1;
    sockaddr_un a = socketAddress(pipeSocketPath(fpipe));
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int fd = newSocket();
        // A fresh socket each attempt; a missing path (any error but EAGAIN or EINTR) fails at
        // once, while a full listen queue is retried every 5 ms.
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        int err = errno;
        close(fd);
        if ((err != EAGAIN && err != EINTR) || Clock::now() > end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string TPipeClient::SendString(std::string_view aStr, int replyMs) {
    std::string text = ansiFromUtf8(aStr);
    if (text.size() > pipeMaxText)
        throw Exception("A pipe message holds at most " + std::to_string(pipeMaxText) + " bytes of text, not " +
                        std::to_string(text.size()) + ".");
    int fd = connectWithin(waitPipeMs);
    if (fd < 0) throw Exception("PIPE does not exist.");
    // One deadline covers both sending the request and reading the reply; the reply ends when the
    // server closes the connection or pipeMaxMessage bytes arrive.
    auto end = Clock::now() + std::chrono::milliseconds(replyMs);
    std::string reply;
    bool ok = writeAll(fd, pipeMessage(text), end) && readUpTo(fd, reply, pipeMaxMessage, end);
    close(fd);
    if (!ok || reply.size() < pipeHeader) throw Exception("PIPE did not respond.");
    return utf8FromAnsi(pipeMessageText(reply));
}

TPipeClaim::TPipeClaim(const std::string& name) {
    checkObjectName("pipe", name);
    std::string lock = pipeSocketPath(name) + ".lock";
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) raiseLastOSError("open " + lock);
    // On EWOULDBLOCK another holder has the lock, and the constructor returns without keeping a
    // descriptor; the lock lasts as long as ffd is open.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ffd = fd;
        return;
    }
    int err = errno;
    ::close(fd);
    if (err != EWOULDBLOCK) {
        errno = err;
        raiseLastOSError("lock " + lock);
    }
}

TPipeClaim::~TPipeClaim() {
    if (ffd >= 0) ::close(ffd);
}

TPipeServer::TPipeServer(const std::string& name) {
    checkObjectName("pipe", name);
    if (name.empty()) throw Exception("The pipe name is empty.");
    fpath = pipeSocketPath(name);
    sockaddr_un a = socketAddress(fpath);
    int probe = newSocket();
    // A connection that succeeds, or fails with EAGAIN, shows a live listener; otherwise the
    // socket file is stale and is unlinked before binding.
    bool live = connect(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || errno == EAGAIN;
    close(probe);
    if (live) throw Exception("The pipe " + name + " is already served.");
    ::unlink(fpath.c_str());
    flisten = newSocket();
    if (bind(flisten, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(flisten, 64) != 0) {
        close(flisten);
        raiseLastOSError("bind " + fpath);
    }
}

TPipeServer::~TPipeServer() {
    close(flisten);
    ::unlink(fpath.c_str());
}

void TPipeServer::run(const THandler& handler) {
    for (;;) {
        pollfd p{flisten, POLLIN, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR) raiseLastOSError("poll");
        int conn = accept4(flisten, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        // A failed accept is skipped; the loop goes back to polling.
        if (conn < 0) continue;
        bool stop = peerIsUs(conn) && serveOne(conn, handler);
        close(conn);
        if (stop) return;
    }
}

// One request, one reply. A connection that sends nothing was a readiness probe.
bool TPipeServer::serveOne(int conn, const THandler& handler) {
    auto end = Clock::now() + std::chrono::milliseconds(serverReadMs);
    std::string request;
    if (!readUpTo(conn, request, pipeHeader, end) || request.size() < pipeHeader) return false;
    int32_t total = getInt32(request, 0);
    // The announced total is clamped to pipeMaxMessage, and one no larger than the header means
    // header only; for total = pipeHeader + 5, five more bytes are read.
    size_t want = total > static_cast<int32_t>(pipeHeader) ? std::min<size_t>(total, pipeMaxMessage) : pipeHeader;
    if (!readUpTo(conn, request, want, end)) return false;
    bool stop = false;
    std::string reply = handler(pipeMessageText(request), stop);
    // The reply text is cut to pipeMaxText so that it fits one frame.
    writeAll(conn, pipeMessage(reply.substr(0, pipeMaxText)), Clock::now() + std::chrono::milliseconds(serverWriteMs));
    return stop;
}
