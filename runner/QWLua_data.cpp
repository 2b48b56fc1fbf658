// CSV data, currency and console interaction script functions.
#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <thread>

#include "QWLua.h"
#include "uconsole.h"
#include "uprocess.h"

namespace {

bool fileExists(const std::string& name) {
    struct stat st;
    // Any path stat can read counts, a directory too.
    return stat(name.c_str(), &st) == 0;
}

bool blankText(lua_State* L, int index) {
    size_t n = 0;
    const char* s = lua_tolstring(L, index, &n);
    if (!s) return false;
    // Only spaces count as blank, so a zero-length text is blank too; a number is converted and is
    // never blank.
    for (size_t i = 0; i < n; ++i)
        if (s[i] != ' ') return false;
    return true;
}

// One string, or a second argument that is a number; its value rounded, halves to even.
bool textAndNumber(lua_State* L, lua_Number& number) {
    // Rounding uses the current mode, to even by default: ("hi", 2.5) gives 2 and ("hi", 3.5)
    // gives 4. The type of the first of two arguments is not checked. A number given as the text
    // "5" is refused. Infinity or NaN become 0, and 1e12 clamps to 2147483647.
    int n = lua_gettop(L);
    if (n == 1 && lua_type(L, 1) == LUA_TSTRING) return true;
    if (n != 2 || lua_type(L, 2) != LUA_TNUMBER) return false;
    lua_Number v = std::nearbyint(lua_tonumber(L, 2));
    number = std::isfinite(v) ? std::clamp<lua_Number>(v, -2147483648.0, 2147483647.0) : 0;
    return true;
}

int parameterError(lua_State* L, const std::string& text) {
    // A wrong call is shown to the user and returns false to the script instead of raising a Lua
    // error.
    messageBox("Tarvik", text);
    lua_settop(L, 0);
    lua_pushboolean(L, 0);
    return 1;
}

}  // namespace

int TQWLua::csvopen(lua_State* L) {
    int n = lua_gettop(L);
    std::string name = argText(L, 1);
    std::string separator = n >= 2 ? argText(L, 2) : std::string();
    bool csv1 = n >= 3 ? lua_toboolean(L, 3) : true;
    lua_settop(L, 0);
    // A missing file is shown in a box and on standard output, and the script gets -1 rather than
    // an error.
    if (!fileExists(name)) {
        std::string text = missingFileText(name);
        messageBox(caption(), text);
        printf("%s\n", text.c_str());
        fflush(stdout);
        lua_pushinteger(L, -1);
        return 1;
    }
    // The separator is the first character of argument 2, or ',' when it is absent or empty. The
    // handle is the 1-based position in csvs; readers are never removed, so a handle stays valid
    // for the run.
    csvs.push_back(TCSV::create1(name, separator.empty() ? ',' : separator[0], csv1));
    csvs.back()->shard = shard;
    lua_pushinteger(L, lua_Integer(csvs.size()));
    return 1;
}

int TQWLua::csvrecord(lua_State* L) {
    int isnum = 0;
    lua_Integer handle = lua_tointegerx(L, 1, &isnum);
    lua_settop(L, 0);
    if (!isnum || handle < 1 || size_t(handle) > csvs.size())
        throw TScriptError("argument 1 is not a CSV handle returned by csvopen");
    TCSV& csv = *csvs[size_t(handle - 1)];
    // Cleared first, so a read that fails or reaches the end names no earlier record.
    lastRecord = {};
    try {
        if (!csv.nextRecord()) {
            reportShortRecords(csv);
            // At the end the script gets no values, and the reader's short records are reported.
            return 0;
        }
    } catch (const ECSVError& e) {
        // Converted so that the Lua error names csvrecord and the reader's reason.
        throw TScriptError(e.what());
    }
    lastRecord = {csv.filename, csv.recordNumber, csv.recordLine};
    // Fields past the header, and header names past the fields, are left out: the table holds only
    // the smaller count.
    size_t count = std::min(csv.fields.size(), csv.fieldnames.size());
    lua_createtable(L, 0, int(csv.fieldnames.size()));
    for (size_t k = 0; k < count; ++k) {
        lua_pushlstring(L, csv.fieldnames[k].data(), csv.fieldnames[k].size());
        lua_pushlstring(L, csv.fields[k].data(), csv.fields[k].size());
        lua_rawset(L, -3);
    }
    lua_pushinteger(L, csv.recordNumber);
    return 2;
}

// Once per reader: at its end, or at the end of the run for a reader not read to the end.
void TQWLua::reportShortRecords(TCSV& csv) {
    std::string text = csv.shortRecordsText();
    // shortReported keeps a reader from being reported both at its end and at the end of the run.
    if (text.empty() || csv.shortReported) return;
    csv.shortReported = true;
    fprintf(stderr, "tarvik: %s\n", text.c_str());
    fflush(stderr);
}

void TQWLua::reportShortRecords() {
    for (auto& csv : csvs) reportShortRecords(*csv);
}

int TQWLua::QWshard(lua_State* L) {
    lua_settop(L, 0);
    lua_pushinteger(L, shard.index);
    lua_pushinteger(L, shard.count);
    return 2;
}

int TQWLua::currency(lua_State* L) {
    // Nil, a missing argument or an all-space text gives " "; other text that is not a number
    // gives the text of 0.
    bool blank = lua_isnoneornil(L, 1) || blankText(L, 1);
    lua_Number v = blank ? 0 : lua_tonumberx(L, 1, nullptr);
    lua_settop(L, 0);
    std::string text = blank ? " " : currencyText(v);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int TQWLua::pause(lua_State* L) {
    lua_Number timeout = 0;
    if (!textAndNumber(L, timeout))
        return parameterError(L, "?Function \"pause\" parameter error\n\npause(\"string to display\"[,secondstowait])");
    std::string text = argText(L, 1);
    lua_settop(L, 0);
    // A negative wait becomes 0.
    messageBox(caption(), text, int64_t(std::max<lua_Number>(timeout, 0)));
    return 0;
}

int TQWLua::popup(lua_State* L) {
    // Without a second argument the balloon gets icon 1.
    lua_Number icon = 1;
    if (!textAndNumber(L, icon))
        return parameterError(L, "?Function \"popop\" parameter error\n\npopup(\"string to display\")");
    std::string text = argText(L, 1);
    lua_settop(L, 0);
    balloon(caption(), text, int(icon));
    return 0;
}

int TQWLua::Wait(lua_State* L) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    printf("waiting ... %u", unsigned(ID));
    fflush(stdout);
    // Prints the run's ID and the result of viewerInputIdle for the viewer on fpipeName, after a
    // 10 ms pause.
    printf("%u\n", unsigned(viewerInputIdle(pid_t(ID), fpipeName, 10000)));
    lua_settop(L, 0);
    printf("...exiting\n");
    fflush(stdout);
    return 0;
}

// The closing pair of nulls ends the list, as every luaL_Reg array must.
const luaL_Reg dataFunctions[] = {
    {"csvopen", TQWLua::call<&TQWLua::csvopen>},
    {"csvrecord", TQWLua::call<&TQWLua::csvrecord>},
    {"QWshard", TQWLua::call<&TQWLua::QWshard>},
    {"currency", TQWLua::call<&TQWLua::currency>},
    {"pause", TQWLua::call<&TQWLua::pause>},
    {"popup", TQWLua::call<&TQWLua::popup>},
    {"Wait", TQWLua::call<&TQWLua::Wait>},
    {nullptr, nullptr},
};
