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
    int doFile(const std::string& filename);
    // The value on top of the stack as text ("" when it is none).
    std::string topText();
    lua_State* state() { return L; }
    // The wrapper that owns a state.
    static TVerySimpleLua* of(lua_State* L);

protected:
    struct TFunction {
        const char* name;
        lua_CFunction fn;
    };
    // The host's script functions; each gets the host and its own name as upvalues.
    virtual std::vector<TFunction> functions() = 0;
    void open();

private:
    static int print(lua_State* L);
    static int messageHandler(lua_State* L);
    lua_State* L = nullptr;
};
