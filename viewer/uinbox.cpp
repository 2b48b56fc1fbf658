#include "uinbox.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "qwerror.h"
#include "ummio.h"

namespace fs = std::filesystem;

namespace {

// Reader passes are short so that a stopping viewer notices soon.
constexpr int readerTimeoutMs = 20;

uint32_t numberOf(const fs::path& p) {
    std::string stem = p.stem().string();
    if (p.extension() != ".html" || stem.empty() || stem.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<uint32_t>(std::strtoul(stem.c_str(), nullptr, 10));
}

}  // namespace

TInbox::TInbox(std::string folder) : ffolder(std::move(folder)) {
    fs::create_directories(ffolder);
    for (const auto& e : fs::directory_iterator(ffolder)) fnext = std::max(fnext, numberOf(e.path()) + 1);
}

std::string TInbox::defaultFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base = data && *data == '/' ? data : std::string(home ? home : ".") + "/.local/share";
    return base + "/lumetra/inbox";
}

bool TInbox::take(const uint8_t* buffer) {
    uint8_t kind = 0;
    std::string_view payload;
    if (!mmGetMessage(buffer, kind, payload)) return false;
    if (kind == mk_document || kind == mk_lastDocument) {
        writeDocument(payload);
    } else if (kind == mk_command) {
        appendLine("commands.log", payload);
    } else if (kind != mk_none) {
        return false;
    }
    return true;
}

// Written under a temporary name and renamed, so a numbered file is always whole.
void TInbox::writeDocument(std::string_view payload) {
    std::lock_guard hold(flock);
    char name[32];
    std::snprintf(name, sizeof name, "%06u.html", fnext++);
    fs::path target = fs::path(ffolder) / name;
    fs::path temporary = fs::path(ffolder) / (std::string(".") + name + ".part");
    {
        std::ofstream out(temporary, std::ios::binary);
        out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
    }
    fs::rename(temporary, target);
}

void TInbox::logRequest(std::string_view request, std::string_view reply) {
    std::string line(request);
    line += '\t';
    line += reply;
    appendLine("pipe.log", line);
}

void TInbox::appendLine(const char* file, std::string_view line) {
    std::lock_guard hold(flock);
    std::ofstream out(fs::path(ffolder) / file, std::ios::binary | std::ios::app);
    out << line << '\n';
}

void readRing(const std::string& name, TInbox& inbox, const std::atomic<bool>& stopping) {
    Tmmio ring(name);
    ring.mmTimeout(readerTimeoutMs);
    while (!(stopping && ring.mmWouldReadBlock())) {
        const uint8_t* buffer = nullptr;
        try {
            buffer = ring.mmWaitforRead();
        } catch (const Exception& e) {
            if (std::string_view(e.what()) == "Stream reader stalled") continue;  // idle: keep waiting
            std::cerr << "lumetra: ring " << name << ": " << e.what() << "\n";
            return;
        }
        if (!inbox.take(buffer)) std::cerr << "lumetra: ring " << name << ": a buffer without a valid message\n";
    }
}
