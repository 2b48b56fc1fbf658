// Lua wrapper.
#include "VerySimpleLua.h"

#include <cstdio>

#include "qwerror.h"

TVerySimpleLua::~TVerySimpleLua() {
    // The state exists only once open() has run, so a wrapper that was never opened closes
    // nothing.
    if (L) lua_close(L);
}

void TVerySimpleLua::open() {
    // Repeated calls do nothing. The state's extra space holds this object so that of() can find
    // it again. Every library goes into the global table with this object as its single upvalue,
    // and the global table is popped afterwards.
    if (L) return;
    L = luaL_newstate();
    if (!L) throw Exception("Cannot create a Lua state");
    luaL_openlibs(L);
    lua_pushcfunction(L, print);
    lua_setglobal(L, "print");
    *static_cast<TVerySimpleLua**>(lua_getextraspace(L)) = this;
    lua_pushglobaltable(L);
    for (const luaL_Reg* library : libraries()) {
        lua_pushlightuserdata(L, this);
        luaL_setfuncs(L, library, 1);
    }
    lua_pop(L, 1);
}

const char* TVerySimpleLua::nameOf(lua_CFunction fn) const {
    for (const luaL_Reg* library : libraries())
        for (const luaL_Reg* r = library; r->name; ++r)
            if (r->func == fn) return r->name;
    // The lookup is a linear search over all libraries; a function not registered in any of them
    // gives "?".
    return "?";
}

int TVerySimpleLua::doString(const std::string& chunk) {
    open();
    // Mode "t" refuses precompiled chunks, and "=cmd" makes errors name the chunk "cmd". Without a
    // message handler an error has no traceback, and the error object stays on top for topText.
    int status = luaL_loadbufferx(L, chunk.data(), chunk.size(), "=cmd", "t");
    if (status == LUA_OK) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    return status;
}

int TVerySimpleLua::doFile(const std::string& filename, const std::vector<std::string>& args) {
    open();
    // A null name makes luaL_loadfilex read standard input.
    int status = luaL_loadfilex(L, filename == "-" ? nullptr : filename.c_str(), nullptr);
    if (status != LUA_OK) return status;
    int base = lua_gettop(L);
    // The handler is slipped beneath the loaded function, so pcall's error-function index base
    // points at it. It is removed afterwards, leaving only the results or the error message.
    lua_pushcfunction(L, messageHandler);
    lua_insert(L, base);
    luaL_checkstack(L, int(args.size()) + 1, "too many arguments");
    for (const std::string& a : args) lua_pushlstring(L, a.data(), a.size());
    status = lua_pcall(L, int(args.size()), LUA_MULTRET, base);
    lua_remove(L, base);
    return status;
}

TVerySimpleLua* TVerySimpleLua::of(lua_State* L) { return *static_cast<TVerySimpleLua**>(lua_getextraspace(L)); }

std::string TVerySimpleLua::topText() {
    if (!L || lua_gettop(L) == 0) return {};
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    return s ? std::string(s, n) : std::string();
}

// The error object as text with a traceback, as the stand-alone interpreter shows it.
int TVerySimpleLua::messageHandler(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (!msg) {
        // A non-string error whose __tostring returns a string is passed on as it is, with no
        // traceback.
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
        msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, msg, 1);
    return 1;
}

// Only Lua values live here: an error raised by tostring unwinds nothing of C++.
int TVerySimpleLua::print(lua_State* L) {
    int n = lua_gettop(L);
    luaL_Buffer b;
    // tostring is fetched before luaL_buffinit, so it sits in the fixed slot n+1, below anything
    // the buffer pushes. Each converted value is taken from the top by luaL_addvalue. The whole
    // line is written with one fwrite and then flushed.
    lua_getglobal(L, "tostring");
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, n + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (lua_type(L, -1) != LUA_TSTRING) return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1) luaL_addchar(&b, '\t');
        luaL_addvalue(&b);
    }
    luaL_addchar(&b, '\n');
    luaL_pushresult(&b);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    fwrite(s, 1, len, stdout);
    fflush(stdout);
    return 0;
}
