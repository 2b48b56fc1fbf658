// The script host: registration, the call path of script functions, handles.
#include "QWLua.h"

#include "ufill.h"
#include "ummio.h"
#include "upipe.h"

TQWLua::TQWLua() = default;
TQWLua::~TQWLua() = default;

void TQWLua::escape(std::exception_ptr e) {
    // pcall must not swallow it: every further instruction raises again.
    escaped = e;
    // pcall must not swallow it: every further instruction raises again.
    lua_sethook(state(), reraise, LUA_MASKCOUNT, 1);
}

void TQWLua::reraise(lua_State* L, lua_Debug*) {
    lua_pushstring(L, "script ended by an exception");
    lua_error(L);
}

void TQWLua::rethrowEscaped() {
    if (!escaped) return;
    std::exception_ptr e = escaped;
    escaped = nullptr;
    // The hook and the stored exception are cleared before rethrowing, so the state can run again
    // and a second call does nothing.
    lua_sethook(state(), nullptr, 0, 0);
    std::rethrow_exception(e);
}

std::vector<const luaL_Reg*> TQWLua::libraries() const {
    return {fillFunctions, dataFunctions, viewerFunctions, barcodeFunctions};
}

std::string TRecordPlace::text() const {
    // An empty file means no record: csvrecord clears lastRecord before each read.
    if (file.empty()) return {};
    return "the last CSV record taken: record " + std::to_string(number) + " of " + file + ", line " +
           std::to_string(line);
}

std::string missingFileText(const std::string& name) { return "?File \"" + name + "\" does not exist"; }

std::string TQWLua::shardName(const std::string& name) const {
    if (shard.whole()) return name;
    // Example: index 2 of 4 turns "jobs" into "jobs-2of4".
    return name + "-" + std::to_string(shard.index) + "of" + std::to_string(shard.count);
}

// ---- arguments

std::string argText(lua_State* L, int index) {
    size_t n = 0;
    // A number is converted to a string on the stack as well; any other non-string gives "".
    const char* s = lua_tolstring(L, index, &n);
    return s ? std::string(s, n) : std::string();
}

lua_Integer argInteger(lua_State* L, int index) {
    int isnum = 0;
    // Values that are not integral, such as 2.5 or a table, give 0.
    lua_Integer v = lua_tointegerx(L, index, &isnum);
    return isnum ? v : 0;
}

// `index` must be a positive, absolute index, because the key is pushed before it is read. rawget
// ignores metatables. Any non-nil value counts as found. The stack is left as it was.
bool tableText(lua_State* L, int index, const char* key, std::string& out) {
    if (!lua_istable(L, index)) return false;
    lua_pushstring(L, key);
    lua_rawget(L, index);
    bool found = !lua_isnil(L, -1);
    if (found) out = argText(L, -1);
    lua_pop(L, 1);
    return found;
}

static std::string notA(int index, const char* kind) {
    return "argument " + std::to_string(index) + " is not a live " + kind + " handle";
}

tufill& TQWLua::fillArg(lua_State* L, int index) {
    // A released handle, or one held for another kind, finds nothing and throws.
    tufill* f = lua_islightuserdata(L, index) ? handles.find<tufill>(lua_touserdata(L, index)) : nullptr;
    if (!f) throw TScriptError(notA(index, "fill"));
    return *f;
}

TMemoryStream& TQWLua::streamArg(lua_State* L, int index) {
    TMemoryStream* s = lua_islightuserdata(L, index) ? handles.find<TMemoryStream>(lua_touserdata(L, index)) : nullptr;
    if (!s) throw TScriptError(notA(index, "stream"));
    return *s;
}

// The first light userdata among the table's values; nullptr when there is none.
TMemoryStream* TQWLua::streamInTable(lua_State* L, int index) {
    // `index` must be absolute, because lua_next pushes above it. Values that are not light
    // userdata are skipped. The first one met in lua_next order decides the result, and both key
    // and value are popped before returning.
    if (!lua_istable(L, index)) throw TScriptError("argument " + std::to_string(index) + " is not a table holding a stream handle");
    lua_pushnil(L);
    while (lua_next(L, index)) {
        if (lua_islightuserdata(L, -1)) {
            TMemoryStream* s = handles.find<TMemoryStream>(lua_touserdata(L, -1));
            if (!s) throw TScriptError("the table in argument " + std::to_string(index) + " holds no live stream handle");
            lua_pop(L, 2);
            return s;
        }
        lua_pop(L, 1);
    }
    return nullptr;
}
