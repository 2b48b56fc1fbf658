print(1, "two", nil, true, 2.5)
print()
local t = setmetatable({}, {__tostring = function() return "shown" end})
print(t)
local original = tostring
tostring = function() return {} end
local ok, msg = pcall(print, 1)
tostring = original
print(ok, msg)
