// Template script functions: fills and memory streams.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "QWLua.h"
#include "uconsole.h"
#include "uescape.h"
#include "ufill.h"

// Argument 1 may be absent, nil or a table, and its "filename" field names the template. When the
// fill reports errorState 1 the script sees the missing-file text; any other nonzero state shows
// the quoted name followed by the fill's status. In both cases the script gets 0 instead of a
// handle. On success the handle registry takes ownership of the fill, and the script gets a light
// userdata pointer to it.
int TQWLua::QWHTML(lua_State* L) {
    std::string name;
    if (!lua_isnoneornil(L, 1) && !lua_istable(L, 1)) throw TScriptError("argument 1 is not a table");
    tableText(L, 1, "filename", name);
    lua_settop(L, 0);
    auto fill = tufill::create(name);
    if (fill->errorState != 0) {
        lua_pushinteger(L, 0);
        messageBox(caption(), fill->errorState == 1 ? missingFileText(name) : "\"" + name + "\" " + fill->status());
        return 1;
    }
    lua_pushlightuserdata(L, handles.add(std::move(fill)));
    return 1;
}

int TQWLua::QWfindAttribute(lua_State* L) {
    tufill& fill = fillArg(L, 1);
    int found = fill.findAttribute(argText(L, 2), argText(L, 3));
    lua_settop(L, 0);
    lua_pushinteger(L, found);
    return 1;
}

// A negative index gives the script an empty string rather than an error. An index at or past
// count() raises an error that names the last valid index: with 5 elements, index 7 reads "element
// 7 is past the last element, 4".
int TQWLua::QWgetTAG(lua_State* L) {
    tufill& fill = fillArg(L, 1);
    lua_Integer index = argInteger(L, 2);
    lua_settop(L, 0);
    if (index < 0) {
        lua_pushstring(L, "");
        return 1;
    }
    if (index >= fill.qwk->count())
        throw TScriptError("element " + std::to_string(index) + " is past the last element, " +
                           std::to_string(fill.qwk->count() - 1));
    // The int cast cannot wrap here, because index is already known to be below count(). The
    // content is pushed with its length, so any embedded zero bytes reach the script intact.
    std::string_view text = fill.qwk->element(int(index)).elementContent;
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int TQWLua::QWgetAttribute(lua_State* L) {
    tufill& fill = fillArg(L, 1);
    lua_Integer index = argInteger(L, 2);
    std::string name = argText(L, 3);
    lua_settop(L, 0);
    // The index is clamped to the range -1 to INT32_MAX before the int cast, so a huge Lua integer
    // such as 5000000000 becomes INT32_MAX instead of wrapping to some unrelated element.
    const TElement& e = fill.qwk->element(int(std::clamp<lua_Integer>(index, -1, INT32_MAX)));
    // The report goes to standard output: the index twice and the name, then the style lines
    // joined by commas, then how many style lines there were, then one attribute line per line.
    std::string out = std::to_string(index) + " " + std::to_string(index) + "  " + name + "\n";
    int styles = 0;
    if (e.elementStyle) {
        // The comma is written before every line except the first, so the lines "a" and "b" give
        // "a,b", and styles ends at 2.
        for (const std::string& line : e.elementStyle->styles.lines) out += (styles++ ? "," : "") + line;
    }
    out += "\n" + std::to_string(styles) + "\n";
    if (const auto list = fill.qwk->attributeList(e.id))
        for (const std::string& line : *list) out += line + "\n";
    fwrite(out.data(), 1, out.size(), stdout);
    lua_pushstring(L, "oinllllllll");
    return 1;
}

int TQWLua::QWreplaceElement(lua_State* L) {
    tufill& fill = fillArg(L, 1);
    lua_Integer index = argInteger(L, 2);
    // A markup object from QWmarkup supplies its stored text; otherwise argument 3 is taken as
    // text.
    std::string markup = markupArg(L, 3).value_or(argText(L, 3));
    lua_settop(L, 0);
    // An index below 0 or above INT32_MAX is ignored without an error.
    if (index >= 0 && index <= INT32_MAX) fill.replaceElement(int(index), std::move(markup));
    return 0;
}

int TQWLua::QWsetTitle(lua_State* L) {
    tufill& fill = fillArg(L, 1);
    fill.setTitle(argText(L, 2));
    lua_settop(L, 0);
    return 0;
}

namespace {

// A page length as the style text can hold it: a positive number and a CSS unit
// the reader reads. Anything else is the script's mistake, said aloud.
std::string pageLength(const std::string& text, const char* which) {
    // The leading run of digits and dots is the number, and everything after it must match a unit
    // exactly once lowercased. For example, "210MM" gives n=3, v=210 and unit "mm", so it is
    // accepted and returned unchanged as "210MM". "12 mm" fails because of the space, "0in" fails
    // the v>0 test, and "1.2.3in" fails because from_chars stops before n.
    std::string_view t = text;
    size_t n = 0;
    while (n < t.size() && (std::isdigit(static_cast<unsigned char>(t[n])) || t[n] == '.')) ++n;
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + n, v);
    std::string unit = lowerAscii(t.substr(n));
    static const char* const units[] = {"in", "inch", "cm", "mm", "q", "pt", "pc", "px"};
    bool known = std::find(std::begin(units), std::end(units), unit) != std::end(units);
    if (n == 0 || ec != std::errc() || end != t.data() + n || !(v > 0) || !known)
        throw TScriptError(std::string("cannot read the page ") + which + " \"" + text +
                           "\" (a number and one of the units in, cm, mm, q, pt, pc, px)");
    return text;
}

}  // namespace

