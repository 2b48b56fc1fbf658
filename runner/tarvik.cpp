// tarvik: runs one Lua script in the script host.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "QWLua.h"
#include "uconsole.h"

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
    "Usage: tarvik SCRIPT [ARGUMENT ...]\n"
    "       tarvik - [ARGUMENT ...]   (the script from standard input)\n"
    "       tarvik --help | --version\n"
    "Runs a Lua 5.3 script with the template, CSV, barcode and viewer functions.\n"
    "SCRIPT gets \".lua\" when no file of that name exists and it has no extension.\n"
    "The script reads its arguments as cmd.str2, cmd.str3, ... or arg[1], arg[2], ...;\n"
    "cmd.str0 is tarvik's own folder, where init.lua runs before every script.\n"
    "An argument \"/silent\" silences all console output.\n"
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
    lua_createtable(L, argc > 2 ? argc - 2 : 0, 2);
    for (int i = 0; i < argc; ++i) {
        lua_pushstring(L, argv[i]);
        lua_rawseti(L, -2, i - 1);
    }
    lua_setglobal(L, "arg");
}

bool silent(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "/silent") return true;
    return false;
}

int run(int argc, char** argv) {
    std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "--version") {
        fputs(first == "--help" ? usage : "tarvik " TARVIK_VERSION " (" LUA_RELEASE ")\n", stdout);
        return 0;
    }
    std::string folder = programFolder(argc > 0 ? argv[0] : nullptr);
    if (silent(argc, argv)) detachConsole();
    TQWLua host;
    setArgumentTables(host.state(), argc, argv, folder);
    if (fileExists(folder + "init.lua")) {
        host.doFile(folder + "init.lua");
        host.rethrowEscaped();
        lua_settop(host.state(), 0);
    }
    std::string script(first);
    if (script != "-" && !fileExists(script) && !hasExtension(script)) script += ".lua";
    host.filename = script;
    int status = host.doFile(script, std::vector<std::string>(argv + std::min(argc, 2), argv + argc));
    host.rethrowEscaped();
    bool delivered = host.finishViewer();
    if (status == LUA_OK) return delivered ? 0 : 1;
    messageBox("Tarvik", host.topText());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const Exception& e) {
        printf("%s: %s\n", e.className(), e.what());
    } catch (const std::exception& e) {
        printf("Exception: %s\n", e.what());
    }
    return 1;
}
