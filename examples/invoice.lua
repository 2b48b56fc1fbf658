-- Writes one filled invoice per customer of customers.csv.
-- Usage: tarvik examples/invoice.lua [OUTPUT-FOLDER]   (default: out)
local here = cmd.str1:match("^(.*/)") or ""
local outdir = cmd.str2 or "out"

-- Field values are text: markup characters are escaped, line breaks become <br/>.
local function markup(value)
  return (value:gsub("&", "&amp;"):gsub("<", "&lt;"):gsub(">", "&gt;"):gsub("\r", ""):gsub("\n", "<br/>"))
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

local written = 0
while true do
  local r = csvrecord(csv)
  if not r then break end
  local net = (tonumber(r.quantity) or 0) * (tonumber(r.price) or 0)
  r.price, r.net, r.vat, r.total = currency(r.price), currency(net), currency(net * 0.19), currency(net * 1.19)
  for name, value in pairs(r) do fillField(fill, name, value) end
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
