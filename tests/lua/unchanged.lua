-- Plain Lua 5.1 behaviour around the changed parts of the interpreter:
-- break, return, upvalues, errors and stock coroutines.

-- break leaves only the innermost loop, in every kind of loop
local t = {}
for i = 1, 3 do
  for j = 1, 3 do if j == 2 then break end t[#t + 1] = i .. j end
  local k = 0
  while true do k = k + 1; if k == 2 then break end end
  repeat t[#t + 1] = "r" break until false
  for _, v in ipairs({ "a", "b" }) do if v == "b" then break end t[#t + 1] = v end
end
assert(table.concat(t, " ") == "11 r a 21 r a 31 r a", table.concat(t, " "))

-- break closes the upvalues of the locals it leaves
local fs = {}
for i = 1, 3 do
  local x = i
  fs[i] = function() x = x + 10; return x end
  if i == 2 then break end
end
assert(#fs == 2 and fs[1]() == 11 and fs[1]() == 21 and fs[2]() == 12)

-- every pass gets fresh locals; closures of one pass share them
local get, set = {}, {}
for i = 1, 3 do
  local v = i
  get[i] = function() return v end
  set[i] = function(n) v = n end
end
set[2](20)
assert(get[1]() == 1 and get[2]() == 20 and get[3]() == 3)

-- an upvalue shared by two closures outlives its block
local inc, read
do
  local n = 0
  inc = function() n = n + 1 end
  read = function() return n end
end
inc(); inc()
assert(read() == 2)

-- return from inside nested loops, with multiple values and varargs
local function find(m, want)
  for i = 1, #m do
    for j = 1, #m[i] do
      if m[i][j] == want then return i, j end
    end
  end
  return nil
end
local a, b = find({ { 1, 2 }, { 3, 4 } }, 4)
assert(a == 2 and b == 2 and find({}, 1) == nil)
local function pass(...) return select("#", ...), ... end
local n, x, y = pass(nil, 5)
assert(n == 2 and x == nil and y == 5)

-- deep tail calls do not grow the stack
local function count(k) if k == 0 then return "done" end return count(k - 1) end
assert(count(100000) == "done")

-- errors: positions, levels, non-string values, handlers
local ok, e = pcall(error, "plain", 0)
assert(not ok and e == "plain")
ok, e = pcall(function() error("here") end)
assert(not ok and e:find("^.-unchanged%.lua:%d+: here$"), e)
local function lvl2() error("caller's fault", 2) end
local line
ok, e = pcall(function() line = debug.getinfo(1, "l").currentline; lvl2() end)
assert(not ok and e:find(":" .. line .. ": caller's fault", 1, true), e)
ok, e = pcall(error, { code = 3 })
assert(not ok and e.code == 3)
ok, e = xpcall(function() local z = nil; return z.field end, function(m) return "handled: " .. m end)
assert(not ok and e:find("^handled: .*attempt to index local 'z' %(a nil value%)"), e)
ok, e = pcall(function() return 1 + {} end)
assert(not ok and e:find("attempt to perform arithmetic on a table value", 1, true), e)
assert(select(2, loadstring("x = = 1", "=chunk")) == "chunk:1: unexpected symbol near '='")
assert(select(2, loadstring("for i = 1 do end", "=chunk")) == "chunk:1: ',' expected near 'do'")
assert(select(2, loadstring("while true do break; x() end", "=chunk")) == "chunk:1: 'end' expected near 'x'")

-- stock coroutine semantics
local co = coroutine.create(function(p, q)
  local r = coroutine.yield(p + q)
  local s, u = coroutine.yield(r * 2)
  return s .. u
end)
local o1, v1 = coroutine.resume(co, 1, 2)
local o2, v2 = coroutine.resume(co, 10)
local o3, v3 = coroutine.resume(co, "a", "b")
assert(o1 and v1 == 3 and o2 and v2 == 20 and o3 and v3 == "ab")
assert(coroutine.status(co) == "dead")
assert(coroutine.running() == nil)
ok, e = pcall(coroutine.yield, 1)
assert(not ok and e == "attempt to yield across metamethod/C-call boundary", e)
local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)
assert(gen() == 1 and gen() == 2 and gen() == 3)
ok, e = pcall(coroutine.wrap(function() error("inside") end))
assert(not ok and e:find("inside", 1, true))

print("unchanged: all cases passed")
