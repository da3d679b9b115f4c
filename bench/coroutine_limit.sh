#!/usr/bin/env bash
# How many live coroutines (created, resumed once, kept) of the default native stack size fit in
# an address space limited with `ulimit -v', against stock ones (negative size) under the same
# limit; each count stops at a ceiling.
# Usage: bench/coroutine_limit.sh [limit KB] [ceiling]   (defaults: 4000000 KB, 500000)
set -euo pipefail
limit=${1:-4000000}
ceiling=${2:-500000}
root=$(cd "$(dirname "$0")/.." && pwd)
lua=$root/build/tarnwick-lua
[ -x "$lua" ] || { echo "build first: $lua"; exit 1; }

count() { # size
  (ulimit -v "$limit" && exec "$lua" -e "
    local live, ok, err = {}, true
    while ok and #live < $ceiling do
      ok, err = pcall(function()
        local co = coroutine.create(function() coroutine.yield() end, $1)
        assert(coroutine.resume(co))
        live[#live + 1] = co
      end)
    end
    local n = #live
    live = nil  -- memory may be full: free it to print
    collectgarbage()
    print(n, ok and 'ceiling' or tostring(err))")
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors; ulimit -v $limit"
read -r stock stock_end < <(count -1)
read -r native native_end < <(count 0)
printf 'live coroutines that fit: stock %d (%s), native default size %d (%s)\n' \
  "$stock" "$stock_end" "$native" "$native_end"
