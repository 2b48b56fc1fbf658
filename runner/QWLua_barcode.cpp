// Barcode script functions: QWbarCode makes a maker, QWbcEncode an image element.
#include <algorithm>

#include "QWLua.h"
#include "qwerror.h"
#include "ubc.h"

int TQWLua::QWbarCode(lua_State* L) {
    std::string zip = "barcodes.zip", name = "QRCD";
    tableText(L, 1, "fontLibrary", zip);
    tableText(L, 1, "barCode", name);
    lua_settop(L, 0);
    auto maker = std::make_unique<TBarcode>(zip, name);
    if (maker->error.empty()) {
        lua_pushlightuserdata(L, handles.add(std::move(maker)));
        return 1;
    }
    std::vector<std::string> known = barcodeNames(zip);
    if (known.empty() || std::find(known.begin(), known.end(), name) != known.end()) throw Exception(maker->error);
    std::string list;
    for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
    throw TScriptError("unknown barcode \"" + name + "\"; " + zip + " holds " + list);
}

// A refused text gives an empty text, 0 and the reason, never the image of an
// earlier text: that would put one record's code on the next record's page.
int TQWLua::QWbcEncode(lua_State* L) {
    TBarcode* maker = lua_islightuserdata(L, 1) ? handles.find<TBarcode>(lua_touserdata(L, 1)) : nullptr;
    std::string text = argText(L, 2);
    tbc_options options{};
    if (lua_istable(L, 3)) {
        lua_pushnil(L);
        while (lua_next(L, 3)) {
            tbc_add(options, unsigned(argInteger(L, -1) & 255));
            lua_pop(L, 1);
        }
    }
    lua_settop(L, 0);
    if (!maker) throw TScriptError("argument 1 is not a live barcode handle");
    maker->error.clear();
    if (!maker->encode(text, options)) {
        lua_pushliteral(L, "");
        lua_pushinteger(L, 0);
        std::string reason = maker->error.empty() ? "the barcode plug-in refused the text" : maker->error;
        lua_pushlstring(L, reason.data(), reason.size());
        return 3;
    }
    lua_pushlstring(L, maker->mime.data(), maker->mime.size());
    lua_pushinteger(L, maker->width);
    return 2;
}

const luaL_Reg barcodeFunctions[] = {
    {"QWbarCode", TQWLua::call<&TQWLua::QWbarCode>},
    {"QWbcEncode", TQWLua::call<&TQWLua::QWbcEncode>},
    {nullptr, nullptr},
};
