-- An exception from a script function ends the script even under pcall.
local s = QWmemoryStream{}
QWsaveString(s, "x")
print("before")
print(pcall(QWsaveToStream, s, cmd.str2))
print("after")
