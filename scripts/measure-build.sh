#!/usr/bin/env bash
# Measures a clean build of this checkout without the compiler cache: wall time and the CPU seconds
# (user + system) of every process the build ran, per thousand lines of C++, and optionally the
# whole test suite after it.
#
#   scripts/measure-build.sh [cmake options]
#   knobs: MEASURE_JOBS=N (default: the CPUs the build may use)  MEASURE_CPUS=0,1 (taskset list)
#          MEASURE_TESTS=1 (run ctest after the build)  MEASURE_DIR=DIR (default: a fresh temporary
#          folder, removed at the end)  ZOLVA_BUILD_TYPE as for build.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

pin=()
if [ -n "${MEASURE_CPUS:-}" ]; then
  pin=(taskset -c "$MEASURE_CPUS")
fi
jobs="${MEASURE_JOBS:-$("${pin[@]}" nproc)}"

if [ -n "${MEASURE_DIR:-}" ]; then
  build_dir="$MEASURE_DIR"
  rm -rf "$build_dir"
  keep=1
else
  build_dir="$(mktemp -d "${TMPDIR:-/tmp}/zolva-measure.XXXXXX")"
  keep=0
fi
times_file="$(mktemp)"
cleanup() { rm -f "$times_file"; [ "$keep" = 1 ] || rm -rf "$build_dir"; }
trap cleanup EXIT

# Every C++ line the build compiles: sources, headers and the grammar inputs, tests included.
kloc="$(git -C "$root" ls-files -z '*.cpp' '*.cc' '*.c' '*.h' '*.hpp' '*.inl' '*.y' '*.l' \
  | xargs -0 cat -- 2>/dev/null | wc -l | awk '{printf "%.1f", $1 / 1000}')"

# The CPU times (user, system, as "1m2.345s") this shell's finished children used so far, into the
# named variable. `times` must run in this shell: in a pipe or $(...) it reports a fresh subshell's.
child_cpu() {
  local shell_times user system
  times >"$times_file"
  { read -r shell_times; read -r user system; } <"$times_file"
  printf -v "$1" '%s %s' "$user" "$system"
}

# Runs a step with its output in the log, prints its wall and CPU seconds and the load average at
# its start.
mkdir -p "$build_dir"
log="$build_dir/measure.log"
measure() {
  local label="$1"; shift
  local load before after start end status=0
  load="$(cut -d' ' -f1-3 /proc/loadavg)"
  child_cpu before
  start="$(date +%s.%N)"
  "$@" >>"$log" 2>&1 || status=$?
  end="$(date +%s.%N)"
  child_cpu after
  awk -v label="$label" -v b="$before" -v a="$after" -v s="$start" -v e="$end" -v kloc="$kloc" -v load="$load" '
  function seconds(t,  p) { split(t, p, /[ms]/); return p[1] * 60 + p[2] }
  BEGIN {
    split(b, x, " "); split(a, y, " ")
    user = seconds(y[1]) - seconds(x[1]); sys = seconds(y[2]) - seconds(x[2]); cpu = user + sys
    printf "%s: wall %.1f s, cpu %.1f s (user %.1f, system %.1f)", label, e - s, cpu, user, sys
    if (label == "clean build") printf ", %.1f kloc of C++, %.2f cpu s per kloc", kloc, cpu / kloc
    printf "; load average at start %s\n", load
  }'
  [ "$status" = 0 ] || { tail -60 "$log"; exit "$status"; }
}

echo "measuring in $build_dir with $jobs jobs${MEASURE_CPUS:+ on CPUs $MEASURE_CPUS}"
export CCACHE_DISABLE=1
measure "clean build" env ZOLVA_BUILD_DIR="$build_dir" ZOLVA_BUILD_JOBS="$jobs" \
  "${pin[@]}" "$root/scripts/build.sh" "$@"
if [ "${MEASURE_TESTS:-0}" = 1 ]; then
  measure "test suite" "${pin[@]}" ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure
fi
