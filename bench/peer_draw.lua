-- LÖVE's side of the scene benchmarks: a sprite drawn over the pixels the game gives it.
local floor, sin, cos, rad = math.floor, math.sin, math.cos, math.pi / 180

-- The game's float-to-pixel conversion, toward zero.
local function trunc(v) return v >= 0 and floor(v) or -floor(-v) end

-- The game's rectangle in its 750 x 1000 units: whole pixels from corner to corner, the far ones
-- included; the picture runs from x1's side to x2's.
function sprite(image, x1, y1, x2, y2)
  local px1, py1 = trunc(x1 * 560 / 750), trunc(y1 * 750 / 1000)
  local px2, py2 = trunc(x2 * 560 / 750), trunc(y2 * 750 / 1000)
  local w, h = image:getDimensions()
  if px2 >= px1 then
    love.graphics.draw(image, px1, py1, 0, (px2 - px1 + 1) / w, (py2 - py1 + 1) / h)
  else
    love.graphics.draw(image, px1 + 1, py1, 0, -(px1 - px2 + 1) / w, (py2 - py1 + 1) / h)
  end
end

-- The game's dashed circle: 36 dashes of 5 degrees, one-pixel rough lines.
function dashed_circle(x, y, r)
  for d = 0, 350, 10 do
    love.graphics.line((x + sin(d * rad) * r) * 560 / 750, (y + cos(d * rad) * r) * 750 / 1000,
                       (x + sin((d + 5) * rad) * r) * 560 / 750, (y + cos((d + 5) * rad) * r) * 750 / 1000)
  end
end

-- Saves the frame being drawn as dir/peer.png, then quits.
function save_shot(dir)
  love.graphics.captureScreenshot(function(data)
    local file = io.open(dir .. "/peer.png", "wb")
    file:write(data:encode("png"):getString())
    file:close()
    love.event.quit()
  end)
end
