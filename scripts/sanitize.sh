#!/usr/bin/env bash
# Builds Zolva with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ (or
# $ZOLVA_BUILD_DIR) and runs the whole suite there. Leaks at exit fail a test, except those of the
# third-party libraries listed in cmake/LeakSanitizer.supp.
# With --threads it builds the core runtime's tests (the allocators, the job queue, the stream
# buffer and the rest of CoreServicesTests) under ThreadSanitizer instead, into build-tsan/ or
# $ZOLVA_BUILD_DIR, and runs them; any report fails the run, except those cmake/ThreadSanitizer.supp
# lists as benign by design.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${1:-}" = "--threads" ]; then
  shift
  export ZOLVA_BUILD_DIR="${ZOLVA_BUILD_DIR:-$root/build-tsan}"
  ZOLVA_BUILD_TARGET=CoreServicesTests "$root/scripts/build.sh" -DZOLVA_SANITIZE_THREADS=ON -DZOLVA_BUILD_BENCHMARKS=OFF "$@"
  cd "$ZOLVA_BUILD_DIR"
  TSAN_OPTIONS="halt_on_error=1:suppressions=$root/cmake/ThreadSanitizer.supp:${TSAN_OPTIONS:-}" \
    ctest --output-on-failure -R '^CoreServicesTests$'
  exit
fi
export ZOLVA_BUILD_DIR="${ZOLVA_BUILD_DIR:-$root/build-sanitize}"
"$root/scripts/build.sh" -DZOLVA_SANITIZE=ON -DZOLVA_BUILD_BENCHMARKS=OFF "$@"
ctest --test-dir "$ZOLVA_BUILD_DIR" --output-on-failure -j "${ZOLVA_TEST_JOBS:-$(nproc)}"
