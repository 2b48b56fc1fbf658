-- Name badges, eight to an A4 sheet (two across, four down), from people.csv: each
-- with the person's name, company and role and a QR code of name, company and e-mail.
-- Usage: tarvik examples/badges.lua [OUTPUT-FOLDER]   (default: out)
local here = cmd.str1:match("^(.*/)") or ""
local outdir = arg[1] or "out"
local perSheet = 8

local csv = csvopen(here .. "people.csv")
if csv == -1 then error("no people to make badges for") end
local fill = QWHTML{filename = here .. "badges.html"}
if fill == 0 then error("the badge template did not load") end
-- The font library and the plug-in are installed beside tarvik.
local qr = QWbarCode{fontLibrary = cmd.str0 .. "barcodes.zip", barCode = "QRCD"}
local stream = QWmemoryStream{filename = "badge demo"}

-- Every marker of the field gets the markup.
local function fillField(name, markup)
  local i = QWfindAttribute(fill, "data-lmfield", name)
  while i >= 0 do
    QWreplaceElement(fill, i, markup)
    i = QWfindAttribute(fill, "data-lmfield", name)
  end
end

local missing = 0  -- badges without their QR code

-- Data values are escaped, so "Stark & Sons <R&D>" arrives whole; an empty slot
-- (the last sheet's) loses its markers and shows nothing.
local function fillSlot(slot, person)
  person = person or {name = "", company = "", role = ""}
  fillField("name" .. slot, QWescape(person.name))
  fillField("company" .. slot, QWescape(person.company))
  fillField("role" .. slot, QWescape(person.role))
  local img = ""
  if person.email then
    local why
    -- Module size 3 pixels (option 35): about an inch wide on the badge.
    img, _, why = QWbcEncode(qr, person.name .. "\n" .. person.company .. "\n" .. person.email, {35})
    if why then
      io.stderr:write("no QR code for " .. person.name .. ": " .. why .. "\n")
      missing = missing + 1
    end
  end
  fillField("qr" .. slot, img)
end

local function writeSheet(number, people)
  for slot = 1, perSheet do fillSlot(slot, people[slot]) end
  QWsetTitle(fill, "Name badges, sheet " .. number)
  QWsavePrologue(fill, {stream})
  QWsaveBody(fill, {stream})
  QWsaveEpilogue(fill, {stream})
  local file = string.format("%s/badges-%02d.html", outdir, number)
  QWsaveToStream(stream, file)
  QWReset(fill)
  print(file, #people .. " badges")
end

local sheets, count, people = 0, 0, {}
while true do
  -- A record that does not fit the header is named and skipped.
  local ok, person = pcall(csvrecord, csv)
  if not ok then
    io.stderr:write("skipped " .. person .. "\n")
    missing = missing + 1
    person = {}
  end
  if person and person.name then people[#people + 1] = person end
  if #people == perSheet or (not person and #people > 0) then
    sheets = sheets + 1
    count = count + #people
    writeSheet(sheets, people)
    people = {}
  end
  if not person then break end
end
QWmemoryStreamFree(stream)
print(count .. " badges on " .. sheets .. " sheets written to " .. outdir)
if missing > 0 then error(missing .. " badges are missing or lack their QR code (see above)", 0) end