int TQWLua::QWsetPageSize(lua_State* L) {
    tufill& fill = fillArg(L, 1);
    // Both lengths are checked before setPageSize runs, so a bad height leaves the page size as it
    // was.
    std::string w = pageLength(argText(L, 2), "width"), h = pageLength(argText(L, 3), "height");
    lua_settop(L, 0);
    fill.setPageSize(w, h);
    return 0;
}

// The three save functions: the stream is the first light userdata in the table.
int TQWLua::saveInto(lua_State* L, void (tufill::*save)(TMemoryStream&) const) {
    tufill& fill = fillArg(L, 1);
    if (TMemoryStream* s = streamInTable(L, 2)) (fill.*save)(*s);
    lua_settop(L, 0);
    return 0;
}

int TQWLua::QWsavePrologue(lua_State* L) { return saveInto(L, &tufill::savePrologue); }
int TQWLua::QWsaveBody(lua_State* L) { return saveInto(L, &tufill::saveBody); }
int TQWLua::QWsaveEpilogue(lua_State* L) { return saveInto(L, &tufill::saveEpilogue); }

int TQWLua::QWReset(lua_State* L) {
    fillArg(L, 1).Reset();
    lua_settop(L, 0);
    return 0;
}

int TQWLua::QWmemoryStream(lua_State* L) {
    if (!lua_isnoneornil(L, 1) && !lua_istable(L, 1)) throw TScriptError("argument 1 is not a table");
    // The optional "filename" field is stored in the member filename rather than in the stream;
    // the new stream starts empty.
    tableText(L, 1, "filename", filename);
    lua_settop(L, 0);
    lua_pushlightuserdata(L, handles.add(std::make_unique<TMemoryStream>()));
    return 1;
}

int TQWLua::QWmemoryStreamFree(lua_State* L) {
    // streamArg is called only to check argument 1 before the registry releases that pointer.
    streamArg(L, 1);
    handles.release<TMemoryStream>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    return 0;
}

int TQWLua::QWsaveString(lua_State* L) {
    TMemoryStream& s = streamArg(L, 1);
    size_t n = 0;
    // lua_tolstring also turns a number into text. Any other type gives null, and nothing is
    // appended.
    const char* text = lua_tolstring(L, 2, &n);
    if (text) s.data.append(text, n);
    lua_settop(L, 0);
    return 0;
}

