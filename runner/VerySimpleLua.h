// A thin Lua 5.3 wrapper: opens a state lazily, registers the host's functions as
// globals, runs strings and files, and prints to standard output.
#pragma once

#include <string>
#include <vector>

#include <lua.hpp>

class TVerySimpleLua {
public:
    TVerySimpleLua() = default;
    virtual ~TVerySimpleLua();
    TVerySimpleLua(const TVerySimpleLua&) = delete;
    TVerySimpleLua& operator=(const TVerySimpleLua&) = delete;

    // Status 0 on success; on failure the error text is on top of the stack.
    int doString(const std::string& chunk);
    // "-" reads standard input; `args` reach the chunk as its `...`.
    int doFile(const std::string& filename, const std::vector<std::string>& args = {});
    // The value on top of the stack as text ("" when it is none).
    std::string topText();
    // Opens the state on first use.
    lua_State* state() {
        open();
        return L;
    }
    // The wrapper that owns a state.
    static TVerySimpleLua* of(lua_State* L);
    // The global name under which `fn` was registered; "?" when it was not.
    const char* nameOf(lua_CFunction fn) const;

protected:
    // The host's script functions, one table per file as Lua's own libraries are;
    // each function gets the host as its upvalue.
    virtual std::vector<const luaL_Reg*> libraries() const = 0;
    void open();

private:
    static int print(lua_State* L);
    static int messageHandler(lua_State* L);
    lua_State* L = nullptr;
};
