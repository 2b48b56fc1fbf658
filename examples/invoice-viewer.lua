-- Sends one filled invoice per customer of customers.csv to the viewer: starts
-- lumetra on the pipe "QUENWICKDEMO" and hands each invoice to it through the ring.
-- Usage: tarvik examples/invoice-viewer.lua
-- A record that cannot be invoiced is named on standard error and not sent; the run
-- then ends with exit code 1.
local here = cmd.str1:match("^(.*/)") or ""
local template = here .. "invoice.html"

local pipe = QWPipe{Name = "QUENWICKDEMO"}
print("viewer: " .. QWwait(pipe))

local csv = csvopen(here .. "customers.csv")
if csv == -1 then error("no customer data") end
local qr = QWbarCode{fontLibrary = cmd.str0 .. "barcodes.zip", barCode = "QRCD"}

-- A number, or an error naming the field: currency() would print "abc" as 0.00.
local function number(r, field)
  local v = tonumber(r[field] or "")
  if not v then error(field .. " \"" .. tostring(r[field] or "") .. "\" is not a number", 0) end
  return v
end

-- html escapes the values itself; the QR code is markup and says so with QWmarkup.
local function send(r)
  local net = number(r, "quantity") * number(r, "price")
  r.price, r.net, r.vat, r.total = currency(r.price), currency(net), currency(net * 0.19), currency(net * 1.19)
  local img, _, why = QWbcEncode(qr, "Invoice " .. r.invoice .. "\nTotal EUR " .. r.total, {36})
  if why then error("no QR code: " .. why, 0) end
  r.qrcode = QWmarkup(img)
  if not html(template, r) then error("the viewer did not take it", 0) end
end

local sent, skipped = 0, 0
while true do
  local ok, r, n = pcall(csvrecord, csv)
  if ok and not r then break end
  if ok then ok, r = pcall(send, r) end
  if ok then
    sent = sent + 1
  else
    skipped = skipped + 1
    io.stderr:write("skipped " .. (n and "record " .. n .. ": " or "") .. tostring(r) .. "\n")
  end
end
command("QUENWICK", "DEMO DONE " .. sent)
-- The series ends with a document without fields: it and all before it are readable at once.
html("", nil)
print(sent .. " invoices sent to the viewer")
print("viewer: " .. QWsend(pipe, "EXIT"))
if skipped > 0 then error(skipped .. " records were not sent (see above)", 0) end
