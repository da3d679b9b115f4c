-- One game: the firefly, its sparks, the waves of moths and bats, the wisps that give a life
-- back, the score and the lives.
local Tasks = require "tasks"
local Stage = require "stage"

local frame, wait, tween = Tasks.frame, Tasks.wait, Tasks.tween
local L = Stage.layer

-- Where the firefly may fly, and how.
local kLeft, kRight, kTop, kBottom = 40, 710, 470, 900
local kSpeed = 430
local kSparkSpeed = 950
local kSparkInterval = 0.2   -- seconds between sparks while Space is held
local kMaxSparks = 5
local kSafeSeconds = 2       -- after a hit nothing can hurt the firefly for this long
local kStartLives, kMaxLives = 3, 5

-- What each enemy looks like and is worth.
local kinds = {
  moth = { frames = { "moth1", "moth2" }, w = 80, h = 60, flap = 9, radius = 30, points = 10 },
  bat = { frames = { "bat1", "bat2" }, w = 96, h = 60, flap = 7, radius = 32, points = 25 },
  wisp = { frames = { "wisp" }, w = 60, h = 60, flap = 1, radius = 34, points = 100, friendly = true },
}

local Play = {}
Play.__index = Play

-- A new game; on_over(score, wave) is called once, when the last life is lost.
function Play.new(on_over)
  local g = setmetatable({
    tasks = Tasks.new(), on_over = on_over,
    enemies = {}, sparks = {}, score = 0, wave = 0, lives = kStartLives,
    cooldown = 0, over = false,
    run = {}, -- owner of the wave director: marked dead when the game ends
  }, Play)
  g.player = {
    x = Stage.width / 2, y = 820, left = false, safe = 0, t = 0,
    body = Stage.flap({ "firefly1", "firefly2" }, 72, 54, L.player, 16),
    halo = Stage.sprite("halo", L.glow),
    shield = Stage.circle(L.ring),
  }
  g.player.shield:Hide()
  g.score_text = Stage.text(L.hud, "", 150, 42)
  g.wave_text = Stage.text(L.hud, "", Stage.width / 2, 42)
  g.hearts = {}
  for i = 1, kMaxLives do
    g.hearts[i] = Stage.sprite("heart", L.hud)
    Stage.place(g.hearts[i], Stage.width - 40 - (i - 1) * 44, 42, 35, 30)
  end
  g:show_score()
  g:show_lives()
  g.tasks:spawn(function() g:director() end, g.run)
  return g
end

function Play:show_score()
  self.score_text:SetText("Score " .. Stage.colour("ffe066") .. self.score)
  if self.wave > 0 then
    self.wave_text:SetText(Stage.colour("a8c8ff") .. "Wave " .. self.wave)
  end
end

function Play:show_lives()
  for i, heart in ipairs(self.hearts) do
    if i <= self.lives then heart:Show() else heart:Hide() end
  end
end

function Play:add_score(points, x, y, hex)
  self.score = self.score + points
  self:show_score()
  Stage.popup(self.tasks, x, y, "+" .. points, hex)
end

-- Enemies still to be shot or to fly away, not counting wisps.
function Play:hostiles()
  local n = 0
  for _, e in ipairs(self.enemies) do
    if e.dead or e.kind.friendly then continue end
    n = n + 1
  end
  return n
end

