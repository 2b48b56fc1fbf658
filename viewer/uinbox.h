// Where the stand-in viewer puts what it receives: documents as numbered files,
// commands as lines of commands.log, pipe requests as lines of pipe.log.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

class TInbox {
public:
    explicit TInbox(std::string folder);
    // $XDG_DATA_HOME/lumetra/inbox (default ~/.local/share/lumetra/inbox).
    static std::string defaultFolder();

    // Takes one ring buffer's message; false when the buffer held no valid message.
    bool take(const uint8_t* buffer);
    void logRequest(std::string_view request, std::string_view reply);
    const std::string& folder() const { return ffolder; }

private:
    void writeDocument(std::string_view payload);
    void appendLine(const char* file, std::string_view line);
    std::string ffolder;
    std::mutex flock;
    uint32_t fnext = 1;
};

// Reads ring `name` into the inbox until `stopping` is set and nothing is left to read.
void readRing(const std::string& name, TInbox& inbox, const std::atomic<bool>& stopping);
