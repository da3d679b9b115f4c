-- Run with the address space limited (ulimit -v): a native stack that cannot
-- be made is a memory error in the creating call, and the state goes on.

local ok, err = pcall(coroutine.create, function() end, 2147483632)
assert(not ok and err == "not enough memory", tostring(err))
ok, err = pcall(coroutine.wrap, function() end, 2147483632)
assert(not ok and err == "not enough memory", tostring(err))

-- Live coroutines at the default size until memory runs out: what a stack
-- costs them is the frames they hold, not its size, so tens of thousands
-- fit, and what runs out ends in a memory error.
local live = {}
repeat
  ok, err = pcall(function()
    local co = coroutine.create(function() coroutine.yield() end)
    assert(coroutine.resume(co))
    live[#live + 1] = co
  end)
until not ok or #live >= 200000
local n = #live
live = nil  -- memory is full: nothing else allocates until they are gone
collectgarbage()
assert(n >= 50000, n .. " live coroutines")
assert(ok or err:find("not enough memory", 1, true), tostring(err))
print(n .. " live coroutines" .. (ok and "" or " before the memory error"))

-- Once they are gone, everything allocates again and coroutines run.
local big = string.rep("x", 4 * 1024 * 1024)
local t = {}
for i = 1, 200000 do t[i] = i end
assert(io.open("/proc/self/status")):close()
assert(#big == 4 * 1024 * 1024 and #t == 200000)
big, t = nil, nil
local co = coroutine.create(function(a) pcall(coroutine.yield, a) return "done" end)
local _, v = coroutine.resume(co, 5)
local _, d = coroutine.resume(co)
assert(v == 5 and d == "done")
print("coroutine memory error: clean")
