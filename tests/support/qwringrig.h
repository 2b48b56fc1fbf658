// Real tarvik writers and lumetra viewers on one pipe and ring name, and what the
// viewers filed: for the fault tests and the stress run.
#pragma once

#include <cstring>

#include "qwviewer.h"

namespace qwtest {

// Sends documents "<p>TAG:NNNNNN:letters</p>" to ring cmd.str2, then the closing one
// "<p>TAG:end</p>"; prints where html() said false.
inline const char* const writerScript = R"(
local t = '<p><a data-lmfield="x">x</a></p>'
local ring, tag, count = cmd.str2, cmd.str3, tonumber(cmd.str4)
for i = 1, count do
  local body = string.rep(string.char(97 + i % 26), (i * 7919) % 2000)
  if not html(t, {x = string.format("%s:%06d:", tag, i) .. body}, ring) then
    print("stopped at " .. i)
    return
  end
end
html("<p>" .. tag .. ":end</p>", nil, ring)
print("sent " .. count)
)";

inline std::string expectedDocument(const std::string& tag, int i) {
    char head[16];
    std::snprintf(head, sizeof head, ":%06d:", i);
    return "<p>" + tag + head + std::string((i * 7919) % 2000, char('a' + i % 26)) + "</p>";
}

inline std::string numbered(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.html", n);
    return name;
}

// The documents filed in `dir`, in their order.
inline std::vector<std::string> filed(const std::filesystem::path& dir) {
    std::vector<std::string> docs;
    for (int n = 1; std::filesystem::exists(dir / numbered(n)); ++n) docs.push_back(readFile(dir / numbered(n)));
    return docs;
}

// What is wrong with `tag`'s documents among `docs` ("" when nothing): 1 to `count`
// once each, whole and in order, then the closing one.
inline std::string seriesProblem(const std::vector<std::string>& docs, const std::string& tag, int count) {
    std::vector<std::string> mine;
    for (const auto& d : docs)
        if (d.rfind("<p>" + tag + ":", 0) == 0) mine.push_back(d);
    if (mine.size() != size_t(count) + 1)
        return tag + ": " + std::to_string(mine.size()) + " documents, not " + std::to_string(count + 1);
    for (int i = 1; i <= count; ++i)
        if (mine[i - 1] != expectedDocument(tag, i)) return tag + ": document " + std::to_string(i) + " differs";
    return mine[count] == "<p>" + tag + ":end</p>" ? "" : tag + ": no closing document";
}

inline int32_t buffersInUse(const std::string& ring) {
    std::string bytes = readFile(ringFile(ring));
    int32_t n = -1;
    if (bytes.size() > 268) std::memcpy(&n, bytes.data() + 264, 4);
    return n;
}

inline size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Viewers and writers on one pipe and ring name, each viewer with an inbox of its own.
struct TRig {
    TScratch scratch{"/dev/shm"};  // thousands of documents, each flushed to disk: memory is quicker
    std::string pipe = uniqueName("pipe");
    std::string ring = uniqueName("ring");
    std::vector<pid_t> running;

    TRig() { std::ofstream(scratch.dir / "writer.lua") << writerScript; }
    ~TRig() {
        for (pid_t pid : running) waitExit(pid, 0);  // kills what is left
        ::unlink(pipeSocketPath(pipe).c_str());
        Tmmio::unlinkRing(ring);
    }
    std::filesystem::path inbox(int n) const { return scratch.dir / ("inbox" + std::to_string(n)); }
    TProc viewer(int n) {
        TProc v(LUMETRA_PATH, {"/PIPE", pipe, "--no-default-ring", "--ring", ring, "--inbox", inbox(n).string()},
                scratch.dir, "viewer" + std::to_string(n));
        running.push_back(v.pid);
        return v;
    }
    bool ready(const TProc& v) const { return viewerInputIdle(v.pid, pipe, 10000) == 0; }
    TProc writer(const std::string& tag, int documents) {
        TProc w(TARVIK_PATH, {(scratch.dir / "writer.lua").string(), ring, tag, std::to_string(documents)},
                scratch.dir, tag);
        running.push_back(w.pid);
        return w;
    }
    // The viewer's exit code once told to end; -2 when it did not answer.
    int stop(const TProc& v) {
        TPipeClient c;
        c.Create("", pipe);
        try {
            std::string reply;
            // "BUSY" while documents are still being filed.
            for (int i = 0; i < 100 && (reply = c.SendString("EXIT")) == "BUSY"; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (reply != "OK") return -2;
        } catch (const Exception&) {
            return -2;
        }
        return waitExit(v.pid, 10000);
    }
    // Lets viewer `n` file `documents` in all (a minute at most), ends it and returns what it filed.
    std::vector<std::string> collect(const TProc& v, int n, size_t documents, int& exitCode) {
        eventually([&] { return std::filesystem::exists(inbox(n) / numbered(int(documents))); }, 60000);
        exitCode = stop(v);
        return filed(inbox(n));
    }
};

}  // namespace qwtest
