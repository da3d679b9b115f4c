-- The `continue` statement: where each kind of loop sends it, what it closes,
-- and what the compiler refuses.

local failures = 0

local function show(v)
  if type(v) ~= "table" then return tostring(v) end
  local parts = {}
  for i = 1, #v do parts[i] = show(v[i]) end
  return "{" .. table.concat(parts, ",") .. "}"
end

local function expect(name, got, want)
  if show(got) ~= show(want) then
    failures = failures + 1
    print("FAIL " .. name .. ": got " .. show(got) .. ", want " .. show(want))
  end
end

-- Each case is a chunk that returns the observed sequence.
local cases = {
  { "numeric for skips even", {1, 3, 5}, [[
    local t = {}
    for i = 1, 5 do if i % 2 == 0 then continue end; t[#t + 1] = i end
    return t ]] },
  { "numeric for with negative step", {5, 3, 1}, [[
    local t = {}
    for i = 5, 1, -1 do if i % 2 == 0 then continue end t[#t + 1] = i end
    return t ]] },
  { "numeric for continue on last pass ends the loop", {1, 2, 3, "after"}, [[
    local t = {}
    for i = 1, 4 do if i == 4 then continue end t[#t + 1] = i end
    t[#t + 1] = "after"
    return t ]] },
  { "generic for over ipairs", {"a", "c"}, [[
    local t = {}
    for _, v in ipairs({"a", "b", "c"}) do if v == "b" then continue end t[#t + 1] = v end
    return t ]] },
  { "generic for over a stateful iterator calls it again", {1, 2, 4}, [[
    local calls, t = 0, {}
    local function it() calls = calls + 1; if calls <= 4 then return calls end end
    for v in it do if v == 3 then continue end t[#t + 1] = v end
    assert(calls == 5)
    return t ]] },
  { "generic for over pairs visits every key", 3, [[
    local n = 0
    for k in pairs({x = 1, y = 2, z = 3, w = 4}) do if k == "w" then continue end n = n + 1 end
    return n ]] },
  { "while re-tests the condition", {1, 3, 5}, [[
    local i, t = 0, {}
    while i < 5 do
      i = i + 1
      if i % 2 == 0 then continue end
      t[#t + 1] = i
    end
    return t ]] },
  { "while whose condition turns false on continue", {"x"}, [[
    local go, t = true, {}
    while go do go = false; t[#t + 1] = "x"; continue end
    return t ]] },
  { "repeat evaluates the condition", {1, 3, 5}, [[
    local i, t = 0, {}
    repeat
      i = i + 1
      if i % 2 == 0 then continue end
      t[#t + 1] = i
    until i >= 5
    return t ]] },
  { "repeat: continue with a true condition leaves", {1}, [[
    local t = {}
    repeat t[#t + 1] = #t + 1; if true then continue end; t[#t + 1] = "no" until true
    return t ]] },
  { "repeat: continue with a false condition repeats", 3, [[
    local n = 0
    repeat n = n + 1; if n == 3 then break end; continue until false
    return n ]] },
  { "repeat: the condition sees a body local", {1, 2, 3}, [[
    local i, t = 0, {}
    repeat
      i = i + 1
      local done = i >= 3
      t[#t + 1] = i
      if not done then continue end
    until done
    return t ]] },
  { "inside do ... end continues the loop", {1, 3}, [[
    local t = {}
    for i = 1, 3 do do if i == 2 then continue end end t[#t + 1] = i end
    return t ]] },
  { "inside if/elseif/else branches", {"odd1", "three", "odd5"}, [[
    local t = {}
    for i = 1, 5 do
      if i == 3 then t[#t + 1] = "three"; continue
      elseif i % 2 == 0 then continue
      else t[#t + 1] = "odd" .. i end
    end
    return t ]] },
  { "nested loops continue the inner one", {"1a", "1c", "2a", "2c"}, [[
    local t = {}
    for i = 1, 2 do
      for _, c in ipairs({"a", "b", "c"}) do
        if c == "b" then continue end
        t[#t + 1] = i .. c
      end
    end
    return t ]] },
  { "continue in the outer loop after an inner loop", {1, 3}, [[
    local t = {}
    for i = 1, 3 do
      local j = 0
      while j < 2 do j = j + 1 end
      if i == 2 then continue end
      t[#t + 1] = i
    end
    return t ]] },
  { "break still leaves the innermost loop", {1, 2, 11, 12}, [[
    local t = {}
    for i = 0, 10, 10 do
      for j = 1, 5 do if j == 3 then break end t[#t + 1] = i + j end
    end
    return t ]] },
  { "a function inside a loop has its own loops", {1, 2, 4}, [[
    local t = {}
    for i = 1, 1 do
      local f = function() for j = 1, 4 do if j == 3 then continue end t[#t + 1] = j end end
      f()
    end
    return t ]] },
  { "trailing semicolon after continue", {2}, [[
    local t = {}
    for i = 1, 2 do if i == 1 then continue; end t[#t + 1] = i end
    return t ]] },
  { "the string key \"continue\" still works", 7, [[
    local t = {}
    t["continue"] = 7
    return t["continue"] ]] },
}

for _, c in ipairs(cases) do
  local f, err = loadstring(c[3], c[1])
  if not f then
    failures = failures + 1
    print("FAIL " .. c[1] .. ": " .. err)
  else
    local ok, got = pcall(f)
    if not ok then
      failures = failures + 1
      print("FAIL " .. c[1] .. ": " .. tostring(got))
    else
      expect(c[1], got, c[2])
    end
  end
end

-- Closures made before a `continue` keep the loop variable of their own pass,
-- in every kind of loop.
do
  local fs = {}
  for i = 1, 4 do
    fs[#fs + 1] = function() return i end
    if i % 2 == 0 then continue end
    local _ = i
  end
  expect("numeric for closures", {fs[1](), fs[2](), fs[3](), fs[4]()}, {1, 2, 3, 4})

  fs = {}
  for _, v in ipairs({"a", "b", "c"}) do
    fs[#fs + 1] = function() return v end
    if v ~= "c" then continue end
  end
  expect("generic for closures", {fs[1](), fs[2](), fs[3]()}, {"a", "b", "c"})

  fs = {}
  local n = 0
  while n < 3 do
    n = n + 1
    local k = n * 10
    fs[#fs + 1] = function() k = k + 1; return k end
    if n < 3 then continue end
  end
  expect("while closures", {fs[1](), fs[2](), fs[3](), fs[1]()}, {11, 21, 31, 12})

  fs = {}
  n = 0
  repeat
    n = n + 1
    local k = n
    fs[#fs + 1] = function() return k end
    if n < 3 then continue end
  until n >= 3
  expect("repeat closures", {fs[1](), fs[2](), fs[3]()}, {1, 2, 3})

  -- The captured local lives in a block nested inside the loop body.
  fs = {}
  for i = 1, 3 do
    do
      local j = i * 2
      fs[#fs + 1] = function() return j end
      if i < 3 then continue end
    end
  end
  expect("nested block closures", {fs[1](), fs[2](), fs[3]()}, {2, 4, 6})
end

-- What the compiler must refuse, with its message.
local bad = {
  { "local x = 1; continue", "no loop to continue" },
  { "if true then continue end", "no loop to continue" },
  { "for i = 1, 2 do local f = function() continue end end", "no loop to continue" },
  { "break", "no loop to break" },
  { "for i = 1, 2 do continue; print(i) end", "'end' expected" },
  { "while true do continue local x = 1 end", "'end' expected" },
  { "repeat continue x = 1 until true", "'until' expected" },
  { "local continue = 1", "'<name>' expected near 'continue'" },
  { "local t = {}; t.continue = 1", "'<name>' expected near 'continue'" },
  { "local t = { continue = 1 }", "unexpected symbol near 'continue'" },
  { "continue = 1", "no loop to continue" },
  { "function continue() end", "'<name>' expected near 'continue'" },
}
for _, b in ipairs(bad) do
  local f, err = loadstring(b[1], "=bad")
  if f then
    failures = failures + 1
    print("FAIL compiled: " .. b[1])
  elseif not err:find(b[2], 1, true) then
    failures = failures + 1
    print("FAIL " .. b[1] .. ": got '" .. err .. "', want '" .. b[2] .. "'")
  end
end

if failures > 0 then error(failures .. " continue case(s) failed") end
print("continue: all cases passed")
