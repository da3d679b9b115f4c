-- Every kind of C-level recursion the interpreter and its libraries have, run
-- inside coroutines on native stacks from the smallest size up, starting at
-- several depths: each run ends normally with the result it has on a large
-- stack, or with an error whose text is one of the interpreter's own depth
-- errors.  A run that overflows its stack kills this process (no guard page
-- is ever reached when the checks hold).

local failures = 0
local function check(name, cond, detail)
  if not cond then
    failures = failures + 1
    print("FAIL " .. name .. (detail and (": " .. tostring(detail)) or ""))
  end
end

local DEPTH_ERRORS = {
  "C stack overflow",
  "pattern too complex",
  "chunk has too many syntax levels",
  "code too deep",
  "error in error handling",
}
local function depth_error(e)
  for _, text in ipairs(DEPTH_ERRORS) do
    if tostring(e):find(text, 1, true) then return true end
  end
  return false
end

local function endless(mt)
  return setmetatable({}, mt)
end

local function nested_source(n, open, close, middle)
  return "return " .. open:rep(n) .. middle .. close:rep(n)
end

-- nested about as deep as the parser allows, parsed on the main stack
DEEP_FUNCTION = assert(loadstring(nested_source(95, "function() return ", " end", "7")))

-- name | the body | its result on a large stack (nil: it always ends with a
-- depth error)
local kinds = {
  { "pattern matcher", function()
      return string.match(("a"):rep(900), ("a?"):rep(900))
    end, ("a"):rep(900) },
  { "pattern matcher in gmatch", function()
      local n = 0
      for _ in string.gmatch(("ab"):rep(300), ("a?b?"):rep(300)) do n = n + 1 end
      return n
    end, 2 },
  { "gsub callbacks", function()
      local function g(s) return (s:gsub(".", g)) end
      return g("ab")
    end },
  { "sort comparators", function()
      local function cmp(a, b) table.sort({ 3, 2, 1 }, cmp); return a < b end
      table.sort({ 2, 1 }, cmp)
    end },
  { "__index functions", function()
      local t = endless({ __index = function(t, k) return t[k] end })
      return t.x
    end },
  { "__newindex functions", function()
      local t = endless({ __newindex = function(t, k, v) t[k] = v end })
      t.x = 1
    end },
  { "__concat chains", function()
      local mt = {}
      mt.__concat = function(a, b) return a .. b end
      return endless(mt) .. "x"
    end },
  { "__concat of nested values", function()
      local mt = {}
      mt.__concat = function(a, b) return a.child and (a.child .. b) or "leaf" .. b end
      local v = setmetatable({}, mt)
      for _ = 1, 150 do v = setmetatable({ child = v }, mt) end
      return v .. "!"
    end, "leaf!" },
  { "__eq and __lt", function()
      local mt = {}
      mt.__lt = function(a, b) return a < b end
      return endless(mt) < endless(mt)
    end },
  { "tostring of nested values", function()
      local mt = {}
      mt.__tostring = function(v) return v.child and "(" .. tostring(v.child) .. ")" or "leaf" end
      local v = setmetatable({}, mt)
      for _ = 1, 150 do v = setmetatable({ child = v }, mt) end
      return #tostring(v)
    end, 304 },
  { "tostring recursion", function()
      local mt = {}
      mt.__tostring = function(x) return tostring(x) end
      return tostring(endless(mt))
    end },
  { "pcall", function()
      local function r() local ok, e = pcall(r); if not ok then error(e, 0) end end
      r()
    end },
  { "xpcall with a traceback", function()
      local t = endless({ __index = function(t, k) return t[k] end })
      local ok, e = xpcall(function() return t.x end, debug.traceback)
      assert(not ok)
      return e:match("^[^\n]*C stack overflow\nstack traceback:\n") ~= nil
    end, true },
  { "xpcall handler that fails", function()
      local ok, e = xpcall(function() local t = endless({ __index = function(t, k) return t[k] end }); return t.x end,
        function(m) error("again") end)
      error(e, 0)
    end },
  { "error objects through handlers", function()
      local function r(n) local ok, e = xpcall(function() return r(n + 1) end, function(m) return m end); error(e, 0) end
      r(1)
    end },
  { "stock coroutines nested", function()
      local function r() local ok, e = coroutine.resume(coroutine.create(r, -1)); error(e, 0) end
      r()
    end },
  { "load with a reader", function()
      local function reader() local _, e = load(reader); error(e, 0) end
      local _, e = load(reader)
      error(e, 0)
    end },
  { "parser: parentheses", function()
      return assert(loadstring(nested_source(190, "(", ")", "1")))()
    end, 1 },
  { "parser: table constructors", function()
      return #assert(loadstring(nested_source(190, "{", "}", "")))()
    end, 1 },
  { "parser: nested functions", function()
      local f = assert(loadstring(nested_source(60, "function() return ", " end", "7")))
      for _ = 1, 61 do f = f() end
      return f
    end, 7 },
  { "parser: blocks", function()
      return assert(loadstring(("do "):rep(190) .. "return 3" .. (" end"):rep(190)))()
    end, 3 },
  { "parser: assignment", function()
      local targets = { "local t = {} t[1]" }
      for i = 2, 180 do targets[i] = "t[" .. i .. "]" end
      return assert(loadstring(table.concat(targets, ",") .. " = 1, 2 return t[1] + t[2]"))()
    end, 3 },
  { "binary chunks", function()
      local g = assert(loadstring(string.dump(DEEP_FUNCTION)))
      for _ = 1, 96 do g = g() end
      return g
    end, 7 },
}

