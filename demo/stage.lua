-- What every screen draws with: the fixed scenery, pooled sprites, circles and texts, two-frame
-- animations, text markup, and the effects built from them.
local Tasks = require "tasks"

local Stage = {}

-- The scene is 750 x 1000 units whatever the window's size.
Stage.width, Stage.height = 750, 1000

-- Drawing order, back to front.
Stage.layer = {
  backdrop = 0, glint = 1, glow = 2, enemy = 3, spark = 4, player = 5, ring = 6, reeds = 7,
  hud = 8, dim = 9, overlay = 10, curtain = 11,
}
local L = Stage.layer

-- Tasks that live across screens: the scenery's own life and the screen transitions.
Stage.ambient = Tasks.new()

-- Scene objects are handed out from pools and given back hidden, never dropped: effects cost no
-- allocation once the pools are warm and nothing waits for the collector to leave the picture.
local free = {}                                    -- kind -> hidden objects ready for reuse
local kind_of = setmetatable({}, { __mode = "k" }) -- object -> its pool
local out = {}                                     -- objects handed out and not yet given back

local function take(kind, make)
  local list = free[kind]
  local obj
  if list and #list > 0 then
    obj = table.remove(list)
    obj:Show()
  else
    obj = make()
    kind_of[obj] = kind
  end
  out[obj] = true
  return obj
end

-- A sprite of data/<name>.png on the layer; move it before the step ends.
function Stage.sprite(name, layer)
  local s = take("sprite " .. name, function() return Sprite_Make(name) end)
  s:SetLayer(layer)
  return s
end

-- A dashed circle on the layer; move it before the step ends.
function Stage.circle(layer)
  local c = take("circle", Circle_Make)
  c:SetLayer(layer)
  return c
end

-- A text on the layer, centred on (x, y).
function Stage.text(layer, s, x, y)
  local t = take("text", function() return Text_Make("") end)
  t:SetLayer(layer)
  t:SetText(s or "")
  t:Move(x or Stage.width / 2, y or Stage.height / 2)
  return t
end

-- Gives an object back: it disappears at once.
function Stage.release(obj)
  if not out[obj] then return end
  out[obj] = nil
  obj:Hide()
  local kind = kind_of[obj]
  free[kind] = free[kind] or {}
  table.insert(free[kind], obj)
end

-- Gives back every object handed out: what a screen leaves behind when the next one starts.
function Stage.release_all()
  local list = {}
  for obj in pairs(out) do list[#list + 1] = obj end
  for _, obj in ipairs(list) do Stage.release(obj) end
end

-- Places a sprite's image centred on (x, y), w x h units, mirrored when it faces left.
function Stage.place(s, x, y, w, h, left)
  local hw, hh = w / 2, h / 2
  if left then
    s:Move(x + hw, y - hh, x - hw, y + hh)
  else
    s:Move(x - hw, y - hh, x + hw, y + hh)
  end
end

-- Text markup: a colour as "rrggbb" or "rrggbbaa", a size relative to the normal text size.
function Stage.colour(hex)
  return "\1C" .. hex .. "\1"
end

function Stage.size(factor)
  return string.format("\1S%.2f\1", factor)
end

-- A colour's "rrggbb" with the opacity a (0..1) as its alpha digits.
function Stage.fade_colour(hex, a)
  a = math.max(0, math.min(1, a))
  return Stage.colour(hex .. string.format("%02x", math.floor(a * 255 + 0.5)))
end

-- An animation of images shown in turn, rate images a second.
local Flap = {}
Flap.__index = Flap

function Stage.flap(names, w, h, layer, rate)
  local f = setmetatable({ frames = {}, w = w, h = h, rate = rate, t = 0, shown = 1, visible = true }, Flap)
  for i, name in ipairs(names) do
    f.frames[i] = Stage.sprite(name, layer)
    if i > 1 then f.frames[i]:Hide() end
  end
  return f
end

-- Advances the animation by dt and draws it centred on (x, y).
function Flap:place(x, y, left, dt)
  self.t = self.t + dt
  local n = math.floor(self.t * self.rate) % #self.frames + 1
  local s = self.frames[n]
  if n ~= self.shown then
    self.frames[self.shown]:Hide()
    self.shown = n
    if self.visible then s:Show() end
  end
  Stage.place(s, x, y, self.w, self.h, left)
end

function Flap:set_visible(visible)
  if visible == self.visible then return end
  self.visible = visible
  if visible then self.frames[self.shown]:Show() else self.frames[self.shown]:Hide() end
end

function Flap:release()
  for _, s in ipairs(self.frames) do Stage.release(s) end
end

-- A dashed ring growing from r0 to r1 units around (x, y) over the given seconds; tasks runs it.
function Stage.ring(tasks, x, y, r0, r1, seconds)
  local c = Stage.circle(L.ring)
  c:Move(x, y, r0)
  tasks:spawn(function()
    Tasks.tween(seconds, function(p) c:Move(x, y, r0 + (r1 - r0) * (1 - (1 - p) * (1 - p))) end)
    Stage.release(c)
  end)
end

-- A short text rising from (x, y) and fading out; tasks runs it.
function Stage.popup(tasks, x, y, s, hex)
  local t = Stage.text(L.hud, "", x, y)
  tasks:spawn(function()
    Tasks.tween(0.9, function(p)
      t:SetText(Stage.fade_colour(hex, 1.6 - 1.6 * p) .. s)
      t:Move(x, y - 70 * p)
    end)
    Stage.release(t)
  end)
end

-- The scenery every screen shares: the night sky over the tarn, glints on the water, reeds at
-- both edges (one side the mirror image of the other), and two faders: one that dims the game
-- under the game-over text and the curtain that hides screen changes.
-- Scene objects leave the picture when the collector frees them, so the scenery is held here.
function Stage.build_scenery()
  local sky = Sprite_Make("night")
  sky:SetLayer(L.backdrop)
  sky:Move(0, 0, Stage.width, Stage.height)

  local reeds_left = Sprite_Make("reeds")
  reeds_left:SetLayer(L.reeds)
  reeds_left:Move(-10, 700, 170, 1000)
  local reeds_right = Sprite_Make("reeds")
  reeds_right:SetLayer(L.reeds)
  reeds_right:Move(760, 720, 580, 1000)
  Stage.scenery = { sky, reeds_left, reeds_right }

  for i = 1, 7 do
    local g = Sprite_Make("glint")
    g:SetLayer(L.glint)
    g:Hide()
    Stage.ambient:spawn(function()
      while true do
        Tasks.wait(math.random() * 3)
        local x, y = 60 + math.random() * 630, 640 + math.random() * 340
        local w = 30 + (y - 640) / 6
        g:Move(x - w, y - 4, x + w, y + 4)
        g:Show()
        Tasks.wait(0.3 + math.random() * 0.6)
        g:Hide()
      end
    end)
  end

  Stage.dim = Fader_Make()
  Stage.dim:SetLayer(L.dim)
  Stage.curtain = Fader_Make()
  Stage.curtain:SetLayer(L.curtain)
  Stage.curtain:SetOpacity(1)
end

return Stage
