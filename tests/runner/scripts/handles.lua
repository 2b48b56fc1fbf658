-- Every misuse of a handle is a Lua error naming the function.
local fill = QWHTML{filename = cmd.str2}
local s = QWmemoryStream{}
local freed = QWmemoryStream{}
QWmemoryStreamFree(freed)
local cases = {
  function() QWsaveBody(s, {s}) end,
  function() QWfindAttribute(s, "class", "PAGE") end,
  function() QWReset(0) end,
  function() QWsaveString(fill, "x") end,
  function() QWsaveString(freed, "x") end,
  function() QWmemoryStreamFree(freed) end,
  function() QWsaveToStream(nil, "x") end,
  function() QWsavePrologue(fill, s) end,
  function() QWsaveBody(fill, {fill}) end,
  function() QWsaveEpilogue(fill, {freed}) end,
  function() csvrecord(1) end,
  function() csvrecord("x") end,
}
for _, f in ipairs(cases) do
  local ok, msg = pcall(f)
  print(ok, (msg:gsub("^.-:%d+: ", "")))
end
QWsaveEpilogue(fill, {"not a handle", 5})
print("saved nothing")
