-- The wrapper the runtime runs first: it loads the main script and hands it every frame.

function core__loadfile(name)
  dofile(name)
end

-- A window being dragged or a machine that stalls can hold a frame back for seconds; the game
-- then takes one ordinary step instead of a leap that would carry enemies through the firefly.
local kLongestStep = 0.05

function loop_wrap(ms)
  local seconds = tonumber(ms) or 0
  if seconds ~= seconds or seconds < 0 then seconds = 0 end
  step(math.min(seconds / 1000, kLongestStep))
end
