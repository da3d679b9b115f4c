-- A minimal game: a title over a turning ring of dashes that fades in, counts frames for about
-- two seconds, reports, and ends itself.
local frames, elapsed = 0, 0

local title = Text_Make('Tarnwick')
title:Move(375, 300)
local ring = Circle_Make()
local fader = Fader_Make()
fader:SetLayer(1)

print("sample game started")

function loop(ms)
  frames = frames + 1
  elapsed = elapsed + ms
  ring:Move(375, 550, 150 + 20 * math.sin(elapsed / 200))
  fader:SetOpacity(math.max(0, 1 - elapsed / 1000))
  if elapsed >= 2000 then
    print(string.format("%d frames in %d ms", frames, elapsed))
    TriggerExit()
  end
end
