// Script functions that reach the viewer: html (documents into the ring), command,
// and the pipe functions QWPipe, QWsend, QWwait.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "QWLua.h"
#include "uconsole.h"
#include "ufill.h"
#include "ummio.h"
#include "upipe.h"
#include "uprocess.h"

namespace {

constexpr const char* htmlUsage =
    "?HTML parameter error\n\nHTML( filename :string, fields :table [,stream :string=\"QUENWICK\"])";
constexpr int startIdleMs = 10000;
constexpr int sendIdleMs = 30000;
constexpr int waitTries = 1001;
constexpr auto retryPause = std::chrono::milliseconds(10);

bool htmlArgumentsFit(lua_State* L) {
    int n = lua_gettop(L);
    if (n != 2 && n != 3) return false;
    if (lua_type(L, 1) != LUA_TSTRING) return false;
    if (!lua_isnil(L, 2) && !lua_istable(L, 2)) return false;
    return n == 2 || lua_type(L, 3) == LUA_TSTRING;
}

bool isPageKey(std::string_view key) {
    return key.size() >= 6 && key.substr(0, 4) == "PAGE" && key.substr(key.size() - 2) == "__";
}

std::string hexOf(std::string_view value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 2);
    for (unsigned char c : value) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string escapedMarkup(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '\n': out += "<br/>"; break;
        case '\r': break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// key=value lines: page fields in hexadecimal, other values escaped. The key is
// read from a copy, since converting a number key in place would upset lua_next.
TStringList fieldDictionary(lua_State* L, int index) {
    TStringList lines;
    if (!lua_istable(L, index)) return lines;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        lua_pushvalue(L, -2);
        std::string key = argText(L, -1).substr(0, 255);
        std::string value = argText(L, -2);
        lines.push_back(key + "=" + (isPageKey(key) ? hexOf(value) : escapedMarkup(value)));
        lua_pop(L, 2);
    }
    return lines;
}

int64_t mtimeNs(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string fileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool isBusy(const std::string& reply) { return lowerAscii(reply) == "busy"; }

// Every failure of the pipe is the one reply the script sees.
std::string sendOnce(TPipeClient& pipe, const std::string& text) {
    try {
        return pipe.SendString(text);
    } catch (const Exception&) {
        return "?Pipe does not exist";
    }
}

}  // namespace

bool TNoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return lowerAscii(a) < lowerAscii(b);
}

Tmmio& TQWLua::ringNamed(const std::string& name) {
    auto it = memorymappedfiles.find(name);
    if (it == memorymappedfiles.end()) it = memorymappedfiles.emplace(name, std::make_unique<Tmmio>(name)).first;
    return *it->second;
}

int TQWLua::html(lua_State* L) {
    if (!htmlArgumentsFit(L)) {
        lua_settop(L, 0);
        messageBox(caption(), htmlUsage);
        lua_pushboolean(L, false);
        return 1;
    }
    bool noFields = lua_isnil(L, 2);
    std::string text = argText(L, 1);
    if (text.empty()) {
        text = "<";
        noFields = true;
    }
    std::string ringName = lua_gettop(L) == 3 ? argText(L, 3) : shardName("QUENWICK");
    TStringList dictionary = fieldDictionary(L, 2);
    lua_settop(L, 0);
    std::string merged;
    bool ok = mergeTemplate(text, dictionary, merged);
    if (ok) {
        // A failure above has reserved no buffer.
        Tmmio& ring = ringNamed(ringName);
        try {
            mmPutMessage(ring.mmWaitforWrite(), noFields ? mk_lastDocument : mk_document, merged);
            // The extra buffer would otherwise still hold what an earlier lap of the ring
            // left there, and the viewer would take that as a new message.
            if (noFields) {
                mmPutMessage(ring.mmWaitforWrite(), mk_none, {});
                ring.mmEndWriting();
            }
        } catch (const EViewerGone& e) {
            messageBox(caption(), e.what());
            ok = false;
        }
    }
    lua_pushboolean(L, ok);
    return 1;
}

