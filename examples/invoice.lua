-- Writes one filled invoice per customer of customers.csv.
-- Usage: tarvik examples/invoice.lua [OUTPUT-FOLDER]   (default: out)
-- A record that cannot be invoiced (a quantity or price that is no number, a QR code the
-- plug-in refuses, a line with more fields than the header) is named on standard error
-- and skipped; the others are written, and the run ends with exit code 1.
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

-- A number, or an error naming the field: currency() would print "abc" as 0.00.
local function number(r, field)
  local v = tonumber(r[field] or "")
  if not v then error(field .. " \"" .. tostring(r[field] or "") .. "\" is not a number", 0) end
  return v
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
  local img, _, why = QWbcEncode(qr, data, {36})
  if why then error("no QR code: " .. why, 0) end
  local i = QWfindAttribute(fill, "data-lmfield", "qrcode")
  if i >= 0 then QWreplaceElement(fill, i, img) end
end

local function writeInvoice(r)
  local net = number(r, "quantity") * number(r, "price")
  r.price, r.net, r.vat, r.total = currency(r.price), currency(net), currency(net * 0.19), currency(net * 1.19)
  QWReset(fill)
  for name, value in pairs(r) do fillField(fill, name, value) end
  fillQrCode(fill, r)
  QWsetTitle(fill, "Invoice " .. markup(r.invoice))
  QWsavePrologue(fill, {stream})
  QWsaveBody(fill, {stream})
  QWsaveEpilogue(fill, {stream})
  -- The invoice number names the file: only letters, digits and dashes of it.
  local file = outdir .. "/invoice-" .. r.invoice:gsub("[^%w%-]", "_") .. ".html"
  QWsaveToStream(stream, file)
  print(file, (r.customer:gsub("%s+", " ")), r.total)
end

local written, skipped = 0, 0
while true do
  -- A record that does not fit the header is an error too: caught, named, skipped.
  local ok, r, n = pcall(csvrecord, csv)
  if ok and not r then break end
  local why
  if not ok then
    why = r
  else
    local done, err = pcall(writeInvoice, r)
    if not done then why = "record " .. n .. " (invoice " .. tostring(r.invoice) .. "): " .. tostring(err) end
  end
  if why then
    skipped = skipped + 1
    io.stderr:write("skipped " .. why .. "\n")
  else
    written = written + 1
  end
end
QWmemoryStreamFree(stream)
print(written .. " invoices written to " .. outdir)
if skipped > 0 then error(skipped .. " records were not invoiced (see above)", 0) end
