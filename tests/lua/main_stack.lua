-- C-level recursion that only the native stack bounds, run on the interpreter's own
-- stack: each ends with the interpreter's depth error, as inside a coroutine, and the
-- state stays usable.  A missing check kills this process with a fault.

local N = 300000
local cases = {
  -- name | body | error text
  { "string.find", function() return string.find(("a"):rep(N), ("a?"):rep(N)) end, "pattern too complex" },
  { "string.match", function() return string.match(("a"):rep(N), ("a?"):rep(N) .. "$") end, "pattern too complex" },
  { "string.gmatch", function()
      for _ in string.gmatch(("a"):rep(N), ("a?"):rep(N)) do end
    end, "pattern too complex" },
  { "string.gsub", function() return string.gsub(("a"):rep(N), ("a?"):rep(N), "") end, "pattern too complex" },
  { "inside a coroutine without a native stack", function()
      local co = coroutine.create(function() return string.find(("a"):rep(N), ("a?"):rep(N)) end, -1)
      local ok, e = coroutine.resume(co)
      error(e, 0)
    end, "pattern too complex" },
  { "under an error handler", function()
      local ok, e = xpcall(function() return string.find(("a"):rep(N), ("a?"):rep(N)) end, debug.traceback)
      error(e, 0)
    end, "pattern too complex" },
}

local failures = 0
for _, c in ipairs(cases) do
  local ok, e = pcall(c[2])
  if ok or not tostring(e):find(c[3], 1, true) then
    failures = failures + 1
    print("FAIL " .. c[1] .. ": " .. tostring(e):sub(1, 80))
  end
end
if string.find("aaa", "a?a?a?a?$") ~= 1 then
  failures = failures + 1
  print("FAIL usable afterwards")
end
if failures > 0 then error(failures .. " main stack case(s) failed") end
print("main stack: all cases passed")
