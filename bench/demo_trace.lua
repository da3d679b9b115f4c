-- Appended to the demo's wrap.lua by scenes.sh: writes what the demo asks of its scene, pass by
-- pass, to trace.txt, for demo_peer.lua to draw the same objects in LÖVE. One line a call:
--   P                       a pass begins (the lines before the first are the script's start)
--   N id kind [name]        a new object: sprite (with its picture), text, circle or fader
--   M id numbers...         Move;  L id depth  SetLayer;  H id  Hide;  S id  Show
--   T id hex                SetText (the text's bytes in hex);  O id alpha  SetOpacity
local trace = assert(io.open("trace.txt", "w"))
local ids = setmetatable({}, { __mode = "k" })
local count = 0
local function put(...) trace:write(table.concat({ ... }, " "), "\n") end
local function hex(s) return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end)) end

local codes = { Move = "M", SetLayer = "L", Hide = "H", Show = "S", SetOpacity = "O", SetText = "T" }
local wrapped = {}

-- The methods of a class are the fields of its instances' shared index table: each class's are
-- wrapped once, on its first instance.
local function watch(object)
  local methods = debug.getmetatable(object).__index
  if wrapped[methods] then return end
  wrapped[methods] = true
  for name, code in pairs(codes) do
    local method = rawget(methods, name)
    if method then
      methods[name] = function(self, ...)
        if code == "T" then put(code, ids[self], hex(...)) else put(code, ids[self], ...) end
        return method(self, ...)
      end
    end
  end
end

for global, kind in pairs({ Sprite_Make = "sprite", Text_Make = "text", Circle_Make = "circle", Fader_Make = "fader" }) do
  local make = _G[global]
  _G[global] = function(...)
    local object, arg = make(...), ...
    count = count + 1
    ids[object] = count
    put("N", count, kind, kind == "sprite" and arg or nil)
    if kind == "text" then put("T", count, hex(arg)) end
    watch(object)
    return object
  end
end

local traced_step = loop_wrap
function loop_wrap(ms)
  put("P")
  traced_step(ms)
end
