#!/usr/bin/env bash
# Writes the README's pictures from headless runs of the built player on the game's bundle, with a
# pinned random seed, English, a fresh data folder and scripted taps, so the same tree writes the
# same pictures: docs/images/home.png, run.png and over.png from one run (Play, the tutorial away,
# five jumps, the fall, the interstitial's cross), and docs/images/shop.png, the shop's 25 cards
# side by side (make-contact-sheet.py), from a walk through its pages.
# SCREENSHOT_CPUS=LIST pins the runs to those CPUs with taskset.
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
player() {
  rm -rf "$home/data"
  env -u LANGUAGE LANG=en XDG_DATA_HOME="$home/data" ZOLVA_RANDOM_SEED=20261218 "${pin[@]}" \
    "$build_dir/bin/zolva-player" --headless --data "$build_dir/Bundle/Data" "$@" >"$home/log" 2>&1 ||
    { tail -20 "$home/log"; exit 1; }
}
mkdir -p "$images"
jumps=()
for frame in 140 156 172 188 204; do
  jumps+=(--tap "$frame:384:512")
done
player --frames 400 --tap 60:384:878 --tap 90:384:700 "${jumps[@]}" --tap 300:705:62 \
  --screenshot "40:$images/home.png" --screenshot "200:$images/run.png" --screenshot "390:$images/over.png"
# The shop: page 1, then a swipe to the left every 30 frames, each page shot once it has settled.
pages=(--tap 20:184:878 --screenshot "45:$home/page01.png")
for page in $(seq 2 25); do
  frame=$((50 + 30 * (page - 2)))
  pages+=(--drag "$frame:500:472:200:472:3" --screenshot "$((frame + 29)):$home/page$(printf %02d "$page").png")
done
player --frames 780 "${pages[@]}"
python3 "$root/docs/make-contact-sheet.py" "$images/shop.png" "$home"/page*.png
echo "wrote $images/home.png, run.png, over.png and shop.png"
