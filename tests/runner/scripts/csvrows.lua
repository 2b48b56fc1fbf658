-- csvrows FILE...: per file "file NAME", then each record's fields in column order as
-- hexadecimal in brackets, one record a line; records without fields are left out; a
-- quote left open at the end is "open quote".
for _, name in ipairs(arg) do
  print("file " .. name)
  local h = csvopen(name, ",", false)
  while true do
    local ok, r = pcall(csvrecord, h)
    if not ok then
      print(r:find("not closed by the end of the file", 1, true) and "open quote" or r)
      break
    end
    if not r then break end
    local fields = {}
    for i = 1, 30 do
      local v = r["field" .. i]
      if v == nil then break end
      fields[i] = v:gsub(".", function(c) return string.format("%02x", c:byte()) end)
    end
    if #fields > 0 then print("[" .. table.concat(fields, " ") .. "]") end
  end
end
