// A tarvik script run against the lumetra that it starts, in a scratch folder.
#pragma once

#include <cstdlib>
#include <fstream>

#include "qwviewer.h"

namespace qwtest {

// A tarvik run with its own pipe folder (XDG_RUNTIME_DIR) and ring; the viewer that
// the script starts gets its inbox and ring through LUMETRA_OPTIONS.
struct TScriptRun {
    TScratch scratch;
    std::string ring = uniqueName("ring");
    std::filesystem::path inbox = scratch.dir / "inbox";

    TScriptRun() {
        std::filesystem::create_directories(scratch.dir / "run");
        setenv("XDG_RUNTIME_DIR", (scratch.dir / "run").c_str(), 1);
    }
    ~TScriptRun() {
        for (const char* pipe : {"P", "LUA"}) {
            try {
                TPipeClient c;
                c.Create("", pipe);
                c.SendString("EXIT");
            } catch (...) {
            }
        }
        eventually([&] { return !std::filesystem::exists(pipeSocketPath("P")); }, 3000);
        Tmmio::unlinkRing(ring);  // under this run's key
        Tmmio::unlinkRing(jobRingName("P"));
        unsetenv("XDG_RUNTIME_DIR");
    }
    // cmd.str2 is the ring, cmd.str3 the scratch folder.
    TRun run(const std::string& script, const std::string& viewerOptions = "") {
        auto file = scratch.dir / "script.lua";
        std::ofstream(file) << script;
        std::string options = "--no-default-ring --ring " + ring + " --inbox " + inbox.string() + " " + viewerOptions;
        setenv("LUMETRA_OPTIONS", options.c_str(), 1);
        TRun r = runProgram(TARVIK_PATH, {file.string(), ring, scratch.dir.string()}, (scratch.dir / "out").string());
        unsetenv("LUMETRA_OPTIONS");
        return r;
    }
    std::filesystem::path document(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "%06d.html", n);
        return inbox / name;
    }
    std::string pipeLog() const { return readFile(inbox / "pipe.log"); }
};

}  // namespace qwtest
