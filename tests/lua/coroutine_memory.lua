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
  -- A leaked stack costs at least one touched page (4 KB) and two mappings.
  assert(rss - rss0 < 16 * 1024, p[1] .. ": resident size grew by " .. (rss - rss0) .. " KB")
  assert(maps - maps0 < 64, p[1] .. ": " .. (maps - maps0) .. " mappings left behind")
end
print("coroutine memory: bounded")
