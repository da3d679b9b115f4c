-- Run with the address space limited (ulimit -v): a native stack that cannot
-- be made is a memory error in the creating call, and the state goes on.

local ok, err = pcall(coroutine.create, function() end, 2147483632)
assert(not ok and err == "not enough memory", tostring(err))
ok, err = pcall(coroutine.wrap, function() end, 2147483632)
assert(not ok and err == "not enough memory", tostring(err))

-- Live coroutines at the default size until the address space runs out.
local live = {}
repeat
  ok, err = pcall(coroutine.create, function() coroutine.yield() end)
  if ok then
    coroutine.resume(err)
    live[#live + 1] = err
  end
until not ok or #live > 100000
assert(not ok and err == "not enough memory", tostring(err))
print(#live .. " live coroutines before the memory error")

-- Only coroutine creation failed: everything else still allocates.
local big = string.rep("x", 4 * 1024 * 1024)
local t = {}
for i = 1, 200000 do t[i] = i end
assert(io.open("/proc/self/status")):close()
assert(#big == 4 * 1024 * 1024 and #t == 200000)
big, t = nil, nil

-- Dropped ones are collected when a new stack is needed.
live = nil
local co = coroutine.create(function(a) pcall(coroutine.yield, a) return "done" end)
local _, v = coroutine.resume(co, 5)
local _, d = coroutine.resume(co)
assert(v == 5 and d == "done")
print("coroutine memory error: clean")
