-- tarvik barcode.lua OUT [NAME [TEXT [OPTION ...]]]: writes the image element of TEXT to OUT
-- and prints its width; without NAME the maker takes every default.
local out, name, text = cmd.str2, cmd.str3, cmd.str4 or "Hello"
local options, i = {}, 5
while cmd["str" .. i] do
  options[#options + 1] = tonumber(cmd["str" .. i])
  i = i + 1
end
local maker = name and QWbarCode{barCode = name} or QWbarCode{}
local img, width = QWbcEncode(maker, text, options)
local f = assert(io.open(out, "wb"))
f:write(img)
f:close()
print(width)
