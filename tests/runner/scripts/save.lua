-- save TEMPLATE OUT [LUA]: loads the template, runs the Lua text with `fill` set, then
-- writes prologue, body and epilogue to OUT.
fill = QWHTML{filename = cmd.str2}
if fill == 0 then print("not loaded") return end
if cmd.str4 then assert(load(cmd.str4))() end
local s = QWmemoryStream{}
QWsaveString(s, "dropped by QWsavePrologue")
QWsavePrologue(fill, {s})
QWsaveBody(fill, {"skipped", s})
QWsaveEpilogue(fill, {s})
QWsaveToStream(s, cmd.str3)
QWmemoryStreamFree(s)
