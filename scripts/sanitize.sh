#!/usr/bin/env bash
# Builds Zolva with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ (or
# $ZOLVA_BUILD_DIR) and runs the whole suite there. Leaks at exit fail a test, except those of the
# third-party libraries listed in cmake/LeakSanitizer.supp.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ZOLVA_BUILD_DIR="${ZOLVA_BUILD_DIR:-$root/build-sanitize}"
"$root/scripts/build.sh" -DZOLVA_SANITIZE=ON -DZOLVA_BUILD_BENCHMARKS=OFF "$@"
ctest --test-dir "$ZOLVA_BUILD_DIR" --output-on-failure -j "${ZOLVA_TEST_JOBS:-$(nproc)}"
