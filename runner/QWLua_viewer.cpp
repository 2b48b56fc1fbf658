// Script functions that reach the viewer: html (documents into the ring), command,
// and the pipe functions QWPipe, QWsend, QWwait.
#include <sys/stat.h>
#include <unistd.h>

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
#include "uipcnames.h"
#include "uprocess.h"
#include "ustr.h"

namespace {

constexpr const char* htmlUsage =
    "?HTML parameter error\n\nHTML( filename :string, fields :table [,stream :string=\"QUENWICK\"])";
constexpr int startIdleMs = 10000;
constexpr int sendIdleMs = 30000;
constexpr int waitTries = 1001;
constexpr auto retryPause = std::chrono::milliseconds(10);
// A request whose reply was lost (the viewer did not answer in time) is sent again
// this many times before the script hears "?Pipe did not respond".
constexpr int lostReplyTries = 3;
// A viewer that finds its pipe served by another decides within this time.
constexpr int joinMs = 10000;
constexpr const char* noPipe = "?Pipe does not exist";
constexpr const char* noReply = "?Pipe did not respond";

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

// The title and the PDF's name are text even when given as markup.
bool isDocumentKey(const std::string& key) {
    const std::string k = lowerAscii(key);
    return k == "title__" || k == "pdf__";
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
        std::optional<std::string> markup = markupArg(L, -2);
        std::string value = markup ? *markup : argText(L, -2);
        if (isPageKey(key)) value = hexOf(value);
        else if (!markup || isDocumentKey(key)) value = escapedMarkup(value);
        lines.push_back(key + "=" + value);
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

bool isExit(const std::string& text) { return lowerAscii(text) == "exit"; }

// The viewer's options ("...; rings A B") name `ring`; a viewer that did not say reads it.
bool readsRing(const std::string& options, const std::string& ring) {
    const size_t at = options.rfind("; rings");
    if (at == std::string::npos) return true;
    std::istringstream names(options.substr(at + 7));
    for (std::string name; names >> name;)
        if (name == ring) return true;
    return false;
}

// One request; a lost reply is asked for again. Only a pipe that nobody serves is
// "?Pipe does not exist"; a viewer that stays silent is "?Pipe did not respond".
std::string sendOnce(TPipeClient& pipe, const std::string& text) {
    for (int i = 0; i < lostReplyTries; ++i) {
        try {
            return pipe.SendString(text);
        } catch (const Exception& e) {
            if (std::string_view(e.what()) == "PIPE does not exist.") return i == 0 ? noPipe : "";
        }
    }
    return noReply;
}

}  // namespace

bool TNoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return lowerAscii(a) < lowerAscii(b);
}

// "QUENWICK", the one ring of the original, is the job's own: named for its pipe.
std::string TQWLua::ringOfJob(const std::string& name) const {
    if (lowerAscii(name) != "quenwick") return name;
    // Without a viewer of its own a shard still keeps apart from the other shards.
    return fpipeName.empty() ? shardName("QUENWICK") : jobRingName(fpipeName);
}

Tmmio& TQWLua::ringNamed(const std::string& given) {
    std::string name = ringOfJob(given);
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
    std::string ringName = lua_gettop(L) == 3 ? argText(L, 3) : std::string("QUENWICK");
    TStringList dictionary = fieldDictionary(L, 2);
    lua_settop(L, 0);
    std::string merged;
    bool ok = mergeTemplate(text, dictionary, merged);
    if (ok) ok = sendDocument(ringName, noFields ? mk_lastDocument : mk_document, merged);
    lua_pushboolean(L, ok);
    return 1;
}

// A failure before this has reserved no buffer. False once the script was told why.
bool TQWLua::sendDocument(const std::string& ringName, uint8_t kind, const std::string& merged) {
    std::string why = viewerEnded(ringName);
    if (!why.empty()) {
        progress.finish();
        messageBox(caption(), why);
        viewerTrouble = why;
        return false;
    }
    Tmmio& ring = ringNamed(ringName);
    try {
        mmPutMessage(ring.mmWaitforWrite(), kind, merged);
        // The extra buffer would otherwise still hold what an earlier lap of the ring
        // left there, and the viewer would take that as a new message.
        if (kind == mk_lastDocument) ring.mmFlush();
    } catch (const EViewerGone& e) {
        progress.finish();
        messageBox(caption(), e.what());
        viewerTrouble = e.what();
        return false;
    }
    if (!mmIsEndMark(kind, merged)) progress.step();
    return true;
}

// Why documents for `ringName` cannot reach a viewer: the job's viewer has failed,
// or it does not read the job's ring (they would stay there unread).
std::string TQWLua::viewerEnded(const std::string& ringName) const {
    if (ID == 0 || ringOfJob(ringName) != jobRingName(fpipeName)) return "";
    if (!viewerReadsJobRing)
        return "?The viewer of pipe " + fpipeName + " does not read the job's ring " + jobRingName(fpipeName) +
               " (it was started with --no-default-ring); the document was not sent.";
    int code = childExitCode(pid_t(ID));
    if (code <= 0) return "";
    return "?The viewer of pipe " + fpipeName + " has ended with exit code " + std::to_string(code) +
           "; the document was not sent.";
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
    TMemoryStream out;
    t->mailmerge(dictionary, out);
    // The viewer files the document elsewhere: the template's pictures by their file URLs.
    merged = out.urls.empty() ? std::move(out.data) : rebasedBytes(out, "");
    applyDocumentFields(dictionary, merged);
    if (!shard.whole()) addRecordMark(merged, lastRecord.number, ++documentsSent, shard.index, shard.count);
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
    t.links.index(t, file);
    return true;
}