-- Library functions with large frames, called right where the next C call
-- would fail: they must still have room.
local LEAVES = {
  function() return string.format("%99.99f|%-99s|%q", 1e308, "x", ("\0\n"):rep(40)) end,
  function() return string.rep("xy", 50000, "") end,
  function() return ("abc"):rep(3000):upper():gsub("B", "b") end,
  function() return table.concat({ ("x"):rep(9000), 1, 2.5 }, ",") end,
  function() return os.date("%c %Y-%m-%d"), tostring(1 / 3), tostring({}) end,
  function() return debug.traceback("x", 1) end,
  function() return pcall(error, { "object" }) end,
  function() return string.find(("a"):rep(100) .. "b", "(a+)(b)") end,
}
table.insert(kinds, { "library functions at the limit", function()
  -- (after an error handler ran at the limit: the limit is back in place)
  local t = endless({ __index = function(t, k) return t[k] end })
  xpcall(function() return t.x end, debug.traceback)
  local deepest = 0
  local function r(n)
    local ok, e = pcall(r, n + 1)
    if not ok and n > deepest then
      deepest = n
      for _, leaf in ipairs(LEAVES) do leaf() end
    end
    if not ok then error(e, 0) end
  end
  local ok, e = pcall(r, 1)
  return ok or depth_error(e)
end, true })

-- The same functions in an error handler, at every depth down to the limit.
table.insert(kinds, { "library functions in error handlers", function()
  local function handler(m)
    for _, leaf in ipairs(LEAVES) do leaf() end
    return string.format("%q", (string.gsub(m, "o", "0")))
  end
  local function r(n)
    local ok, e = xpcall(function() error("boom") end, handler)
    local plain = not ok and e:gsub("0", "o")
    assert(plain and (plain:find("boom", 1, true) or depth_error(plain)), e)
    ok, e = pcall(r, n + 1)
    error(e, 0)
  end
  r(1)
end })

-- Runs `body' on a native stack of `size' bytes, under `pad[1]' gsub
-- callbacks (large frames, one C call each) and `pad[2]' pcalls (small ones).
local function run(body, size, pad)
  local function padded(gsubs, pcalls)
    if gsubs > 0 then
      local results
      string.gsub("x", "x", function() results = { pcall(padded, gsubs - 1, pcalls) } end)
      if not results[1] then error(results[2], 0) end
      return unpack(results, 2)
    end
    if pcalls == 0 then return body() end
    local results = { pcall(padded, 0, pcalls - 1) }
    if not results[1] then error(results[2], 0) end
    return unpack(results, 2)
  end
  return coroutine.resume(coroutine.create(function() return padded(pad[1], pad[2]) end, size))
end

local sizes = { 0, 1024 * 1024, 128 * 1024 }
for size = 36864, 36864 + 8 * 4096, 4096 do sizes[#sizes + 1] = size end
local function sweep(regime)
  for _, k in ipairs(kinds) do
    local name, body, result = k[1], k[2], k[3]
    for _, size in ipairs(sizes) do
      for pad = 0, 17 do
        local gsubs, pcalls = math.floor(pad / 6), pad % 6
        local ok, v = run(body, size, { gsubs, pcalls })
        local label = name .. " (" .. regime .. ", size " .. size .. ", under " .. gsubs .. " gsub and " .. pcalls .. " pcall)"
        if ok then
          check(label, result ~= nil and v == result, v)
        else
          check(label, depth_error(v), v)
        end
      end
    end
    -- On the default stack it ends as on the main stack.
    local ok, v = run(body, 0, { 0, 0 })
    local okm, vm = pcall(body)
    check(name .. " as on the main stack", ok == okm and (ok and v == vm or (not ok and depth_error(v) and depth_error(vm))), v)
  end
end

sweep("alone")

-- Thousands of coroutines suspended at once, on the stacks the runs use
-- (their frames set aside while the runs have them): the same runs leave
-- every one intact, and more suspended ones take no more memory mappings.
local function mappings()
  local n = 0
  for _ in io.lines("/proc/self/maps") do n = n + 1 end
  return n
end
do
  local neighbours = {}
  local function add(n)
    for i = #neighbours + 1, #neighbours + n do
      neighbours[i] = coroutine.create(function(a) local b = coroutine.yield() return a + b end, 1)
      coroutine.resume(neighbours[i], i)
    end
  end
  add(5000)
  local before = mappings()
  add(640)
  check("suspended coroutines take no mappings", mappings() - before < 40, mappings() - before)
  sweep("beside suspended ones")
  for i, co in ipairs(neighbours) do
    local ok, v = coroutine.resume(co, 1)
    if not (ok and v == i + 1) then
      check("neighbour " .. i .. " intact", false, v)
      break
    end
  end
end

-- The state stays usable after all of that.
do
  local co = coroutine.create(function(a) return pcall(coroutine.yield, a) end, 1)
  local _, a = coroutine.resume(co, 5)
  local _, okp, b = coroutine.resume(co, 6)
  check("usable afterwards", a == 5 and okp and b == 6)
end

if failures > 0 then error(failures .. " overflow case(s) failed") end
print("coroutine overflow: all cases ended cleanly")
