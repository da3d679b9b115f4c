-- The wrapper: loads the main script and forwards every frame's elapsed milliseconds.
function core__loadfile(name)
  dofile(name)
end

function loop_wrap(ms)
  loop(ms)
end