function Play:add_enemy(name, behaviour)
  local kind = kinds[name]
  local e = { kind = kind, x = -200, y = -200, left = false, parts = {} }
  e.look = Stage.flap(kind.frames, kind.w, kind.h, L.enemy, kind.flap)
  e.look.t = math.random()
  self.enemies[#self.enemies + 1] = e
  self.tasks:spawn(function()
    behaviour(self, e)
    self:remove(e)
  end, e)
  return e
end

function Play:remove(e)
  e.dead = true
  e.look:release()
  for _, part in ipairs(e.parts) do Stage.release(part) end
end

-- Moths sweep across, back and forth, each pass lower, until they sink out of sight.
local function moth(g, e)
  local dir = math.random() < 0.5 and 1 or -1
  local speed = 110 + 20 * g.wave + math.random() * 60
  local base = 80 + math.random() * 220
  local amp, freq, phase = 25 + math.random() * 40, 2 + math.random() * 2, math.random() * 6.28
  local t = 0
  e.x = dir > 0 and -50 or Stage.width + 50
  while base < Stage.height + 80 do
    local dt = frame()
    t = t + dt
    e.x = e.x + dir * speed * dt
    if e.x > Stage.width + 50 or e.x < -50 then
      dir = -dir
      base = base + 110
    end
    base = base + 10 * dt
    e.y = base + amp * math.sin(t * freq + phase)
    e.left = dir < 0
  end
end

-- Bats drop in, hover and sway, then dive at the place the firefly was and climb back.
local function bat(g, e)
  e.x = 100 + math.random() * (Stage.width - 200)
  local hover = 130 + math.random() * 200
  tween(1, function(p) e.y = -60 + (hover + 60) * p * (2 - p) end)
  while true do
    local cx, t = e.x, 0
    local wait_for = math.max(0.7, 2.6 - 0.15 * g.wave) + math.random()
    while t < wait_for do
      t = t + frame()
      e.x = cx + 50 * math.sin(t * 3)
      e.y = hover + 15 * math.sin(t * 5)
      e.left = math.cos(t * 3) < 0
    end
    PlaySound("dive")
    local dx, dy = g.player.x - e.x, g.player.y - e.y
    local distance = math.max(1, math.sqrt(dx * dx + dy * dy))
    local speed = 480 + 30 * g.wave
    dx, dy = dx / distance, dy / distance
    e.left = dx < 0
    local travelled = 0
    while travelled < distance + 120 do
      local step = speed * frame()
      travelled = travelled + step
      e.x, e.y = e.x + dx * step, e.y + dy * step
    end
    local x0, y0 = e.x, e.y
    hover = 130 + math.random() * 200
    cx = math.max(100, math.min(Stage.width - 100, x0 + dx * 200))
    tween(1.3, function(p)
      e.x = x0 + (cx - x0) * p
      e.y = y0 + (hover - y0) * p * (2 - p)
    end)
  end
end

-- A wisp drifts through where the firefly flies, ringed by a turning dashed circle; touching it
-- gives a life back.
local function wisp(g, e)
  local ring = Stage.circle(L.ring)
  e.parts[#e.parts + 1] = ring
  local dir = math.random() < 0.5 and 1 or -1
  e.x = dir > 0 and -40 or Stage.width + 40
  local base, t = kTop + 60 + math.random() * 200, 0
  while e.x > -60 and e.x < Stage.width + 60 do
    local dt = frame()
    t = t + dt
    e.x = e.x + dir * 90 * dt
    e.y = base + 40 * math.sin(t * 1.7)
    ring:Move(e.x, e.y, 44 + 6 * math.sin(t * 6))
  end
end

-- The waves: a title card, then the wave's enemies in a shuffled order, then a pause once all
-- the moths and bats are gone. Every third wave brings a wisp.
function Play:director()
  wait(0.5)
  for wave = 1, math.huge do
    self.wave = wave
    self:show_score()
    self:title_card("Wave " .. wave)
    local plan = {}
    for i = 1, 3 + wave do plan[#plan + 1] = { "moth", moth } end
    for i = 1, math.floor((wave + 1) / 2) do table.insert(plan, math.random(#plan + 1), { "bat", bat }) end
    if wave % 3 == 0 then table.insert(plan, math.random(#plan + 1), { "wisp", wisp }) end
    for _, entry in ipairs(plan) do
      self:add_enemy(entry[1], entry[2])
      wait(math.max(0.35, 1.2 - 0.08 * wave))
    end
    while self:hostiles() > 0 do wait(0.2) end
    self:add_score(50 * wave, Stage.width / 2, 560, "a8ffb0")
    wait(1.2)
  end
end

-- A cut-scene: the text swells in the middle of the screen and fades away.
function Play:title_card(s)
  PlaySound("wave")
  local t = Stage.text(L.overlay, "", Stage.width / 2, 400)
  tween(1.6, function(p)
    local a = math.min(p / 0.15, 1, (1 - p) / 0.35)
    t:SetText(Stage.size(2 + 0.6 * p) .. Stage.fade_colour("ffe066", a) .. s)
  end)
  Stage.release(t)
end

function Play:fire()
  local p = self.player
  local s = { x = p.x + (p.left and -14 or 14), y = p.y - 30, sprite = Stage.sprite("spark", L.spark) }
  Stage.place(s.sprite, s.x, s.y, 14, 32)
  self.sparks[#self.sparks + 1] = s
  self.cooldown = kSparkInterval
  PlaySound("spark")
end

function Play:hurt()
  local p = self.player
  self.lives = self.lives - 1
  self:show_lives()
  PlaySound("hurt")
  Stage.ring(self.tasks, p.x, p.y, 20, 140, 0.5)
  if self.lives > 0 then
    p.safe = kSafeSeconds
    return
  end
  self.over = true
  self.run.dead = true
  Stage.ring(self.tasks, p.x, p.y, 10, 260, 0.9)
  p.body:release()
  Stage.release(p.halo)
  Stage.release(p.shield)
  self.on_over(self.score, self.wave)
end

function Play:move_player(dt)
  local p = self.player
  local dx = (IsKeyDownFrame("arrow_right") and 1 or 0) - (IsKeyDownFrame("arrow_left") and 1 or 0)
  local dy = (IsKeyDownFrame("arrow_down") and 1 or 0) - (IsKeyDownFrame("arrow_up") and 1 or 0)
  local scale = (dx ~= 0 and dy ~= 0) and kSpeed * 0.7071 or kSpeed
  p.x = math.max(kLeft, math.min(kRight, p.x + dx * scale * dt))
  p.y = math.max(kTop, math.min(kBottom, p.y + dy * scale * dt))
  if dx ~= 0 then p.left = dx < 0 end
  p.t = p.t + dt
  p.safe = math.max(0, p.safe - dt)
  -- While safe the firefly blinks inside a ring.
  p.body:set_visible(p.safe == 0 or math.floor(p.safe * 10) % 2 == 0)
  if p.safe > 0 then
    p.shield:Show()
    p.shield:Move(p.x, p.y, 56 + 6 * math.sin(p.t * 12))
  else
    p.shield:Hide()
  end
  p.body:place(p.x, p.y, p.left, dt)
  local glow = 170 + 20 * math.sin(p.t * 5)
  Stage.place(p.halo, p.x, p.y, glow, glow)

  self.cooldown = self.cooldown - dt
  local wants = WasKeyPressed_Frame(" ") or (IsKeyDownFrame(" ") and self.cooldown <= 0)
  if wants and #self.sparks < kMaxSparks then self:fire() end
end

function Play:move_sparks(dt)
  local kept = {}
  for _, s in ipairs(self.sparks) do
    s.y = s.y - kSparkSpeed * dt
    if s.hit or s.y < -40 then
      Stage.release(s.sprite)
      continue
    end
    Stage.place(s.sprite, s.x, s.y, 14, 32)
    kept[#kept + 1] = s
  end
  self.sparks = kept
end

local function near(ax, ay, bx, by, r)
  local dx, dy = ax - bx, ay - by
  return dx * dx + dy * dy < r * r
end

-- An enemy shot, or a wisp touched: a sound, a ring, its points.
function Play:collect(e, sound, hex)
  PlaySound(sound)
  Stage.ring(self.tasks, e.x, e.y, 10, 100, 0.4)
  self:add_score(e.kind.points, e.x, e.y - 30, hex)
  self:remove(e)
end

function Play:collide()
  local p = self.player
  for _, e in ipairs(self.enemies) do
    if e.dead then continue end
    if e.kind.friendly then
      if near(e.x, e.y, p.x, p.y, e.kind.radius + 24) then
        self.lives = math.min(kMaxLives, self.lives + 1)
        self:show_lives()
        self:collect(e, "bonus", "a8ffb0")
      end
      continue
    end
    for _, s in ipairs(self.sparks) do
      if s.hit or not near(e.x, e.y, s.x, s.y, e.kind.radius + 10) then continue end
      s.hit = true
      self:collect(e, "pop", "ffe066")
      break
    end
    if not e.dead and p.safe == 0 and near(e.x, e.y, p.x, p.y, e.kind.radius + 20) then
      self:hurt()
      if self.over then return end
    end
  end
end

-- One frame of the game.
function Play:step(dt)
  self.tasks:update(dt)
  if not self.over then
    self:move_player(dt)
    self:collide()
  end
  self:move_sparks(dt)
  local alive = {}
  for _, e in ipairs(self.enemies) do
    if e.dead then continue end
    e.look:place(e.x, e.y, e.left, dt)
    alive[#alive + 1] = e
  end
  self.enemies = alive
end

return Play
