-- Sends one filled invoice per customer of customers.csv to the viewer: starts
-- lumetra on the pipe "QUENWICKDEMO" and hands each invoice to it through the ring.
-- Usage: tarvik examples/invoice-viewer.lua
local here = cmd.str1:match("^(.*/)") or ""
local template = here .. "invoice.html"

local pipe = QWPipe{Name = "QUENWICKDEMO"}
print("viewer: " .. QWwait(pipe))

local csv = csvopen(here .. "customers.csv")
if csv == -1 then error("no customer data") end
local sent = 0
while true do
  local r = csvrecord(csv)
  if not r then break end
  local net = (tonumber(r.quantity) or 0) * (tonumber(r.price) or 0)
  r.price, r.net, r.vat, r.total = currency(r.price), currency(net), currency(net * 0.19), currency(net * 1.19)
  -- html escapes the values itself.
  if html(template, r) then sent = sent + 1 end
end
command("QUENWICK", "DEMO DONE " .. sent)
-- The series ends with a document without fields: it and all before it are readable at once.
html("", nil)
print(sent .. " invoices sent to the viewer")
print("viewer: " .. QWsend(pipe, "EXIT"))
