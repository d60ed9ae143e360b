#!/usr/bin/env bash
# Runs every GoogleTest binary of a built tree (build/ or $ZOLVA_BUILD_DIR) three times in one
# process, in a shuffled order, once for each of three seeds: tests that lean on what an earlier
# test left behind, or that cannot run twice, fail here. GoogleTest reads its flags from the
# environment, so CTest starts each binary as it always does (with its wrapper and environment).
# Usage: scripts/shuffle-tests.sh [SEED...] (default three fixed seeds; 0 picks one from the clock).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZOLVA_BUILD_DIR:-$root/build}"
seeds=("$@")
if [ ${#seeds[@]} -eq 0 ]; then
  seeds=(76513 88698 4242)
fi
status=0
for seed in "${seeds[@]}"; do
  echo "== seed $seed"
  GTEST_SHUFFLE=1 GTEST_REPEAT=3 GTEST_RANDOM_SEED="$seed" \
    ctest --test-dir "$build_dir" -R 'Tests$' --output-on-failure -j "${ZOLVA_TEST_JOBS:-$(nproc)}" || status=1
done
exit $status
