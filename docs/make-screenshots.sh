#!/usr/bin/env bash
# Writes the README's pictures, docs/images/home.png and docs/images/run.png, from a headless run of
# the built player on the game's bundle: a pinned random seed, English, a fresh data folder and
# scripted taps (Play, the tutorial away, then jumps), so the same tree writes the same pictures.
# SCREENSHOT_CPUS=LIST pins the run to those CPUs with taskset.
# Usage: docs/make-screenshots.sh (after scripts/build.sh; ZOLVA_BUILD_DIR as for it)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZOLVA_BUILD_DIR:-$root/build}"
images="$root/docs/images"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
pin=()
if [ -n "${SCREENSHOT_CPUS:-}" ]; then
  pin=(taskset -c "$SCREENSHOT_CPUS")
fi
mkdir -p "$images"
env -u LANGUAGE LANG=en XDG_DATA_HOME="$home" ZOLVA_RANDOM_SEED=20261218 "${pin[@]}" \
  "$build_dir/bin/zolva-player" --headless --data "$build_dir/Bundle/Data" --frames 160 \
  --tap 60:384:878 --tap 90:384:700 --tap 140:384:512 --tap 156:384:512 \
  --screenshot "40:$images/home.png" --screenshot "150:$images/run.png" >"$home/log" 2>&1 ||
  { tail -20 "$home/log"; exit 1; }
echo "wrote $images/home.png and $images/run.png"
