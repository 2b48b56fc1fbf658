// Where the stand-in viewer puts what it receives: documents as numbered files,
// commands as lines of commands.log, pipe requests as lines of pipe.log. Folders it
// makes are 0700 and files 0600: what it files is the user's alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class Tmmio;

// Each missing folder of path is made 0700, whatever the umask; raises when one cannot be.
void makePrivateFolders(const std::string& path);

enum TTakeResult : uint8_t { tk_filed, tk_invalid, tk_failed };

class TInbox {
public:
    // Makes the folder (and missing parents) 0700; `own` (the default folder) also
    // closes an existing one to others.
    TInbox(std::string folder, bool own);
    // $XDG_DATA_HOME/lumetra/inbox (default ~/.local/share/lumetra/inbox).
    static std::string defaultFolder();

    // Files one ring buffer's message. tk_failed (with the reason in `error`) leaves
    // nothing half-written, and the same buffer may be offered again.
    TTakeResult take(const uint8_t* buffer, std::string& error);
    bool logRequest(std::string_view request, std::string_view reply, std::string& error);
    const std::string& folder() const { return ffolder; }
    // Told of every document once it is filed (number and path), in filing order;
    // set before any ring is read.
    std::function<void(uint32_t number, const std::string& path)> onFiled;

private:
    bool writeDocument(std::string_view payload, std::string& error);
    bool appendLine(const char* file, std::string_view line, std::string& error);
    std::string ffolder;
    std::mutex flock;
    uint32_t fnext = 1;
};

// Reads `ring` into the inbox until `stopping` is set and nothing is left to read. A
// document that cannot be filed is offered again until it is, or until the viewer
// stops; false then, or when the ring failed.
bool readRing(Tmmio& ring, const std::string& name, TInbox& inbox, const std::atomic<bool>& stopping);
