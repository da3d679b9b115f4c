-- Coroutines on native stacks of the default size against stock ones
-- (negative size), side by side in one run:
--   - round trip resume -> yield -> back, with one coroutine and with 1 000
--     resumed in turn, median of 21 short passes, stock and native in turn;
--   - 100 000 created and collected, with and without running each to its end;
--   - created, resumed once and kept alive (as a game keeps one an enemy), 1 000
--     and 100 000 of them, each count in fresh processes, stock and native in
--     turn, median of 5; and the resident size of the 100 000 live ones.
-- How many live ones fit in a limited address space: coroutine_limit.sh.
-- Run: build/tarnwick-lua bench/coroutines.lua [round trips a pass]

-- A child run: `live <count> <size>' prints the processor seconds taken to
-- create, resume once and keep <count> coroutines, and the resident size then.
if arg and arg[1] == "live" then
  local n, size = tonumber(arg[2]), tonumber(arg[3])
  local body = function() coroutine.yield() end
  local live = {}
  collectgarbage()
  local t0 = os.clock()
  for i = 1, n do
    local co = coroutine.create(body, size)
    coroutine.resume(co)
    live[i] = co
  end
  local t = os.clock() - t0
  local f = assert(io.open("/proc/self/status"))
  local rss = f:read("*a"):match("VmRSS:%s*(%d+)")
  f:close()
  print(t, rss)
  return
end

local f = io.open("/proc/loadavg")
print("load average before: " .. (f and f:read("*l") or "?"))
if f then f:close() end

local rounds = tonumber(arg and arg[1]) or 200000

-- The round trip with `n' coroutines resumed in turn, as a game resumes one
-- a game object each frame: beyond the stacks a size has, every switch to
-- one copies its frames back in place.
local function roundtrip(size, n)
  local cos = {}
  local resume = coroutine.resume
  for i = 1, n do
    cos[i] = coroutine.create(function() while true do coroutine.yield() end end, size)
    resume(cos[i])
  end
  local t0 = os.clock()
  for _ = 1, rounds / n do
    for i = 1, n do resume(cos[i]) end
  end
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
for _, n in ipairs({ 1, 1000 }) do
  local a, b, ratio = {}, {}, {}
  for i = 1, 21 do
    if i % 2 == 1 then
      a[i] = roundtrip(-1, n)
      b[i] = roundtrip(0, n)
    else
      b[i] = roundtrip(0, n)
      a[i] = roundtrip(-1, n)
    end
    ratio[i] = b[i] / a[i]
  end
  print(string.format("round trip, %d coroutine(s) in turn: (a) stock %.1f ns, (b) native %.1f ns,"
    .. " ratio %.2f (median of 21 passes of %d; passes from %.2f to %.2f)", n, median(a) * 1e9,
    median(b) * 1e9, median(ratio), rounds, math.min(unpack(ratio)), math.max(unpack(ratio))))
end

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

local function child(n, size)
  local p = assert(io.popen(string.format("%q %q live %d %d", arg[-1], arg[0], n, size)))
  local t, rss = p:read("*n", "*n")
  p:close()
  return t, rss
end

for _, n in ipairs({ 1000, 100000 }) do
  local a, b, ratio, rss_a, rss_b = {}, {}, {}, {}, {}
  for i = 1, 5 do
    if i % 2 == 1 then
      a[i], rss_a[i] = child(n, -1)
      b[i], rss_b[i] = child(n, 0)
    else
      b[i], rss_b[i] = child(n, 0)
      a[i], rss_a[i] = child(n, -1)
    end
    ratio[i] = b[i] / a[i]
  end
  print(string.format("%d created + resumed once + kept: (a) %.2f us, (b) %.2f us each, ratio %.2f"
    .. " (median of 5 runs; from %.2f to %.2f)", n, median(a) / n * 1e6, median(b) / n * 1e6,
    median(ratio), math.min(unpack(ratio)), math.max(unpack(ratio))))
  if n == 100000 then
    print(string.format("%d live, resident size of the process: (a) %.1f MB, (b) %.1f MB, ratio %.2f",
      n, median(rss_a) / 1024, median(rss_b) / 1024, median(rss_b) / median(rss_a)))
  end
end

f = io.open("/proc/loadavg")
print("load average after: " .. (f and f:read("*l") or "?"))
if f then f:close() end
