// Barcode script functions: QWbarCode makes a maker, QWbcEncode an image element.
#include "QWLua.h"
#include "qwerror.h"
#include "ubc.h"

int TQWLua::QWbarCode(lua_State* L) {
    std::string zip = "barcodes.zip", name = "QRCD";
    tableText(L, 1, "fontLibrary", zip);
    tableText(L, 1, "barCode", name);
    lua_settop(L, 0);
    auto maker = std::make_unique<TBarcode>(zip, name);
    if (!maker->error.empty()) throw Exception(maker->error);
    lua_pushlightuserdata(L, handles.add(std::move(maker)));
    return 1;
}

// A refused text leaves the previous image (empty and 0 for a new maker); the
// reason stays in the maker.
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
    maker->encode(text, options);
    lua_pushlstring(L, maker->mime.data(), maker->mime.size());
    lua_pushinteger(L, maker->width);
    return 2;
}
