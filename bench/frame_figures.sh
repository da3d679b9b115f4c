# Sourced by the frame-time benchmarks: the figures a run prints from inside its script, and the
# median of a list of them.

# directory command... -> "frame_ms cpu_ms" as the run printed them
figures() {
  local dir=$1
  shift
  (cd "$dir" && "$@" 2>/dev/null) | sed -n 's/.*frame_ms \([0-9.]*\) cpu_ms \([0-9.]*\).*/\1 \2/p' | tail -n 1
}

# numbers... -> their median (the upper one of an even count's middle two)
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