// Loads, parses, indexes and merges; false once the failure has been shown.
bool TQWLua::mergeTemplate(const std::string& text, const TStringList& dictionary, std::string& merged) {
    struct stat st {};
    if (text[0] != '<' && (stat(text.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
        messageBox(caption(), missingFileText(text));
        return false;
    }
    std::unique_ptr<TfillType> owned;
    const TfillType* t = templateFor(text, owned);
    if (!t) return false;
    t->mailmerge(dictionary, merged);
    if (merged.size() <= static_cast<size_t>(mmMaxPayload)) return true;
    messageBox(caption(), "?The merged document has " + std::to_string(merged.size()) +
                              " bytes; a ring buffer holds at most " + std::to_string(mmMaxPayload) + " bytes.");
    return false;
}

// Markup given directly is parsed each time; a file comes from the cache while its
// modification time and size are unchanged.
const TfillType* TQWLua::templateFor(const std::string& text, std::unique_ptr<TfillType>& owned) {
    if (text[0] == '<') {
        owned = std::make_unique<TfillType>(text);
        return prepared(*owned, "") ? owned.get() : nullptr;
    }
    struct stat st {};
    stat(text.c_str(), &st);
    auto it = xmls.find(text);
    if (cacheTemplates && it != xmls.end() && it->second.mtimeNs == mtimeNs(st) && it->second.size == st.st_size)
        return it->second.fill.get();
    owned = std::make_unique<TfillType>(fileBytes(text));
    if (!prepared(*owned, text)) return nullptr;
    if (!cacheTemplates) return owned.get();
    TCachedTemplate& c = xmls[text];
    c.mtimeNs = mtimeNs(st);
    c.size = st.st_size;
    c.fill = std::move(owned);
    return c.fill.get();
}

// A markup error names the template file once, as QWHTML does.
bool TQWLua::prepared(TfillType& t, const std::string& file) {
    if (!t.parse()) {
        TStringList lines;
        t.error(lines);
        std::string report = file.empty() ? "" : "\"" + file + "\" ";
        for (size_t i = 0; i < lines.size(); ++i) report += (i ? "\n" : "") + lines[i];
        messageBox(caption(), report);
        return false;
    }
    t.fillIndex();
    return true;
}

// Kind 9: one byte per character, the script's bytes as they are.
int TQWLua::command(lua_State* L) {
    std::string name = argText(L, 1);
    std::string text = argText(L, 2);
    lua_settop(L, 0);
    mmPutMessage(ringNamed(name).mmWaitforWrite(), mk_command, text);
    return 0;
}

TPipeClient& TQWLua::pipeArg(lua_State* L, int index) {
    TPipeClient* p = lua_islightuserdata(L, index) ? handles.find<TPipeClient>(lua_touserdata(L, index)) : nullptr;
    if (!p) throw TScriptError("argument " + std::to_string(index) + " is not a live pipe handle");
    return *p;
}

int TQWLua::QWPipe(lua_State* L) {
    sendcount = 1;
    std::string name;
    if (tableText(L, 1, "Name", name) && name.empty()) name = "LUA";
    name = shardName(name);
    lua_settop(L, 0);
    auto client = std::make_unique<TPipeClient>();
    client->Create(".", name);
    startViewer(name);
    lua_pushlightuserdata(L, handles.add(std::move(client)));
    return 1;
}

// "lumetra /PIPE name", found in the runner's own folder first, then on PATH.
void TQWLua::startViewer(const std::string& pipe) {
    fpipeName = pipe;
    std::string program = findProgram("lumetra", ownProgramFolder());
    std::vector<std::string> args{"/PIPE", pipe};
    // A shard's viewer reads the shard's ring only (it files under a folder of its shard).
    if (!shard.whole()) args.insert(args.end(), {"--no-default-ring", "--ring", shardName("QUENWICK")});
    pid_t pid = program.empty() ? 0 : startProcess(program, args);
    ID = static_cast<uint32_t>(pid);
    if (pid == 0) return;
    reapWhenEnded(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    viewerInputIdle(pid, pipe, startIdleMs);
}

int TQWLua::QWsend(lua_State* L) {
    TPipeClient& pipe = pipeArg(L, 1);
    ++sendcount;
    std::string text = argText(L, 2);
    lua_settop(L, 0);
    viewerInputIdle(pid_t(ID), fpipeName, sendIdleMs);
    std::string reply;
    for (;;) {
        reply = sendOnce(pipe, text);
        viewerInputIdle(pid_t(ID), fpipeName, sendIdleMs);
        if (!isBusy(reply)) break;
        std::this_thread::sleep_for(retryPause);
    }
    lua_pushlstring(L, reply.data(), reply.size());
    return 1;
}

int TQWLua::QWwait(lua_State* L) {
    TPipeClient& pipe = pipeArg(L, 1);
    lua_settop(L, 0);
    std::string reply;
    for (int i = 0; i < waitTries; ++i) {
        reply = sendOnce(pipe, "TIPS 3");
        if (!isBusy(reply)) break;
        std::this_thread::sleep_for(retryPause);
        std::printf("waiting\n");
    }
    std::fflush(stdout);
    lua_pushlstring(L, reply.data(), reply.size());
    return 1;
}

const luaL_Reg viewerFunctions[] = {
    {"html", TQWLua::call<&TQWLua::html>},
    {"QWPipe", TQWLua::call<&TQWLua::QWPipe>},
    {"QWsend", TQWLua::call<&TQWLua::QWsend>},
    {"QWwait", TQWLua::call<&TQWLua::QWwait>},
    {"command", TQWLua::call<&TQWLua::command>},
    {nullptr, nullptr},
};
