-- Coroutines on native stacks: yielding through C calls, the stack-size rules,
-- errors and overflows inside them.

local failures = 0
local function check(name, cond, detail)
  if not cond then
    failures = failures + 1
    print("FAIL " .. name .. (detail and (": " .. tostring(detail)) or ""))
  end
end

local BOUNDARY = "attempt to yield across metamethod/C-call boundary"

assert(coroutine.coco == true, "coroutine.coco must be true")

-- Each body yields from inside some C call and then uses what the resume
-- passed back; the second field is the body's final result.  Without a
-- native stack the same bodies end with (or return) the boundary error.
local yielders = {
  { "pcall", "inner:42", function()
      local ok, v = pcall(function() return "inner:" .. coroutine.yield("y") end)
      assert(ok, v)
      return v
    end },
  { "pcall catching an error after the yield", "caught", function()
      local ok, e = pcall(function() coroutine.yield("y"); error("boom") end)
      if not ok and e:find("boom") then return "caught" end
      error(e, 0)
    end },
  { "xpcall", "x42", function()
      local ok, v = xpcall(function() return "x" .. coroutine.yield("y") end, debug.traceback)
      return v
    end },
  { "__index", "idx42", function()
      local t = setmetatable({}, { __index = function(_, k) return k .. coroutine.yield("y") end })
      return t.idx
    end },
  { "__add", 43, function()
      local mt = { __add = function(a, b) return coroutine.yield("y") + 1 end }
      return setmetatable({}, mt) + 1
    end },
  { "__lt", "lt", function()
      local mt = { __lt = function() return coroutine.yield("y") == 42 end }
      local a, b = setmetatable({}, mt), setmetatable({}, mt)
      return (a < b) and "lt" or "ge"
    end },
  { "__tostring through tostring", "s42", function()
      return tostring(setmetatable({}, { __tostring = function() return "s" .. coroutine.yield("y") end }))
    end },
  { "table.sort comparator", "1,2,3,4", function()
      local t = { 3, 1, 4, 2 }
      table.sort(t, function(a, b) coroutine.yield("y"); return a < b end)
      return table.concat(t, ",")
    end },
  { "string.gsub callback", "<a42><b42>", function()
      return (string.gsub("ab", "%w", function(c) return "<" .. c .. coroutine.yield("y") .. ">" end))
    end },
  { "generic for iterator", "1,2", function()
      local n = 0
      local got = {}
      for v in function() coroutine.yield("y"); n = n + 1; if n <= 2 then return n end end do
        got[#got + 1] = v
      end
      return table.concat(got, ",")
    end },
  { "nested pcall inside a metamethod", "deep42", function()
      local t = setmetatable({}, { __index = function()
        local _, _, v = pcall(pcall, function() return "deep" .. coroutine.yield("y") end)
        return v
      end })
      return t.anything
    end },
}

-- Drives a coroutine to its end, answering every yield with 42.
local function drive(co)
  local ok, v = coroutine.resume(co)
  while ok and coroutine.status(co) == "suspended" do
    check("yielded value", v == "y", v)
    ok, v = coroutine.resume(co, 42)
  end
  return ok, v
end

for _, y in ipairs(yielders) do
  for _, size in ipairs({ 0, 1, 36864, 100000 }) do
    local ok, v = drive(coroutine.create(y[3], size))
    check(y[1] .. " (size " .. size .. ")", ok and v == y[2], v)
  end
  local _, v = drive(coroutine.create(y[3], -1))
  check(y[1] .. " (negative size refuses)", tostring(v):find(BOUNDARY, 1, true), v)
end

-- wrap takes the size too.
do
  local f = coroutine.wrap(function() return pcall(coroutine.yield, 1) end)
  check("wrap default yields across pcall", f() == 1)
  local ok, err = pcall(coroutine.wrap(function() return pcall(coroutine.yield, 1) end, -1))
  check("wrap negative refuses", ok and err == false)
end

-- A yield at the top of a negative-size coroutine is plain Lua 5.1.
do
  local co = coroutine.create(function(a) local b = coroutine.yield(a + 1); return b * 2 end, -1)
  local _, x = coroutine.resume(co, 1)
  local _, y = coroutine.resume(co, 5)
  check("stock yield", x == 2 and y == 10 and coroutine.status(co) == "dead")
end

-- Native functions as bodies need a native stack.
do
  check("native body", coroutine.wrap(select)("#", 1, 2, 3) == 3)
  local co = coroutine.create(coroutine.yield)
  local _, a, b = coroutine.resume(co, "p", "q")
  local _, c = coroutine.resume(co, "r")
  check("yield as the body", a == "p" and b == "q" and c == "r" and coroutine.status(co) == "dead")
  for _, bad in ipairs({ { print, -1 }, { nil }, { 1 }, { "f" }, { {} } }) do
    local ok, err = pcall(coroutine.create, bad[1], bad[2])
    check("bad body " .. tostring(bad[1]), not ok and err:find("bad argument #1", 1, true)
      and err:find("Lua function expected", 1, true), err)
    ok, err = pcall(coroutine.wrap, bad[1], bad[2])
    check("bad wrap body " .. tostring(bad[1]), not ok and err:find("Lua function expected", 1, true), err)
  end
end

-- Status and results while suspended deep in C calls.
do
  local inner
  local outer = coroutine.create(function()
    check("running inside", coroutine.running() ~= nil)
    pcall(function()
      inner = coroutine.create(function(o) return coroutine.status(o) end)
      local _, st = coroutine.resume(inner, coroutine.running())
      check("resumer is normal", st == "normal", st)
      coroutine.yield("mid", "pcall")
    end)
    return "end"
  end)
  local ok, a, b = coroutine.resume(outer)
  check("yield results", ok and a == "mid" and b == "pcall")
  check("suspended inside pcall", coroutine.status(outer) == "suspended")
  local ok2, r = coroutine.resume(outer)
  check("ends after pcall returns", ok2 and r == "end" and coroutine.status(outer) == "dead")
  local ok3, e = coroutine.resume(outer)
  check("dead stays dead", not ok3 and e == "cannot resume dead coroutine", e)
  local self
  self = coroutine.create(function() return coroutine.resume(self) end)
  local _, okself, eself = coroutine.resume(self)
  check("cannot resume running", okself == false and eself == "cannot resume running coroutine", eself)
end

-- Errors end the coroutine with the error value, whatever its type.
do
  local co = coroutine.create(function() pcall(coroutine.yield); error({ code = 7 }) end)
  coroutine.resume(co)
  local ok, e = coroutine.resume(co)
  check("error object", not ok and type(e) == "table" and e.code == 7)
  check("dead after error", coroutine.status(co) == "dead")
  local w = coroutine.wrap(function() pcall(coroutine.yield); error("wrapped") end)
  w()
  local ok2, msg = pcall(w)
  check("wrap propagates the error after a deep yield", not ok2 and msg:find("wrapped", 1, true), msg)
end

-- cstacksize: returns the default in force before the call.
do
  local original = coroutine.cstacksize()
  check("initial default", original == 0, original)
  check("100 returns previous", coroutine.cstacksize(100) == 0)
  check("100 became the minimum", coroutine.cstacksize() == 36864)
  check("negative only reads", coroutine.cstacksize(-5) == 36864 and coroutine.cstacksize() == 36864)
  check("1 became the minimum", coroutine.cstacksize(1) == 36864 and coroutine.cstacksize() == 36864)
  coroutine.cstacksize(36863)
  check("36863 became the minimum", coroutine.cstacksize() == 36864)
  coroutine.cstacksize(50001)
  check("larger sizes kept as given", coroutine.cstacksize() == 50001)
  -- coroutines made with the default now use it
  local ok, v = drive(coroutine.create(yielders[1][3]))
  check("default from cstacksize works", ok and v == "inner:42", v)
  check("0 restores the platform default", coroutine.cstacksize(0) == 50001 and coroutine.cstacksize() == 0)
end

-- A size an int cannot hold is an error, never a different size cut from it.
do
  local body = function() return 1 end
  for _, size in ipairs({ 2 ^ 31, 2 ^ 32 + 50000, -2 ^ 31 - 1, -2 ^ 32 - 5, 2 ^ 63, 0 / 0, 1 / 0 }) do
    for _, call in ipairs({
      { "create", function() return coroutine.create(body, size) end },
      { "wrap", function() return coroutine.wrap(body, size) end },
      { "cstacksize", function() return coroutine.cstacksize(size) end },
    }) do
      local ok, err = pcall(call[2])
      check(call[1] .. " with size " .. size, not ok and tostring(err):find("stack size out of range", 1, true), err)
    end
  end
  check("the default is unchanged", coroutine.cstacksize() == 0)
  for _, size in ipairs({ 2 ^ 31 - 1, -2 ^ 31 }) do
    local ok = pcall(coroutine.cstacksize, size)
    check("cstacksize takes the int limit " .. size, ok)
  end
  coroutine.cstacksize(0)
  local ok, v = coroutine.resume(coroutine.create(body, -2 ^ 31))
  check("the lowest int makes a stock coroutine", ok and v == 1, v)
end

-- A C-level recursion that outgrows a small native stack is a script error,
-- and the state stays usable.
do
  local deep = {
    { "pcall", function() local function r() local ok, e = pcall(r); if not ok then error(e, 0) end end r() end },
    { "__index", function() local t = setmetatable({}, {}); getmetatable(t).__index = function(t, k) return t[k] end; return t.x end },
    { "gsub", function() local function g(s) return (s:gsub(".", g)) end return g("ab") end },
    { "sort", function() local function cmp(a, b) table.sort({ 3, 2, 1 }, cmp); return a < b end table.sort({ 2, 1 }, cmp) end },
    { "tostring", function() local mt = {}; mt.__tostring = function(x) return tostring(x) end; return tostring(setmetatable({}, mt)) end },
    { "xpcall with traceback", function() local t = setmetatable({}, { __index = function(t, k) return t[k] end }); local ok, e = xpcall(function() return t.x end, debug.traceback); error(e, 0) end },
    { "stock coroutines nested", function() local function r() local ok, e = coroutine.resume(coroutine.create(r, -1)); error(e, 0) end r() end },
  }
  for _, d in ipairs(deep) do
    for _, size in ipairs({ 1, 0 }) do
      local ok, e = coroutine.resume(coroutine.create(d[2], size))
      check("overflow " .. d[1] .. " (size " .. size .. ")", not ok and
        (tostring(e):find("C stack overflow", 1, true) or tostring(e):find("error in error handling", 1, true)
         or tostring(e):find("pattern too complex", 1, true)), e)
    end
  end
  local ok, f, err = coroutine.resume(coroutine.create(function()
    return loadstring("return " .. string.rep("(", 190) .. "1" .. string.rep(")", 190))
  end, 1))
  check("deep nesting parsed on a small stack", ok and f == nil and err:find("chunk has too many syntax levels", 1, true), err)
  local ok2, v = drive(coroutine.create(yielders[1][3], 1))
  check("usable after overflows", ok2 and v == "inner:42", v)
end

-- A finalizer runs at whatever allocation collected: it cannot yield, on a
-- native stack as without one, and the refusal leaves the coroutine able to
-- yield afterwards.
do
  local function yielding_garbage(log)
    local p = newproxy(true)
    getmetatable(p).__gc = function() log[#log + 1] = "gc"; coroutine.yield("from a finalizer") end
  end
  for _, size in ipairs({ 0, 1, -1 }) do
    local log = {}
    local co = coroutine.create(function()
      yielding_garbage(log)
      local ok, e = pcall(collectgarbage)
      log[#log + 1] = ok and "collected" or e
      yielding_garbage(log)
      ok, e = pcall(function() for _ = 1, 1e6 do local _ = {} end end)  -- collects on its own
      log[#log + 1] = ok and "allocated" or e
      if size < 0 then return coroutine.yield("own") .. "!" end
      local _, v = pcall(coroutine.yield, "own")
      return v .. "!"
    end, size)
    local ok, v = coroutine.resume(co)
    check("finalizer yield refused (size " .. size .. ")", ok and v == "own" and log[1] == "gc"
      and log[2] == BOUNDARY and log[3] == "gc" and log[4] == BOUNDARY, table.concat(log, ", ") .. " / " .. tostring(v))
    local ok2, v2 = coroutine.resume(co, "back")
    check("yields after a refused finalizer (size " .. size .. ")", ok2 and v2 == "back!", v2)
  end
  -- A finalizer may still run coroutines of its own.
  local got
  local p = newproxy(true)
  getmetatable(p).__gc = function()
    local w = coroutine.wrap(function() pcall(coroutine.yield, "inner") return "done" end)
    got = w() .. "/" .. w()
  end
  p = nil
  local ok = coroutine.resume(coroutine.create(function() collectgarbage() end))
  check("coroutines inside a finalizer", ok and got == "inner/done", got)
end

-- Resuming, yielding and wrapping give exactly what they give without a
-- native stack: values each way, errors with their positions, refusals.
do
  local function show(...)
    local t = { select("#", ...) }
    for i = 1, select("#", ...) do t[#t + 1] = tostring((select(i, ...))) end
    return table.concat(t, " ")
  end
  local function transcript(size)
    local out = {}
    local function note(...) out[#out + 1] = show(...) end
    local co = coroutine.create(function(a, b)
      note(a, b)
      note(coroutine.yield(a + b, nil, "x"))
      note(coroutine.yield())
      error("body failed")
    end, size)
    note(coroutine.resume(co, 1, 2))
    note(coroutine.resume(co, "p", nil, "q"))
    note(coroutine.resume(co))
    note(coroutine.resume(co))
    local outer
    outer = coroutine.create(function()
      note(coroutine.resume(outer))
      local inner = coroutine.create(function() note(coroutine.resume(outer)) end, size)
      note(coroutine.resume(inner))
      coroutine.yield("after")
    end, size)
    note(coroutine.resume(outer))
    local w = coroutine.wrap(function(...)
      note(...)
      note(coroutine.yield(...))
      error({ "not a string" })
    end, size)
    note(w(3, nil))
    note(pcall(w, 4))
    local w2 = coroutine.wrap(function() error("wrapped failed") end, size)
    note(pcall(w2))
    note(pcall(w2))
    local w3 = coroutine.wrap(function() error("level 0", 0) end, size)
    note(pcall(w3))
    return table.concat(out, "\n")
  end
  local stock, native = transcript(-1), transcript(0)
  check("native resume and yield give what stock ones give",
    stock:gsub("table: %S+", "table") == native:gsub("table: %S+", "table"),
    "\nstock:\n" .. stock .. "\nnative:\n" .. native)
  check("the transcript has the errors", native:find("body failed", 1, true) and
    native:find("cannot resume dead coroutine", 1, true) and native:find("cannot resume running coroutine", 1, true)
    and native:find("cannot resume normal coroutine", 1, true), native)
end

-- Far more coroutines than a stack size has stacks for, all suspended deep
-- in C calls at once and driven in turn, each its own way: every one keeps
-- its own frames, whichever ran in between and however deep.
do
  local live = {}
  for round = 1, 6 do
    for i, y in ipairs(yielders) do
      live[#live + 1] = { y = y, co = coroutine.create(y[3], round % 2 == 0 and 0 or 36864) }
    end
  end
  -- in between, a deep C-level recursion on every stack the others use, and
  -- one that runs out of a small stack
  local function deep(n) if n == 0 then return 0 end return select(2, pcall(deep, n - 1)) + 1 end
  local function overflow()
    local function r() return pcall(r) end
    local results = { r() }
    return #results, results[#results]
  end
  local pending, turn = #live, 0
  while pending > 0 do
    turn = turn + 1
    for i = 1 + turn % 3, #live, 1 + turn % 2 do
      local c = live[i]
      if not c.done then
        local ok, v = coroutine.resume(c.co, 42)
        if coroutine.status(c.co) == "dead" then
          c.done = true
          pending = pending - 1
          check("interleaved " .. c.y[1], ok and v == c.y[2], v)
        else
          check("interleaved " .. c.y[1] .. " yields", ok and v == "y", v)
          check("deep recursion in between", coroutine.wrap(deep)(100) == 100)
          local n, err = coroutine.wrap(overflow, 36864)()
          check("overflow in between", n < 180 and tostring(err):find("C stack overflow", 1, true), err)
        end
      end
    end
    if turn > 1000 then check("interleaved coroutines end", false) break end
  end
end

-- A chain of coroutines each resuming the next from inside a C call, deeper
-- than there are stacks, and values passed down and back up through all of
-- them, several times; then each one resumed by a different coroutine.
do
  local N = 40
  local chain = {}
  for i = N, 1, -1 do
    local nxt = chain[i + 1]
    chain[i] = coroutine.create(function(v)
      while true do
        if nxt then
          local _, ok, r = pcall(coroutine.resume, nxt, v + 1)
          v = coroutine.yield(ok and r .. "," .. i)
        else
          v = coroutine.yield(tostring(v))
        end
      end
    end)
  end
  -- what chain[j] resumed with v gives
  local function expected(j, v)
    local parts = { tostring(v + N - j) }
    for i = N - 1, j, -1 do parts[#parts + 1] = i end
    return table.concat(parts, ",")
  end
  for pass = 1, 3 do
    local ok, r = coroutine.resume(chain[1], pass * 100)
    check("chain pass " .. pass, ok and r == expected(1, pass * 100), r)
  end
  for j = N, 1, -1 do
    local r = coroutine.wrap(function()
      local ok, r = coroutine.resume(chain[j], 1000)
      return ok and r
    end)()
    check("chain resumed by another coroutine " .. j, r == expected(j, 1000), r)
  end
end

-- A dropped coroutine suspended deep in C calls is collected.
do
  local weak = setmetatable({}, { __mode = "k" })
  for i = 1, 10 do
    local co = coroutine.create(yielders[4][3])
    coroutine.resume(co)
    weak[co] = true
  end
  collectgarbage()
  collectgarbage()
  check("suspended coroutines collected", next(weak) == nil)
end

if failures > 0 then error(failures .. " coroutine case(s) failed") end
print("coroutines: all cases passed")
