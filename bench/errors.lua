-- The cost of a caught error, and of a protected call that returns, per call.
-- Run by bench/errors.sh on our interpreter and on Debian's stock lua5.1 in
-- the same run; by hand: build/tarnwick-lua bench/errors.lua [calls]

local calls = tonumber(arg and arg[1]) or 200000
local pcall, error = pcall, error

local function ok() return 1 end
local function raise() error("x") end
local t = {}
local function bad_index() return t.a.b end

local cases = {
  { "pcall(error, \"x\")", function() for _ = 1, calls do pcall(error, "x") end end },
  { "pcall(f), f raises", function() for _ = 1, calls do pcall(raise) end end },
  { "pcall(f), indexes nil", function() for _ = 1, calls do pcall(bad_index) end end },
  { "pcall(f), f returns", function() for _ = 1, calls do pcall(ok) end end },
}

for _, case in ipairs(cases) do
  local best = math.huge
  for _ = 1, 5 do
    local t0 = os.clock()
    case[2]()
    best = math.min(best, os.clock() - t0)
  end
  print(string.format("%-24s %9.1f ns", case[1], best / calls * 1e9))
end
