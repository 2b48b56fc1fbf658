-- Writes one filled invoice per customer of customers.csv.
-- Usage: tarvik examples/invoice.lua [OUTPUT-FOLDER]   (default: out)
local here = cmd.str1:match("^(.*/)") or ""
local outdir = cmd.str2 or "out"

-- Field values are text: QWescape escapes markup characters; line breaks become <br/>.
local function markup(value)
  return (QWescape(value):gsub("\r", ""):gsub("\n", "<br/>"))
end

local function fillField(fill, name, value)
  local i = QWfindAttribute(fill, "data-lmfield", name)
  while i >= 0 do
    QWreplaceElement(fill, i, markup(value))
    i = QWfindAttribute(fill, "data-lmfield", name)
  end
end

local csv = csvopen(here .. "customers.csv")
if csv == -1 then error("no customer data") end
local fill = QWHTML{filename = here .. "invoice.html"}
if fill == 0 then error("the invoice template did not load") end
local stream = QWmemoryStream{filename = "invoice demo"}
-- The font library and the plug-in are installed beside tarvik.
local qr = QWbarCode{fontLibrary = cmd.str0 .. "barcodes.zip", barCode = "QRCD"}

-- A QR code of the invoice data (module size 4 pixels: option 36) in place of the qrcode field.
local function fillQrCode(fill, r)
  local data = "Invoice " .. r.invoice .. "\n" .. r.customer .. "\nDate " .. r.date .. "\nTotal EUR " .. r.total
  local img = QWbcEncode(qr, data, {36})
  local i = QWfindAttribute(fill, "data-lmfield", "qrcode")
  if i >= 0 then QWreplaceElement(fill, i, img) end
end

local written = 0
while true do
  local r = csvrecord(csv)
  if not r then break end
  local net = (tonumber(r.quantity) or 0) * (tonumber(r.price) or 0)
  r.price, r.net, r.vat, r.total = currency(r.price), currency(net), currency(net * 0.19), currency(net * 1.19)
  for name, value in pairs(r) do fillField(fill, name, value) end
  fillQrCode(fill, r)
  QWsetTitle(fill, "Invoice " .. markup(r.invoice))
  QWsavePrologue(fill, {stream})
  QWsaveBody(fill, {stream})
  QWsaveEpilogue(fill, {stream})
  -- The invoice number names the file: only letters, digits and dashes of it.
  local file = outdir .. "/invoice-" .. r.invoice:gsub("[^%w%-]", "_") .. ".html"
  QWsaveToStream(stream, file)
  QWReset(fill)
  written = written + 1
  print(file, (r.customer:gsub("%s+", " ")), r.total)
end
QWmemoryStreamFree(stream)
print(written .. " invoices written to " .. outdir)
