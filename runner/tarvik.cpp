// tarvik: runs one Lua script in the script host.
#include <climits>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "QWLua.h"
#include "uconsole.h"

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

// Quotes, apostrophes and backslashes get a backslash; control characters become
// decimal escapes so that a line break in an argument cannot break the table.
std::string escaped(const std::string& arg) {
    std::string r;
    for (unsigned char c : arg) {
        if (c == '"' || c == '\'' || c == '\\') r.push_back('\\');
        if (c < 0x20) {
            char esc[5];
            snprintf(esc, sizeof esc, "\\%03u", unsigned(c));
            r += esc;
        } else {
            r.push_back(char(c));
        }
    }
    return r;
}

std::string commandTable(int argc, char** argv, const std::string& folder) {
    std::string text;
    for (int i = 0; i < argc; ++i) {
        if (!text.empty()) text += ",";
        text += "str" + std::to_string(i) + "=\"" + escaped(i == 0 ? folder : argv[i]) + "\"";
    }
    return "cmd={" + text + "}";
}

int run(int argc, char** argv) {
    std::string folder = programFolder(argc > 0 ? argv[0] : nullptr);
    TQWLua host;
    std::string cmd = commandTable(argc, argv, folder);
    if (cmd.find("\"/silent\"") != std::string::npos) detachConsole();
    host.doString(cmd);
    lua_settop(host.state(), 0);
    if (fileExists(folder + "init.lua")) {
        host.doFile(folder + "init.lua");
        host.rethrowEscaped();
        lua_settop(host.state(), 0);
    }
    std::string script = argc > 1 ? argv[1] : "";
    if (!fileExists(script) && !hasExtension(script)) script += ".lua";
    host.filename = script;
    int status = host.doFile(script);
    host.rethrowEscaped();
    if (status == LUA_OK) return 0;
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