int TQWLua::QWsaveToStream(lua_State* L) {
    TMemoryStream& s = streamArg(L, 1);
    std::string name = argText(L, 2);
    lua_settop(L, 0);
    writeStream(name, s);
    return 0;
}

namespace {

// This is the registry name of the metatable that marks a userdata as markup.
constexpr const char* markupType = "quenwick.markup";

}  // namespace

// A userdata of its own type: no text a CSV file or other data holds can pass for one.
int TQWLua::QWmarkup(lua_State* L) {
    // An existing markup object is returned as it is, with only it left on the stack.
    if (markupArg(L, 1)) {  // already markup
        lua_settop(L, 1);
        return 1;
    }
    if (lua_type(L, 1) != LUA_TSTRING) throw TScriptError("argument 1 is not a text");
    lua_settop(L, 1);
    // A zero-size userdata carries the text as its user value. luaL_newmetatable returns 0 once
    // the metatable exists, so the __tostring function that returns the text is installed only the
    // first time. The final lua_remove leaves the userdata alone on the stack.
    lua_newuserdata(L, 0);
    lua_pushvalue(L, 1);
    lua_setuservalue(L, -2);
    if (luaL_newmetatable(L, markupType)) {
        lua_pushcfunction(L, [](lua_State* S) {
            lua_getuservalue(S, 1);
            return 1;
        });
        lua_setfield(L, -2, "__tostring");
        lua_pushstring(L, "markup");
        lua_setfield(L, -2, "__name");
    }
    lua_setmetatable(L, -2);
    lua_remove(L, 1);
    return 1;
}

std::optional<std::string> markupArg(lua_State* L, int index) {
    // Anything that is not a userdata with this metatable gives nullopt. The user value is pushed,
    // read and popped, which leaves the stack as it was found.
    if (!luaL_testudata(L, index, markupType)) return std::nullopt;
    lua_getuservalue(L, index);
    std::string text = argText(L, -1);
    lua_pop(L, 1);
    return text;
}

int TQWLua::QWescape(lua_State* L) {
    size_t n = 0;
    // Numbers are accepted as text here; any other non-string type raises an error.
    const char* s = lua_tolstring(L, 1, &n);
    if (!s) throw TScriptError("argument 1 is not a text");
    std::string text = escapeMarkup(std::string_view(s, n));
    lua_settop(L, 0);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// luaL_setfuncs needs the null entry at the end to find where the table stops.
const luaL_Reg fillFunctions[] = {
    {"QWHTML", TQWLua::call<&TQWLua::QWHTML>},
    {"QWfindAttribute", TQWLua::call<&TQWLua::QWfindAttribute>},
    {"QWgetTAG", TQWLua::call<&TQWLua::QWgetTAG>},
    {"QWgetAttribute", TQWLua::call<&TQWLua::QWgetAttribute>},
    {"QWreplaceElement", TQWLua::call<&TQWLua::QWreplaceElement>},
    {"QWsetTitle", TQWLua::call<&TQWLua::QWsetTitle>},
    {"QWsetPageSize", TQWLua::call<&TQWLua::QWsetPageSize>},
    {"QWsavePrologue", TQWLua::call<&TQWLua::QWsavePrologue>},
    {"QWsaveBody", TQWLua::call<&TQWLua::QWsaveBody>},
    {"QWsaveEpilogue", TQWLua::call<&TQWLua::QWsaveEpilogue>},
    {"QWReset", TQWLua::call<&TQWLua::QWReset>},
    {"QWmemoryStream", TQWLua::call<&TQWLua::QWmemoryStream>},
    {"QWmemoryStreamFree", TQWLua::call<&TQWLua::QWmemoryStreamFree>},
    {"QWsaveString", TQWLua::call<&TQWLua::QWsaveString>},
    {"QWsaveToStream", TQWLua::call<&TQWLua::QWsaveToStream>},
    {"QWescape", TQWLua::call<&TQWLua::QWescape>},
    {"QWmarkup", TQWLua::call<&TQWLua::QWmarkup>},
    {nullptr, nullptr},
};
