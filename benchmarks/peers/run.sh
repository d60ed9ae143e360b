#!/usr/bin/env bash
# Runs the peer comparison: the sprites, start-up and 2D physics workloads for zolva-player, LÖVE 11
# and Godot 3, with the floors no engine can pass (a bare SDL2 window's first frame, bare Box2D),
# all under one Xvfb and pinned to the same CPUs, and prints one table per workload.
# Installs what the harness needs and the peers that ENGINES names (Debian's love, godot3-runner,
# godot3-server) when they are missing; the player must be built (scripts/build.sh).
#
#   benchmarks/peers/run.sh
#   knobs: CPUS=0-1 (taskset list, default: every CPU; Xvfb and Mesa's LP_NUM_THREADS follow it)
#          ENGINES="zolva floor love godot"  (also zolva-threaded: the player behind the threaded
#          device, sprites only)  WORKLOADS="sprites startup physics"
#          SPRITE_COUNTS="1000 5000 10000 20000"  SECONDS_PER_RUN=5  WARMUP=1  REPS=1 (runs a probe)
#          SEARCHES=REPS (largest-N searches a sprite series)
#          STARTUP_REPS=5  PHYSICS_REPS=3  SEARCH=1 (the largest N at 60 fps; 0 skips it)
#          QUICK=1 (short settings: 2 s runs, 0.5 s warm-up, 3 start-ups, 1 physics run)
#          PEERS_OUT=DIR (results, logs and working copies; default /tmp/zolva-peers-<time>)
#          ZOLVA_BUILD_DIR as for scripts/build.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build_dir="${ZOLVA_BUILD_DIR:-$root/build}"

packages=(xvfb xauth python3 util-linux)
engines=" ${ENGINES:-zolva floor love godot} "
[[ "$engines" == *" love "* ]] && packages+=(love)
[[ "$engines" == *" godot "* ]] && packages+=(godot3-runner godot3-server)
"$root/scripts/install-deps.sh" "${packages[@]}"

for data in Anchors/Sprites/Data Anchors/Startup/Data Anchors/Physics/Data; do
  [ -f "$build_dir/$data/mainData" ] || { echo "run.sh: no $build_dir/$data; build first (scripts/build.sh)" >&2; exit 2; }
done

out="${PEERS_OUT:-/tmp/zolva-peers-$(date +%Y%m%d-%H%M%S)}"
mkdir -p "$out"
cpus="${CPUS:-0-$(($(nproc --all) - 1))}"
# The peers' own projects are copied out, so running them leaves nothing in the tree.
rm -rf "$out/love" "$out/godot"
cp -r "$here/love" "$here/godot" "$out/"

export PEERS_OUT="$out" PEERS_CPUS="$cpus" ZOLVA_PLAYER="$build_dir/bin/zolva-player" \
  ZOLVA_ANCHORS="$build_dir/Anchors" PEER_BUNNY="$root/Classes/Anchors/Sprites/Sprites/bunny.png"
# Everything, the X server included, runs on the given CPUs.
taskset -c "$cpus" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  python3 "$here/peers.py" | tee "$out/table.md"
echo "results: $out"
