-- A parcel label job: SHEETS A4 sheets of twelve labels, each with a tracking number
-- of long digit strings, a price and a Code 128 barcode of the number.
-- Usage: tarvik labels.lua OUT.html SHEETS
local out, sheets = arg[1], tonumber(arg[2]) or 1
local here = cmd.str1:match("^(.*/)") or ""
local code128 = QWbarCode{fontLibrary = cmd.str0 .. "barcodes.zip", barCode = "CODE128"}

local f = assert(io.open(here .. "../../../examples/invoice.html", "rb"))
local invoice = f:read("a")
f:close()
local parts = {invoice:match("^(.-<body>)"), "\r\n"}

local function span(size, weight, text)
  return '<span style="font: normal ' .. weight .. ' ' .. size .. " 'Arial';color:black;\" class=\"TEXT\">"
    .. text .. "</span>"
end
local function paragraph(...)
  return '<div style="line-height:8px;text-align: left;" class="PARAGRAPH">' .. table.concat({...}) .. "</div>"
end
local function column(top, left, width, body)
  return string.format('<div style="width: %.3fin; position:absolute; top: %.3fin; left: %.3fin;" class="COLUMN">',
    width, top, left) .. body .. "</div>\r\n"
end

local n = 0
for sheet = 1, sheets do
  parts[#parts + 1] = '<div class="PAGE" id="PAGE' .. sheet .. '">\r\n'
  for row = 0, 5 do
    for col = 0, 1 do
      n = n + 1
      local digits = string.format("0034%016d", 4161094042557 + n * 7919)
      local tracking = string.format("QW1000 %05d%02dDE", 23757 + n, n % 100)
      local top, left = 0.5 + row * 1.8, 0.4 + col * 3.9
      parts[#parts + 1] = column(top, left, 3.5,
        paragraph(span("8pt", "bold", "Parcel " .. n .. " of " .. sheets * 12)) ..
        paragraph(span("7pt", "normal", tracking)) ..
        paragraph(span("7pt", "normal", "SSCC " .. digits)) ..
        paragraph(span("10pt", "normal", "Weight 11.02 kg, postage EUR " .. string.format("%d.%02d", 4 + n % 9, n % 100))))
      parts[#parts + 1] = column(top + 0.75, left, 3.2, (QWbcEncode(code128, digits, {34})))
    end
  end
  parts[#parts + 1] = "</div>\r\n"
end
parts[#parts + 1] = "</body>\r\n</html>\r\n"
local o = assert(io.open(out, "wb"))
o:write(table.concat(parts))
o:close()
