-- Round trip resume -> yield -> back, (a) a coroutine without a native stack
-- (negative size, stock Lua) against (b) one on its own native stack, in the
-- same run; then the memory an idle native-stack coroutine holds at the
-- default size.  Run: build/tarnwick-lua bench/coroutines.lua [rounds]

local rounds = tonumber(arg and arg[1]) or 2000000

local function roundtrip(size)
  local co = coroutine.create(function() while true do coroutine.yield() end end, size)
  local resume = coroutine.resume
  resume(co)
  local t0 = os.clock()
  for _ = 1, rounds do resume(co) end
  return (os.clock() - t0) / rounds
end

-- Alternate the two and keep the best of several passes of each.
local best_a, best_b = math.huge, math.huge
for _ = 1, 5 do
  best_a = math.min(best_a, roundtrip(-1))
  best_b = math.min(best_b, roundtrip(0))
end
print(string.format("(a) stock coroutine round trip:        %7.1f ns", best_a * 1e9))
print(string.format("(b) native-stack coroutine round trip: %7.1f ns", best_b * 1e9))
print(string.format("ratio (b)/(a): %.2f", best_b / best_a))

local function status()
  local f = io.open("/proc/self/status")
  if not f then return nil end
  local s = f:read("*a")
  f:close()
  return tonumber(s:match("VmRSS:%s*(%d+)")), tonumber(s:match("VmPTE:%s*(%d+)"))
end

local n = 2000
collectgarbage()
collectgarbage("stop")
local rss0, pte0 = status()
local kb0 = collectgarbage("count")
local live = {}
for i = 1, n do
  local co = coroutine.create(function() coroutine.yield() end)
  coroutine.resume(co)
  live[i] = co
end
local rss1, pte1 = status()
local kb1 = collectgarbage("count")
collectgarbage("restart")
if rss0 then
  print(string.format("idle native-stack coroutine at the default size: %.1f KB resident"
    .. " (%.1f KB of it Lua heap) + %.1f KB page tables",
    (rss1 - rss0) / n, (kb1 - kb0) / n, (pte1 - pte0) / n))
end
