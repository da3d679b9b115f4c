-- Round trip resume -> yield -> back, and creating and dropping coroutines,
-- (a) without a native stack (negative size, stock Lua) against (b) on a
-- native stack of the default size, in the same run; then the memory and
-- the memory mappings an idle native-stack coroutine holds at the default
-- size.  Run: build/tarnwick-lua bench/coroutines.lua [round trips a pass]

local rounds = tonumber(arg and arg[1]) or 200000

local function roundtrip(size)
  local co = coroutine.create(function() while true do coroutine.yield() end end, size)
  local resume = coroutine.resume
  resume(co)
  local t0 = os.clock()
  for _ = 1, rounds do resume(co) end
  return (os.clock() - t0) / rounds
end

local function median(t)
  local s = {}
  for i, v in ipairs(t) do s[i] = v end
  table.sort(s)
  return s[math.floor(#s / 2) + 1]
end

-- Many short passes, the two in turn (each first every other time); the
-- median of the passes' ratios leaves out the passes another process upset.
local a, b, ratio = {}, {}, {}
for i = 1, 21 do
  if i % 2 == 1 then
    a[i] = roundtrip(-1)
    b[i] = roundtrip(0)
  else
    b[i] = roundtrip(0)
    a[i] = roundtrip(-1)
  end
  ratio[i] = b[i] / a[i]
end
print(string.format("(a) stock coroutine round trip:        %7.1f ns", median(a) * 1e9))
print(string.format("(b) native-stack coroutine round trip: %7.1f ns", median(b) * 1e9))
print(string.format("ratio (b)/(a): %.2f (median of 21 passes of %d; passes from %.2f to %.2f)",
  median(ratio), rounds, math.min(unpack(ratio)), math.max(unpack(ratio))))

-- 100 000 coroutines created and collected; with `run', each also runs to
-- its end in between.
local body = function() end
local function createdrop(size, run)
  collectgarbage()
  local t0 = os.clock()
  for _ = 1, 100000 do
    local co = coroutine.create(body, size)
    if run then coroutine.resume(co) end
  end
  collectgarbage()
  return os.clock() - t0
end

for _, run in ipairs({ false, true }) do
  local best_a, best_b = math.huge, math.huge
  for _ = 1, 5 do
    best_a = math.min(best_a, createdrop(-1, run))
    best_b = math.min(best_b, createdrop(0, run))
  end
  print(string.format("100 000 create%s + collect: (a) %.3f s, (b) %.3f s, ratio %.2f",
    run and " + run" or "", best_a, best_b, best_b / best_a))
end

local function status()
  local f = io.open("/proc/self/status")
  if not f then return nil end
  local s = f:read("*a")
  f:close()
  local maps = 0
  for _ in io.lines("/proc/self/maps") do maps = maps + 1 end
  return tonumber(s:match("VmRSS:%s*(%d+)")), tonumber(s:match("VmPTE:%s*(%d+)")), maps
end

-- The first 16 000 or so stacks get guard pages (two mappings each), the
-- rest share mappings.
for _, n in ipairs({ 10000, 100000 }) do
  collectgarbage()
  collectgarbage("stop")
  local rss0, pte0, maps0 = status()
  local kb0 = collectgarbage("count")
  local live = {}
  for i = 1, n do
    local co = coroutine.create(function() coroutine.yield() end)
    coroutine.resume(co)
    live[i] = co
  end
  local rss1, pte1, maps1 = status()
  local kb1 = collectgarbage("count")
  if rss0 then
    print(string.format("%d idle native-stack coroutines at the default size, each: %.1f KB resident"
      .. " (%.1f KB of it Lua heap) + %.1f KB page tables, %.2f mappings",
      n, (rss1 - rss0) / n, (kb1 - kb0) / n, (pte1 - pte0) / n, (maps1 - maps0) / n))
  end
  live = nil
  collectgarbage("restart")
end
