-- A minimal game: counts frames for about two seconds, reports, and ends itself.
local frames, elapsed = 0, 0

print("sample game started")

function loop(ms)
  frames = frames + 1
  elapsed = elapsed + ms
  if elapsed >= 2000 then
    print(string.format("%d frames in %d ms", frames, elapsed))
    TriggerExit()
  end
end
