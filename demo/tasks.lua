-- Cooperative tasks: every enemy, animation and cut-scene is a coroutine that yields once a
-- frame and gets the frame's seconds back, so its behaviour reads top to bottom.
local Tasks = {}
Tasks.__index = Tasks

function Tasks.new()
  return setmetatable({ running = {}, generation = 0 }, Tasks)
end

-- Starts fn as a task; it first runs at the next update. A task with an owner ends, without
-- being resumed again, as soon as the owner is marked dead.
function Tasks:spawn(fn, owner)
  self.running[#self.running + 1] = { co = coroutine.create(fn), owner = owner }
end

-- Drops every task; a task that is running at the time finishes only its current step.
function Tasks:clear()
  self.running = {}
  self.generation = self.generation + 1
end

-- Runs every task up to its next yield. An error inside a task stops the game with the task's
-- own stack trace, which says far more than the scheduler's.
function Tasks:update(dt)
  local list, generation = self.running, self.generation
  self.running = {}
  local kept = {}
  for _, task in ipairs(list) do
    if self.generation ~= generation then return end
    if task.owner and task.owner.dead then continue end
    local ok, err = coroutine.resume(task.co, dt)
    if not ok then error(debug.traceback(task.co, tostring(err)), 0) end
    if coroutine.status(task.co) == "dead" then continue end
    kept[#kept + 1] = task
  end
  if self.generation ~= generation then return end
  -- Tasks spawned during this update run after the older ones.
  for _, task in ipairs(self.running) do kept[#kept + 1] = task end
  self.running = kept
end

-- Inside a task: wait for the next frame, returning its seconds.
function Tasks.frame()
  return coroutine.yield()
end

-- Inside a task: let the given seconds pass.
function Tasks.wait(seconds)
  while seconds > 0 do seconds = seconds - coroutine.yield() end
end

-- Inside a task: call fn with the progress from 0 to 1 over the given seconds, once a frame,
-- ending with exactly 1.
function Tasks.tween(seconds, fn)
  local t = 0
  while t < seconds do
    fn(t / seconds)
    t = t + coroutine.yield()
  end
  fn(1)
end

return Tasks