// Kind 9: one byte per character, the script's bytes as they are.
int TQWLua::command(lua_State* L) {
    std::string name = argText(L, 1);
    std::string text = argText(L, 2);
    lua_settop(L, 0);
    if (std::string why = viewerEnded(name); !why.empty()) {
        viewerTrouble = why;
        throw TScriptError(why.substr(1));
    }
    mmPutMessage(ringNamed(name).mmWaitforWrite(), mk_command, text);
    return 0;
}

// Everything written so far becomes readable: the last document of a series that
// was not closed with html("", nil) is delivered too. False when a viewer was gone.
bool TQWLua::flushRings() {
    bool ok = true;
    for (auto& [name, ring] : memorymappedfiles) {
        try {
            ring->mmFlush();
        } catch (const EViewerGone& e) {
            messageBox(caption(), e.what());
            viewerTrouble = e.what();
            ok = false;
        }
    }
    return ok;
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

// "lumetra /PIPE name", found in the runner's own folder first, then on PATH. The
// new viewer either serves the pipe or, finding it served, ends: with 0 when the
// one serving has the job's options (the job then shares it), otherwise with an
// error the script sees. A pipe served by another viewer is never taken for ours.
void TQWLua::startViewer(const std::string& pipe) {
    flushRings();  // documents sent so far belong to the viewer before
    // The job's own viewer of this pipe still serves it: a second QWPipe changes nothing.
    if (pipe == fpipeName && ID != 0 && !joinedViewer && !exitAnswered && childExitCode(pid_t(ID)) < 0) return;
    if (ID != 0 && !joinedViewer) earlierViewers.push_back({pid_t(ID), fpipeName, viewerStays, exitAnswered});
    fpipeName = pipe;
    ID = 0;
    joinedViewer = false;
    if (pipe.empty()) return;  // no viewer can serve an empty pipe name
    std::string program = findProgram("lumetra", ownProgramFolder());
    // The viewer ends with this run unless it has a window to keep open.
    setenv("QW_RUNNER", std::to_string(getpid()).c_str(), 1);
    pid_t pid = program.empty() ? 0 : startProcess(program, {"/PIPE", pipe});
    ID = static_cast<uint32_t>(pid);
    if (pid == 0) return;
    reapWhenEnded(pid);
    // Deciding to join takes the joiner one request to the viewer serving.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(startIdleMs + joinMs);
    while (childExitCode(pid) < 0 && pipeServerPid(pipe) != pid && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int code = childExitCode(pid);
    if (code > 0)
        throw TScriptError("the viewer for pipe " + pipe + " did not start (lumetra ended with exit code " +
                           std::to_string(code) + "; its message is above)");
    joinedViewer = code == 0;
    exitAnswered = leftViewer = false;
    if (joinedViewer) askViewer("LUMETRA JOIN " + std::to_string(getpid()));
    else viewerStays = askViewer("LUMETRA STAYS") == "yes";
    viewerReadsJobRing = readsRing(askViewer("LUMETRA OPTIONS"), jobRingName(pipe));
}

// One of the requests between tarvik and lumetra; "" when the viewer did not answer.
std::string TQWLua::askViewer(const std::string& request) {
    TPipeClient c;
    c.Create(".", fpipeName);
    const std::string reply = sendOnce(c, request);
    return reply == noPipe || reply == noReply ? "" : reply;
}

int TQWLua::QWsend(lua_State* L) {
    TPipeClient& pipe = pipeArg(L, 1);
    ++sendcount;
    std::string text = argText(L, 2);
    lua_settop(L, 0);
    if (isExit(text) && joinedViewer) {
        std::string reply = leaveSharedViewer();
        lua_pushlstring(L, reply.data(), reply.size());
        return 1;
    }
    // The viewer ends with "EXIT": whatever is still unreadable in the ring goes first.
    if (isExit(text)) flushRings();
    viewerInputIdle(pid_t(ID), fpipeName, sendIdleMs);
    std::string reply;
    for (;;) {
        reply = sendOnce(pipe, text);
        viewerInputIdle(pid_t(ID), fpipeName, sendIdleMs);
        if (!isBusy(reply)) break;
        std::this_thread::sleep_for(retryPause);
    }
    if (isExit(text)) exitAnswered = true;
    reply = isExit(text) ? exitReply(reply) : reply.empty() ? noPipe : reply;
    lua_pushlstring(L, reply.data(), reply.size());
    return 1;
}

// The answer to "EXIT" says whether the viewer filed and wrote everything. When its
// reply was lost and the pipe is gone, the viewer's exit code says it.
std::string TQWLua::exitReply(std::string reply) {
    int code = -1;
    for (int waited = 0; reply.empty() && (code = childExitCode(pid_t(ID))) < 0 && waited < joinMs; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (reply.empty())
        reply = code == 0 ? "OK" : code > 0 ? "?The viewer ended with exit code " + std::to_string(code) : noPipe;
    if (!reply.empty() && reply[0] == '?' && reply != noPipe) viewerTrouble = reply;
    return reply;
}

// EXIT from a job that shares another job's viewer would end that job's viewer:
// instead the job's mark follows its last document through its ring, and the job
// waits until the viewer has filed and written everything up to the mark.
std::string TQWLua::leaveSharedViewer() {
    leftViewer = true;
    if (!flushRings()) return viewerTrouble;
    try {
        Tmmio& ring = ringNamed("QUENWICK");
        mmPutMessage(ring.mmWaitforWrite(), mk_mark, std::to_string(getpid()));
        ring.mmFlush();
    } catch (const EViewerGone& e) {
        return viewerTrouble = e.what();
    }
    TPipeClient pipe;
    pipe.Create(".", fpipeName);
    std::string reply = awaitOwnDocuments(pipe);
    if (reply[0] == '?') viewerTrouble = reply;
    return reply;
}

// Asks until the viewer is through with this job's documents; a viewer that goes, or
// gets no further for a while, leaves them undone.
std::string TQWLua::awaitOwnDocuments(TPipeClient& pipe) {
    const std::string request = "LUMETRA DONE " + std::to_string(getpid());
    std::string reply, progressSeen;
    auto stalledSince = std::chrono::steady_clock::now();
    for (;;) {
        reply = sendOnce(pipe, request);
        if (!startsWith(reply, "WAIT ")) break;
        if (reply != progressSeen) {
            progressSeen = reply;
            stalledSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stalledSince > std::chrono::milliseconds(sendIdleMs)) {
            break;
        }
        std::this_thread::sleep_for(retryPause);
    }
    const bool answered = reply == "OK" || (startsWith(reply, "?") && reply != noPipe && reply != noReply);
    return answered ? reply : "?The viewer of pipe " + fpipeName + " did not file and write all documents of this job.";
}

// A viewer with no window to keep open ends with the run, after filing and writing
// what it received, whatever way the script ended: the one started last and those a
// script started before it on other pipes.
void TQWLua::endOwnViewer(bool failed) {
    if (ID != 0 && !joinedViewer) earlierViewers.push_back({pid_t(ID), fpipeName, viewerStays, exitAnswered});
    for (const TOwnViewer& v : earlierViewers) endViewer(v, failed);
    earlierViewers.clear();
}

void TQWLua::endViewer(const TOwnViewer& v, bool failed) {
    const pid_t pid = v.pid;
    if (v.stays || childExitCode(pid) >= 0) return;
    if (!v.exitAnswered) {
        TPipeClient pipe;
        pipe.Create(".", v.pipe);
        std::string reply;
        // A failed run's PDFs are leftovers that a rerun into the folder sets aside.
        const char* request = failed || !viewerTrouble.empty() ? "LUMETRA EXIT FAILED" : "LUMETRA EXIT";
        while (isBusy(reply = sendOnce(pipe, request)) && childExitCode(pid) < 0)
            std::this_thread::sleep_for(retryPause);
        exitReply(reply);
    }
    for (int waited = 0; childExitCode(pid) < 0 && waited < joinMs; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int TQWLua::QWwait(lua_State* L) {
    TPipeClient& pipe = pipeArg(L, 1);
    lua_settop(L, 0);
    std::string reply;
    for (int i = 0; i < waitTries; ++i) {
        reply = sendOnce(pipe, "TIPS 3");
        if (reply.empty()) reply = noPipe;
        if (!isBusy(reply)) break;
        std::this_thread::sleep_for(retryPause);
        std::printf("waiting\n");
    }
    std::fflush(stdout);
    lua_pushlstring(L, reply.data(), reply.size());
    return 1;
}

bool TQWLua::finishViewer(bool scriptFailed) {
    flushRings();
    progress.finish();
    if (joinedViewer && !leftViewer) leaveSharedViewer();
    endOwnViewer(scriptFailed);
    int code = childExitCode(pid_t(ID));
    if (viewerTrouble.empty() && code > 0)
        viewerTrouble = "?The viewer of pipe " + fpipeName + " ended with exit code " + std::to_string(code) + ".";
    if (viewerTrouble.empty()) return true;
    messageBox(caption(), "The job's documents did not all reach their place: " + viewerTrouble);
    return false;
}

const luaL_Reg viewerFunctions[] = {
    {"html", TQWLua::call<&TQWLua::html>},
    {"QWPipe", TQWLua::call<&TQWLua::QWPipe>},
    {"QWsend", TQWLua::call<&TQWLua::QWsend>},
    {"QWwait", TQWLua::call<&TQWLua::QWwait>},
    {"command", TQWLua::call<&TQWLua::command>},
    {nullptr, nullptr},
};
