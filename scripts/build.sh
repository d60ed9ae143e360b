#!/usr/bin/env bash
# Configures and builds Zolva into build/ (or $ZOLVA_BUILD_DIR) with Ninja; $ZOLVA_BUILD_TARGET
# builds one target instead of all.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZOLVA_BUILD_DIR:-$root/build}"

# The compiler cache lives outside the clone so that clean clones reuse it.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zolva-ccache}"
# Paths are hashed relative to the tree and the working directory is left out of the hash (it
# only names the debug information's compile folder), so other checkouts share the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# clang when it is installed (it refuses some code gcc lets through, and the sanitizer and fuzz
# builds use it); CC and CXX choose otherwise. A build folder keeps the compiler it was made with.
if [ -z "${CC:-}${CXX:-}" ] && command -v clang >/dev/null && command -v clang++ >/dev/null; then
  export CC=clang CXX=clang++
fi

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${ZOLVA_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$build_dir" ${ZOLVA_BUILD_JOBS:+-j "$ZOLVA_BUILD_JOBS"} ${ZOLVA_BUILD_TARGET:+--target "$ZOLVA_BUILD_TARGET"}
