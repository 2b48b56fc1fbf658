// tarvik: runs one Lua script in the script host.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "QWLua.h"
#include "uconsole.h"
#include "ufile.h"
#include "ustr.h"

#ifndef TARVIK_VERSION  // the build may set it
#define TARVIK_VERSION "0.1.0"
#endif

namespace {

bool fileExists(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0;
}

bool hasExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot != std::string::npos && (name.rfind('/') == std::string::npos || dot > name.rfind('/'));
}

// The folder of the running program with its trailing "/", also when it was found on PATH.
std::string programFolder(const char* argv0) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe = n > 0 ? std::string(path, size_t(n)) : std::string(argv0 ? argv0 : "");
    return exe.substr(0, exe.rfind('/') + 1);
}

constexpr const char* usage =
    "Usage: tarvik [--shard K/N] SCRIPT [ARGUMENT ...]\n"
    "       tarvik [--shard K/N] - [ARGUMENT ...]   (the script from standard input)\n"
    "       tarvik --help | --version\n"
    "Runs a Lua 5.3 script with the template, CSV, barcode and viewer functions.\n"
    "SCRIPT gets \".lua\" when no file of that name exists and it has no extension.\n"
    "The script reads its arguments as cmd.str2, cmd.str3, ... or arg[1], arg[2], ...;\n"
    "cmd.str0 is tarvik's own folder, where init.lua runs before every script.\n"
    "An argument \"/silent\" silences all console output.\n"
    "--shard K/N (or QW_SHARD=K/N, or JOB_COMPLETION_INDEX=K with QW_SHARD_COUNT=N): part K\n"
    "of N of the job (an index without its count is an error); csvopen gives only the records\n"
    "whose index modulo N is K, and documents sent to the viewer carry their record number:\n"
    "lumetra --join OUT.pdf FOLDER joins the shards' PDFs in record order.\n"
    "Exit code: 0 when the script ran through, 1 when it failed.\n"
    "Script functions: docs/scripting.md; templates: docs/templates.md.\n";

// cmd.str0 is the program's folder, cmd.strN the N-th argument; arg is the table the
// lua interpreter makes: the script at 0, its arguments from 1, the program at -1.
void setArgumentTables(lua_State* L, int argc, char** argv, const std::string& folder) {
    lua_createtable(L, 0, argc);
    for (int i = 0; i < argc; ++i) {
        lua_pushstring(L, i == 0 ? folder.c_str() : argv[i]);
        lua_setfield(L, -2, ("str" + std::to_string(i)).c_str());
    }
    lua_setglobal(L, "cmd");
    // "/silent" is for tarvik, not the script's arguments.
    lua_createtable(L, argc > 2 ? argc - 2 : 0, 2);
    for (int i = 0, n = -1; i < argc; ++i) {
        if (i >= 2 && std::string_view(argv[i]) == "/silent") continue;
        lua_pushstring(L, argv[i]);
        lua_rawseti(L, -2, n++);
    }
    lua_setglobal(L, "arg");
}

bool silent(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "/silent") return true;
    return false;
}

// "K/N" with 0 <= K < N.
TShard shardOf(std::string_view text, const char* where) {
    TShard s;
    size_t slash = text.find('/');
    auto number = [](std::string_view t, long& v) {
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        return ec == std::errc() && end == t.data() + t.size();
    };
    if (slash == std::string_view::npos || !number(text.substr(0, slash), s.index) ||
        !number(text.substr(slash + 1), s.count) || s.count < 1 || s.index < 0 || s.index >= s.count)
        throw Exception(std::string(where) + " \"" + std::string(text) + "\" is not a shard K/N with 0 <= K < N");
    return s;
}

