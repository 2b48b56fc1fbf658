// The script host: the Lua state with the runner's script functions, the CSV
// readers, and the objects handed to the script as handles.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "uprogress.h"
#include <unordered_map>
#include <vector>

#include "VerySimpleLua.h"
#include "vucsv.h"

// A script used a function wrongly: becomes a Lua error naming the function.
class TScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Objects the script holds as light userdata. A handle is a number never given out
// twice, so a freed handle stays invalid and a handle of one kind is no other.
class TScriptHandles {
public:
    template <class T>
    void* add(std::unique_ptr<T> object) {
        auto held = std::make_unique<THeld<T>>();
        held->object = std::move(object);
        next += 16;
        live.emplace(next, std::move(held));
        return reinterpret_cast<void*>(next);
    }
    template <class T>
    T* find(const void* handle) const {
        auto it = live.find(reinterpret_cast<uintptr_t>(handle));
        if (it == live.end()) return nullptr;
        auto* held = dynamic_cast<THeld<T>*>(it->second.get());
        return held ? held->object.get() : nullptr;
    }
    template <class T>
    bool release(const void* handle) {
        if (!find<T>(handle)) return false;
        live.erase(reinterpret_cast<uintptr_t>(handle));
        return true;
    }

private:
    struct TObject {
        virtual ~TObject() = default;
    };
    template <class T>
    struct THeld : TObject {
        std::unique_ptr<T> object;
    };
    std::unordered_map<uintptr_t, std::unique_ptr<TObject>> live;
    uintptr_t next = 0;
};

class tufill;
struct TMemoryStream;
class TfillType;
class Tmmio;
class TPipeClient;

// Names compared without regard to ASCII case.
struct TNoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// A template file parsed and indexed once, valid while the file keeps its time and size.
struct TCachedTemplate {
    int64_t mtimeNs = 0;
    int64_t size = 0;
    std::unique_ptr<TfillType> fill;
};

// The CSV record a script took last, named when the script fails.
struct TRecordPlace {
    std::string file;
    long number = 0, line = 0;
    // "" when there is none.
    std::string text() const;
};

// The message of every script function that misses a file.
std::string missingFileText(const std::string& name);

class TQWLua : public TVerySimpleLua {
public:
    std::vector<std::unique_ptr<TCSV>> csvs;
    std::string filename;
    uint32_t ID = 0;
    int32_t sendcount = 0;
    TScriptHandles handles;
    std::map<std::string, std::unique_ptr<Tmmio>, TNoCaseLess> memorymappedfiles;
    // By file name as given: Linux file names differ by case.
    std::map<std::string, TCachedTemplate> xmls;
    bool cacheTemplates = true;  // off only to measure what the cache saves
    std::string fpipeName;       // of the viewer started last; its readiness is probed there
    bool joinedViewer = false;   // that pipe was served by another job's viewer with our options
    bool viewerStays = false;    // our viewer keeps a window open after the run
    bool exitAnswered = false;   // our viewer answered the script's "EXIT": it is ending
    bool leftViewer = false;     // the shared viewer said it is through with this job
    bool viewerReadsJobRing = true;  // the viewer of the pipe reads the job's own ring
    // What went wrong between the job and its viewer (a document lost or not
    // written, a viewer ended); the run then ends with exit code 1.
    std::string viewerTrouble;
    TProgress progress{"tarvik", "documents sent"};
    TShard shard;                // this run's part of every CSV file
    TRecordPlace lastRecord;
    uint32_t documentsSent = 0;  // documents merged for the viewer, numbered in a shard's record marks

    TQWLua();
    ~TQWLua() override;
    // An exception that left a script function ends the script; the program body
    // reports it once the run is over.
    void rethrowEscaped();
    // At the end of the run: the last documents are made readable; false when the
    // job's viewer lost documents or ended in failure (the reason is then shown).
    bool finishViewer(bool scriptFailed);

