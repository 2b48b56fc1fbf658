-- Prints every entry of cmd in order, one per line.
local i = 0
while cmd["str" .. i] ~= nil do
  print("str" .. i .. "=" .. cmd["str" .. i])
  i = i + 1
end
