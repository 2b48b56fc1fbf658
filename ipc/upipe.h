// The request-reply pipe between the runner and the viewer: one request and one
// reply per connection over a Unix stream socket, in the named-pipe message layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "qwerror.h"

constexpr size_t pipeHeader = 12;
constexpr size_t pipeMaxText = 8096;
constexpr size_t pipeMaxMessage = pipeHeader + pipeMaxText;
// A viewer on a loaded machine may take seconds to be scheduled: a reply is waited for
// this long by default (the 500 ms of the original are an idle machine's figure).
constexpr int pipeReplyMs = 10000;

// Text of the system's single-byte code page (Windows-1252) to and from UTF-8;
// characters the code page lacks become "?".
std::string ansiFromUtf8(std::string_view utf8);
std::string utf8FromAnsi(std::string_view ansi);

// A message: total size, kind 1, text length, text (no terminating zero).
std::string pipeMessage(std::string_view ansiText);
// The text of a received message: up to the first zero, cut to the length field.
std::string pipeMessageText(std::string_view message);

class TPipeClient {
public:
    std::string FPipeName;

    // An empty server means this machine (".").
    void Create(const std::string& aServer, const std::string& aPipe);
    // Sends UTF-8 text, returns the reply as UTF-8. Raises "PIPE does not exist."
    // (nothing serves the pipe) or "PIPE did not respond." (no whole reply within
    // replyMs).
    std::string SendString(std::string_view aStr, int replyMs = pipeReplyMs);

private:
    int connectWithin(int timeoutMs) const;
    std::string fserver;
    std::string fpipe;
};

// The right to serve a pipe: an exclusive lock beside its socket, held for as long
// as this lives. Two viewers started at once decide here which one serves; the
// other finds the pipe claimed and joins the one serving it.
class TPipeClaim {
public:
    explicit TPipeClaim(const std::string& name);
    ~TPipeClaim();
    TPipeClaim(const TPipeClaim&) = delete;
    TPipeClaim& operator=(const TPipeClaim&) = delete;
    bool owned() const { return ffd >= 0; }

private:
    int ffd = -1;
};

// The viewer's end. Serves peers of its own user only, one connection at a time.
class TPipeServer {
public:
    // Takes the request text (single-byte code page) and returns the reply text;
    // setting `stop` ends run() once the reply is sent.
    using THandler = std::function<std::string(const std::string& request, bool& stop)>;

    explicit TPipeServer(const std::string& name);
    ~TPipeServer();
    TPipeServer(const TPipeServer&) = delete;
    TPipeServer& operator=(const TPipeServer&) = delete;
    void run(const THandler& handler);
    const std::string& path() const { return fpath; }

private:
    bool serveOne(int conn, const THandler& handler);
    int flisten = -1;
    std::string fpath;
};
