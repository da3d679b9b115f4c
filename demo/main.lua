-- Tarnwick Night: a firefly keeps the moths and bats off the tarn.
--
-- Screens: the title, a game, and the game-over card over the game's last moments. Arrows fly,
-- Space throws sparks, Enter starts and restarts, Escape quits from anywhere.
local Tasks = require "tasks"
local Stage = require "stage"
local Play = require "play"

local tween, wait, frame = Tasks.tween, Tasks.wait, Tasks.frame
local L = Stage.layer

math.randomseed(os.time())

local screen        -- the current screen: its tasks and its per-frame step
local changing = false
local best = 0

-- Fades the curtain in, swaps the screen behind it and fades it out again. False while a
-- change is already under way.
local function change_to(make)
  if changing then return false end
  changing = true
  Stage.ambient:spawn(function()
    tween(0.35, function(p) Stage.curtain:SetOpacity(p) end)
    Stage.release_all()
    Stage.dim:SetOpacity(0)
    screen = make()
    tween(0.5, function(p) Stage.curtain:SetOpacity(1 - p) end)
    changing = false
  end)
  return true
end

local start_game

-- Enter starts a new game; true when it did.
local function enter_starts_game()
  if WasKeyPressed_Frame("enter") and change_to(start_game) then
    PlaySound("start")
    return true
  end
  return false
end

local function title_screen()
  print("demo: title")
  local s = { tasks = Tasks.new() }
  Stage.text(L.hud, Stage.size(3.2) .. Stage.colour("ffe066") .. "Tarnwick" .. "\n" ..
    Stage.size(1.3) .. Stage.colour("c8b8ff") .. "Night", Stage.width / 2, 230)
  Stage.text(L.hud, Stage.colour("a8c8ff") .. "Keep the moths and bats off the tarn.", Stage.width / 2, 420)
  local prompt = Stage.text(L.hud, "", Stage.width / 2, 610)
  Stage.text(L.hud, Stage.size(0.8) .. Stage.colour("c0c0d0") ..
    "Arrows fly    Space throws sparks    Esc quits\n" ..
    "Touch a wisp " .. Stage.colour("a8ffb0") .. "(the ringed light)" .. Stage.colour("c0c0d0") ..
    " for a life", Stage.width / 2, 930)
  if best > 0 then
    Stage.text(L.hud, "Best " .. Stage.colour("ffe066") .. best, Stage.width / 2, 700)
  end

  -- The firefly loops over the water, moths wander across.
  local body = Stage.flap({ "firefly1", "firefly2" }, 72, 54, L.player, 16)
  local halo = Stage.sprite("halo", L.glow)
  s.tasks:spawn(function()
    local t, last_x = 0, 0
    while true do
      t = t + frame()
      local x = Stage.width / 2 + 230 * math.sin(t * 0.9)
      local y = 800 + 70 * math.sin(t * 1.8)
      body:place(x, y, x < last_x, 0.016)
      Stage.place(halo, x, y, 170, 170)
      last_x = x
    end
  end)
  s.tasks:spawn(function()
    while true do
      local look = Stage.flap({ "moth1", "moth2" }, 80, 60, L.enemy, 9)
      local dir = math.random() < 0.5 and 1 or -1
      local x, y, t = dir > 0 and -50 or Stage.width + 50, 470 + math.random() * 80, 0
      while x > -60 and x < Stage.width + 60 do
        local dt = frame()
        t = t + dt
        x = x + dir * 140 * dt
        look:place(x, y + 30 * math.sin(t * 3), dir < 0, dt)
      end
      look:release()
      wait(0.5 + math.random() * 2)
    end
  end)
  -- The prompt breathes.
  s.tasks:spawn(function()
    local t = 0
    while true do
      t = t + frame()
      prompt:SetText(Stage.size(1.4) .. Stage.fade_colour("ffffff", 0.55 + 0.45 * math.cos(t * 4)) ..
        "Press Enter to play")
    end
  end)

  function s.step(dt)
    s.tasks:update(dt)
    enter_starts_game()
  end
  return s
end

-- The card over the end of a game; Enter plays again once it is readable.
local function game_over(s, score, wave)
  print(string.format("demo: game over, score %d, wave %d", score, wave))
  local record = score > best
  best = math.max(best, score)
  PlaySound("over")
  s.tasks:spawn(function()
    wait(1)
    tween(0.8, function(p) Stage.dim:SetOpacity(0.6 * p) end)
    Stage.text(L.overlay, Stage.size(2.6) .. Stage.colour("ff7070") .. "Game over", Stage.width / 2, 360)
    local line = "Score " .. Stage.colour("ffe066") .. score
    if record then line = line .. "\n" .. Stage.colour("a8ffb0") .. "A new best!" end
    Stage.text(L.overlay, Stage.size(1.3) .. line, Stage.width / 2, 500)
    Stage.text(L.overlay, "Enter plays again    Esc quits", Stage.width / 2, 640)
    s.ready = true
  end)
end

function start_game()
  print("demo: play")
  local s = { tasks = Tasks.new() }
  s.game = Play.new(function(score, wave) game_over(s, score, wave) end)
  function s.step(dt)
    s.game:step(dt)
    s.tasks:update(dt)
    if s.ready and enter_starts_game() then s.ready = false end
  end
  return s
end

Stage.build_scenery()
screen = title_screen()
Stage.ambient:spawn(function()
  tween(0.8, function(p) Stage.curtain:SetOpacity(1 - p) end)
end)

-- One frame of the whole game; dt is in seconds.
function step(dt)
  if WasKeyPressed_Frame("\27") then
    print("demo: quit")
    TriggerExit()
    return
  end
  screen.step(dt)
  Stage.ambient:update(dt)
end