    // Says on standard error how many records of each reader had fewer fields than its header.
    void reportShortRecords();
    int csvopen(lua_State* L);
    int csvrecord(lua_State* L);
    int QWshard(lua_State* L);
    // `name` with this run's shard, so that the shards of one job keep apart.
    std::string shardName(const std::string& name) const;
    int currency(lua_State* L);
    int QWHTML(lua_State* L);
    int QWfindAttribute(lua_State* L);
    int QWgetTAG(lua_State* L);
    int QWgetAttribute(lua_State* L);
    int QWreplaceElement(lua_State* L);
    int QWsetTitle(lua_State* L);
    int QWsetPageSize(lua_State* L);
    int QWsavePrologue(lua_State* L);
    int QWsaveBody(lua_State* L);
    int QWsaveEpilogue(lua_State* L);
    int QWReset(lua_State* L);
    int QWmemoryStream(lua_State* L);
    int QWmemoryStreamFree(lua_State* L);
    int QWsaveString(lua_State* L);
    int QWsaveToStream(lua_State* L);
    int pause(lua_State* L);
    int popup(lua_State* L);
    int Wait(lua_State* L);
    int html(lua_State* L);
    int QWPipe(lua_State* L);
    int QWsend(lua_State* L);
    int QWwait(lua_State* L);
    int command(lua_State* L);
    int QWbarCode(lua_State* L);
    int QWbcEncode(lua_State* L);
    int QWescape(lua_State* L);
    int QWmarkup(lua_State* L);

    // The Lua C function of script function M.
    template <int (TQWLua::*M)(lua_State*)>
    static int call(lua_State* L);

protected:
    std::vector<const luaL_Reg*> libraries() const override;

private:
    void escape(std::exception_ptr e);
    static void reraise(lua_State* L, lua_Debug*);
    void reportShortRecords(TCSV& csv);
    tufill& fillArg(lua_State* L, int index);
    TMemoryStream& streamArg(lua_State* L, int index);
    TMemoryStream* streamInTable(lua_State* L, int index);
    int saveInto(lua_State* L, void (tufill::*save)(TMemoryStream&) const);
    std::string caption() const { return "Tarvik - " + filename; }
    Tmmio& ringNamed(const std::string& given);
    std::string ringOfJob(const std::string& name) const;
    bool sendDocument(const std::string& ringName, uint8_t kind, const std::string& merged);
    std::string viewerEnded(const std::string& ringName) const;
    bool flushRings();
    std::string exitReply(std::string reply);
    std::string leaveSharedViewer();
    std::string awaitOwnDocuments(TPipeClient& pipe);
    struct TOwnViewer {
        pid_t pid;
        std::string pipe;
        bool stays, exitAnswered;
    };
    std::vector<TOwnViewer> earlierViewers;  // started by this run on other pipes before
    void endOwnViewer(bool failed);
    void endViewer(const TOwnViewer& v, bool failed);
    std::string askViewer(const std::string& request);
    bool mergeTemplate(const std::string& text, const std::vector<std::string>& dictionary, std::string& merged);
    const TfillType* templateFor(const std::string& text, std::unique_ptr<TfillType>& owned);
    bool prepared(TfillType& t, const std::string& file);
    void startViewer(const std::string& pipe);
    TPipeClient& pipeArg(lua_State* L, int index);
    std::exception_ptr escaped;
};

// Lua errors unwind with longjmp: every C++ object of the script function is gone
// before lua_error runs.
template <int (TQWLua::*M)(lua_State*)>
int TQWLua::call(lua_State* L) {
    auto* host = static_cast<TQWLua*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!host->escaped) {
        try {
            return (host->*M)(L);
        } catch (const TScriptError& e) {
            luaL_where(L, 1);
            lua_pushstring(L, host->nameOf(call<M>));
            lua_pushstring(L, ": ");
            lua_pushstring(L, e.what());
            lua_concat(L, 4);
        } catch (...) {
            host->escape(std::current_exception());
        }
    }
    if (host->escaped) lua_pushstring(L, "script ended by an exception");
    return lua_error(L);
}

// The script functions of each file.
extern const luaL_Reg fillFunctions[];
extern const luaL_Reg dataFunctions[];
extern const luaL_Reg viewerFunctions[];
extern const luaL_Reg barcodeFunctions[];

// Arguments as the script functions read them.
std::string argText(lua_State* L, int index);
lua_Integer argInteger(lua_State* L, int index);
// The text of a value made by QWmarkup; none for any other value.
std::optional<std::string> markupArg(lua_State* L, int index);
// The string value of `key` in the table at `index`, or none.
bool tableText(lua_State* L, int index, const char* key, std::string& out);
