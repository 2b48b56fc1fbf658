-- csvdump FILE SEPARATOR CSV1: one line per record, fields sorted by name.
local function shown(v)
  if #v > 64 then return "#" .. #v end
  return (v:gsub("\r", "\\r"):gsub("\n", "\\n"):gsub("%z", "\\0"))
end
local h = csvopen(cmd.str2, cmd.str3, cmd.str4 ~= "false")
print("handle " .. h)
if h == -1 then return end
while true do
  local r = csvrecord(h)
  if not r then break end
  local keys = {}
  for k in pairs(r) do keys[#keys + 1] = k end
  table.sort(keys)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = shown(k) .. "=<" .. shown(r[k]) .. ">" end
  print(table.concat(parts, " "))
end
print("end", csvrecord(h))
