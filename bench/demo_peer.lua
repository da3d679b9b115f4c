-- LÖVE drawing, pass by pass, the scene the demo asked of the game in trace.txt (demo_trace.lua):
-- the same sprites over the same pixels, texts in the same font, sizes and colours centred on the
-- same points, dashed circles and faders, in the game's order (by layer, then by when each object
-- was last given its layer). It runs none of the demo's own logic. scenes.sh sets bench_from and
-- bench_to (the passes timed) and bench_shot (a directory: draw pass bench_to, save it, quit).
require "peer_draw"

local passes = { [0] = {} }
for line in io.lines("trace.txt") do
  if line == "P" then
    passes[#passes + 1] = {}
  else
    local op = {}
    for field in line:gmatch("%S+") do op[#op + 1] = field end
    -- The id, and the numbers of the calls that take numbers.
    for i = 2, ("MLO"):find(op[1], 1, true) and #op or 2 do op[i] = tonumber(op[i]) end
    table.insert(passes[#passes], op)
  end
end

local function unhex(s) return (s:gsub("%x%x", function(h) return string.char(tonumber(h, 16)) end)) end

local fonts = {}
-- The game's text size 1 is LÖVE's font at 25 pixels.
local function font(size)
  local pixels = math.floor(25 * size + 0.5)
  fonts[pixels] = fonts[pixels] or love.graphics.newFont("font.ttf", pixels)
  return fonts[pixels]
end

-- Markup "\1Crrggbb[aa]\1" sets the colour and "\1Sfactor\1" the size from there on; each line
-- takes the size in force where it starts.
local function layout(text)
  local lines, colour, size = {}, { 1, 1, 1, 1 }, 1
  local pieces, line_size = {}, nil
  local function finish()
    local f = font(line_size or size)
    local drawn = love.graphics.newText(f)
    if #pieces > 0 then drawn:set(pieces) end
    lines[#lines + 1] = { text = drawn, height = f:getHeight() }
    pieces, line_size = {}, nil
  end
  local i = 1
  while i <= #text do
    local c = text:sub(i, i)
    if c == "\1" then
      local close = text:find("\1", i + 1, true) or #text + 1
      local command = text:sub(i + 1, close - 1)
      if command:sub(1, 1) == "C" then
        colour = {}
        for h in command:sub(2):gmatch("%x%x") do colour[#colour + 1] = tonumber(h, 16) / 255 end
        colour[4] = colour[4] or 1
      elseif command:sub(1, 1) == "S" then
        size = tonumber(command:sub(2)) or 1
      end
      i = close + 1
    elseif c == "\n" then
      finish()
      i = i + 1
    else
      local stop = text:find("[\1\n]", i) or #text + 1
      line_size = line_size or size
      pieces[#pieces + 1] = colour
      pieces[#pieces + 1] = text:sub(i, stop - 1)
      i = stop
    end
  end
  finish()
  return lines
end

local images, objects, order, sorted, dirty = {}, {}, 0, {}, true

local function layer(o, depth)
  order = order + 1
  o.depth, o.order, dirty = depth, order, true
end

local apply = {
  N = function(id, kind, name)
    local o = { kind = kind, visible = true, alpha = 0 }
    if kind == "sprite" then
      images[name] = images[name] or love.graphics.newImage(name .. ".png")
      o.image = images[name]
    end
    objects[id] = o
    layer(o, 0)
  end,
  M = function(id, ...) objects[id].at = { ... } end,
  L = function(id, depth) layer(objects[id], depth) end,
  H = function(id) objects[id].visible = false end,
  S = function(id) objects[id].visible = true end,
  T = function(id, hex) objects[id].lines = layout(unhex(hex or "")) end,
  O = function(id, alpha) objects[id].alpha = alpha end,
}

local function draw_text(o)
  local x, y = o.at[1] * 560 / 750, o.at[2] * 750 / 1000
  local height = 0
  for _, line in ipairs(o.lines) do height = height + line.height end
  y = y - height / 2
  for _, line in ipairs(o.lines) do
    love.graphics.draw(line.text, math.floor(x - line.text:getWidth() / 2), math.floor(y))
    y = y + line.height
  end
end

local draw = {
  sprite = function(o) sprite(o.image, o.at[1], o.at[2], o.at[3], o.at[4]) end,
  circle = function(o) dashed_circle(o.at[1], o.at[2], o.at[3]) end,
  text = function(o) if o.lines and o.at then draw_text(o) end end,
  fader = function(o)
    love.graphics.setColor(0, 0, 0, o.alpha)
    love.graphics.rectangle("fill", 0, 0, 560, 750)
    love.graphics.setColor(1, 1, 1, 1)
  end,
}

local frame, w0, clock0 = 0, 0, 0

local function play(pass)
  for _, op in ipairs(passes[pass] or {}) do apply[op[1]](unpack(op, 2)) end
end

function love.load()
  love.graphics.setDefaultFilter("linear", "nearest")
  love.graphics.setLineStyle("rough")
  love.graphics.setLineWidth(1)
  play(0)
end

function love.update()
  frame = frame + 1
  play(frame)
  if bench_shot then return end
  if frame == bench_from then w0, clock0 = love.timer.getTime(), os.clock() end
  if frame == bench_to then
    print(string.format("frame_ms %.4f cpu_ms %.4f", (love.timer.getTime() - w0) * 1000 / (bench_to - bench_from),
                        (os.clock() - clock0) * 1000 / (bench_to - bench_from)))
    love.event.quit()
  end
end

function love.draw()
  if dirty then
    sorted = {}
    for _, o in pairs(objects) do sorted[#sorted + 1] = o end
    table.sort(sorted, function(a, b) return a.depth < b.depth or (a.depth == b.depth and a.order < b.order) end)
    dirty = false
  end
  for _, o in ipairs(sorted) do
    if o.visible and (o.at or o.kind == "fader") then draw[o.kind](o) end
  end
  if bench_shot and frame == bench_to then save_shot(bench_shot) end
end
