-- Native stacks are released: a hundred thousand coroutines created and
-- dropped (suspended deep in a C call, never started, or run to the end)
-- leave the resident size and the number of mappings where they were.

local function status()
  local f = assert(io.open("/proc/self/status"))
  local s = f:read("*a")
  f:close()
  local maps = 0
  for _ in io.lines("/proc/self/maps") do maps = maps + 1 end
  return tonumber(s:match("VmRSS:%s*(%d+)")), maps
end

local N = 100000
local patterns = {
  { "suspended in pcall", function(i)
      local co = coroutine.create(function() pcall(coroutine.yield, i) end)
      coroutine.resume(co)
    end },
  { "never started", function(i) coroutine.create(function() return i end) end },
  { "run to the end", function(i) coroutine.wrap(function(a) return a end)(i) end },
  { "ended by an error", function(i) coroutine.resume(coroutine.create(function() pcall(coroutine.yield); error("x") end)) end },
}

collectgarbage()
local rss0, maps0 = status()
for _, p in ipairs(patterns) do
  for i = 1, N do p[2](i) end
  collectgarbage()
  local rss, maps = status()
  print(string.format("%-20s rss %d KB (+%d), mappings %d (+%d)", p[1], rss, rss - rss0, maps, maps - maps0))
  -- Leaked frames cost a kilobyte or so each; the stacks of a size (16 of
  -- them, two mappings each with its guard page) stay for the next ones.
  assert(rss - rss0 < 16 * 1024, p[1] .. ": resident size grew by " .. (rss - rss0) .. " KB")
  assert(maps - maps0 < 256, p[1] .. ": " .. (maps - maps0) .. " mappings left behind")
end

-- A hundred thousand live coroutines at the default size, all suspended at
-- once, take far fewer memory mappings than the kernel allows a process, and
-- the rest of the process still allocates.
do
  local f = io.open("/proc/sys/vm/max_map_count")
  local cap = f and tonumber(f:read("*l")) or 65530
  if f then f:close() end
  collectgarbage()
  local rss0, maps0 = status()
  local live = {}
  for i = 1, N do
    local co = coroutine.create(function(a) return coroutine.yield(a) + 1 end)
    coroutine.resume(co, i)
    live[i] = co
  end
  local rss, maps = status()
  print(string.format("%d live coroutines: rss +%d KB (%.1f KB each), mappings %d (+%d) of %d",
    N, rss - rss0, (rss - rss0) / N, maps, maps - maps0, cap))
  assert(maps < cap / 4 * 3, "live coroutines take " .. maps - maps0 .. " mappings")
  local big = string.rep("x", 1024 * 1024)
  local t = {}
  for i = 1, N do t[i] = i end
  assert(io.open("/proc/self/status")):close()
  for i = 1, N, 997 do
    local ok, v = coroutine.resume(live[i], i)
    assert(ok and v == i + 1 and coroutine.status(live[i]) == "dead", v)
  end
end
print("coroutine memory: bounded")