// The shard from the command line, else from the environment of GNU parallel or a
// Kubernetes Indexed Job; the whole job when none is given.
TShard shardFromEnvironment() {
    if (const char* s = getenv("QW_SHARD"); s && *s) return shardOf(s, "QW_SHARD");
    const char* index = getenv("JOB_COMPLETION_INDEX");
    const char* count = getenv("QW_SHARD_COUNT");
    const bool hasIndex = index && *index, hasCount = count && *count;
    if (hasIndex && hasCount)
        return shardOf(std::string(index) + "/" + count, "JOB_COMPLETION_INDEX/QW_SHARD_COUNT");
    // One without the other would have every pod of a cluster job print every document.
    if (hasIndex)
        throw Exception("JOB_COMPLETION_INDEX=" + std::string(index) +
                        " without QW_SHARD_COUNT: set QW_SHARD_COUNT to the job's number of completions");
    if (hasCount)
        throw Exception("QW_SHARD_COUNT=" + std::string(count) +
                        " without JOB_COMPLETION_INDEX: the job is not an Indexed Job (completionMode: Indexed)");
    return {};
}

// Takes "--shard K/N" or "--shard=K/N" off the front of the arguments.
TShard takeShard(int& argc, char**& argv) {
    std::string_view first = argc > 1 ? argv[1] : "";
    if (startsWith(first, "--shard=")) {
        argv[1] = argv[0];
        --argc, ++argv;
        return shardOf(first.substr(8), "--shard");
    }
    if (first != "--shard") return shardFromEnvironment();
    if (argc < 3) throw Exception("--shard needs K/N");
    TShard s = shardOf(argv[2], "--shard");
    argv[2] = argv[0];
    argc -= 2, argv += 2;
    return s;
}

// The viewer a shard starts learns its shard from the environment.
void exportShard(const TShard& s) {
    if (s.whole()) return;
    setenv("QW_SHARD", (std::to_string(s.index) + "/" + std::to_string(s.count)).c_str(), 1);
}

// What the script was doing: its error and the CSV record it took last.
std::string failureText(TQWLua& host) {
    std::string text = host.topText();
    std::string place = host.lastRecord.text();
    return place.empty() ? text : text + "\n(" + place + ")";
}

int run(int argc, char** argv) {
    std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "--version") {
        fputs(first == "--help" ? usage : "tarvik " TARVIK_VERSION " (" LUA_RELEASE ")\n", stdout);
        return 0;
    }
    std::string folder = programFolder(argc > 0 ? argv[0] : nullptr);
    TShard shard = takeShard(argc, argv);
    first = argc > 1 ? argv[1] : "";
    if (silent(argc, argv)) detachConsole();
    TQWLua host;
    host.shard = shard;
    exportShard(shard);
    setArgumentTables(host.state(), argc, argv, folder);
    if (fileExists(folder + "init.lua")) {
        host.doFile(folder + "init.lua");
        host.rethrowEscaped();
        lua_settop(host.state(), 0);
    }
    std::string script(first);
    if (script != "-" && !fileExists(script) && !hasExtension(script)) script += ".lua";
    host.filename = script;
    std::vector<std::string> arguments(argv + std::min(argc, 2), argv + argc);
    std::erase(arguments, "/silent");
    int status = host.doFile(script, arguments);
    host.reportShortRecords();
    // The viewer is done with before an escaped exception ends the run too.
    bool delivered = host.finishViewer(status != LUA_OK);
    host.rethrowEscaped();
    if (status == LUA_OK) return delivered ? 0 : 1;
    messageBox("Tarvik", failureText(host));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The files a script writes reach the disk together when it ends, not two syncs each.
    setDurability(Tdurability::atEnd);
    int code = 1;
    try {
        code = run(argc, argv);
    } catch (const Exception& e) {
        fprintf(stderr, "%s: %s\n", e.className(), e.what());
    } catch (const std::exception& e) {
        fprintf(stderr, "Exception: %s\n", e.what());
    }
    std::string error;
    if (syncDeferredFiles(error)) return code;
    messageBox("Tarvik", "?" + error);
    return 1;
}
