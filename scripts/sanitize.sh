#!/usr/bin/env bash
# Builds Zolva with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ (or
# $ZOLVA_BUILD_DIR) and runs the whole suite there. Leaks at exit fail a test, except those of the
# third-party libraries listed in cmake/LeakSanitizer.supp.
# With --threads it builds the small-block heap's own tests under ThreadSanitizer instead (into
# build-tsan/ or $ZOLVA_BUILD_DIR; only that test binary) and runs them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${1:-}" = "--threads" ]; then
  shift
  export ZOLVA_BUILD_DIR="${ZOLVA_BUILD_DIR:-$root/build-tsan}"
  ZOLVA_BUILD_TARGET=SmallBlockHeapThreadTests "$root/scripts/build.sh" -DZOLVA_SANITIZE_HEAP_THREADS=ON -DZOLVA_BUILD_BENCHMARKS=OFF "$@"
  TSAN_OPTIONS="halt_on_error=1:${TSAN_OPTIONS:-}" "$ZOLVA_BUILD_DIR/bin/SmallBlockHeapThreadTests"
  exit
fi
export ZOLVA_BUILD_DIR="${ZOLVA_BUILD_DIR:-$root/build-sanitize}"
"$root/scripts/build.sh" -DZOLVA_SANITIZE=ON -DZOLVA_BUILD_BENCHMARKS=OFF "$@"
ctest --test-dir "$ZOLVA_BUILD_DIR" --output-on-failure -j "${ZOLVA_TEST_JOBS:-$(nproc)}"
