#!/usr/bin/env python3
"""Runs the peer workloads and prints one table per workload (started by run.sh, which sets the
environment: PEERS_OUT, PEERS_CPUS, ZOLVA_PLAYER, ZOLVA_ANCHORS, PEER_BUNNY and the knobs)."""
import json
import os
import platform
import shlex
import statistics
import subprocess
import sys
import time

OUT = os.environ["PEERS_OUT"]
CPUS = os.environ["PEERS_CPUS"]
PLAYER = os.environ["ZOLVA_PLAYER"]
ANCHORS = os.environ["ZOLVA_ANCHORS"]
BIN = os.path.dirname(PLAYER)
QUICK = os.environ.get("QUICK", "0") == "1"


def knob(name, default, quick):
    return os.environ.get(name, str(quick if QUICK else default))


SECONDS = float(knob("SECONDS_PER_RUN", 5, 2))
WARMUP = float(knob("WARMUP", 1, 0.5))
REPS = int(knob("REPS", 1, 1))
# Largest-N searches per sprite series (the median is shown); each probe takes REPS runs.
SEARCHES = int(knob("SEARCHES", REPS, REPS))
STARTUP_REPS = int(knob("STARTUP_REPS", 5, 3))
PHYSICS_REPS = int(knob("PHYSICS_REPS", 3, 1))
SPRITE_COUNTS = [int(n) for n in knob("SPRITE_COUNTS", "1000 5000 10000 20000", "1000 5000 10000 20000").split()]
SEARCH = os.environ.get("SEARCH", "1") == "1"
ENGINES = os.environ.get("ENGINES", "zolva floor love godot").split()
WORKLOADS = os.environ.get("WORKLOADS", "sprites startup physics").split()


def cpu_count(cpus):
    count = 0
    for part in cpus.split(","):
        first, _, last = part.partition("-")
        count += int(last or first) - int(first) + 1
    return count


def base_environment():
    env = dict(os.environ)
    for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "ANCHOR_VARIANT"):
        env.pop(name, None)
    # The engines' settings and saves stay in the results folder, not in the user's home.
    env["HOME"] = os.path.join(OUT, "home")
    env["LP_NUM_THREADS"] = str(cpu_count(CPUS))
    env["MESA_SHADER_CACHE_DIR"] = os.path.join(OUT, "mesa-cache")
    env["SDL_AUDIODRIVER"] = "dummy"
    return env


GODOT = ["godot3-runner", "--audio-driver", "Dummy", "--path", os.path.join(OUT, "godot")]
GODOT_SERVER = ["godot3-server", "--audio-driver", "Dummy", "--fixed-fps", "60", "--path", os.path.join(OUT, "godot")]
LOVE = ["love", os.path.join(OUT, "love")]

# (engine, workload, series name, command, extra environment)
SERIES = [
    ("zolva", "sprites", "Zolva", [PLAYER, "--data", os.path.join(ANCHORS, "Sprites/Data")], {}),
    ("zolva-threaded", "sprites", "Zolva, --gfx-client threaded",
     [PLAYER, "--gfx-client", "threaded", "--data", os.path.join(ANCHORS, "Sprites/Data")], {}),
    ("floor", "sprites", "Floor: bare OpenGL ES drawing the engine's quads, presented as the player does",
     [os.path.join(BIN, "SpritesFloor")], {}),
    ("love", "sprites", "LÖVE, love.graphics.draw per bunny", LOVE, {"ANCHOR_VARIANT": "draw"}),
    ("love", "sprites", "LÖVE, one SpriteBatch", LOVE, {"ANCHOR_VARIANT": "batch"}),
    ("godot", "sprites", "Godot 3 GLES2, a Sprite node per bunny", GODOT + ["res://sprites.tscn"], {"ANCHOR_VARIANT": "nodes"}),
    ("godot", "sprites", "Godot 3 GLES2, draw_texture per bunny", GODOT + ["res://sprites.tscn"], {"ANCHOR_VARIANT": "draw"}),
    ("zolva", "startup", "Zolva (start-up bundle)", [PLAYER, "--data", os.path.join(ANCHORS, "Startup/Data")], {}),
    ("love", "startup", "LÖVE", LOVE, {}),
    ("godot", "startup", "Godot 3 GLES2", GODOT + ["res://startup.tscn"], {}),
    ("floor", "startup", "Floor: a bare SDL2 window, cleared and presented once", [os.path.join(BIN, "StartupFloor")], {}),
    ("zolva", "physics", "Zolva, headless", [PLAYER, "--headless", "--data", os.path.join(ANCHORS, "Physics/Data")], {}),
    ("floor", "physics", "Floor: bare Box2D stepping the same scene", [os.path.join(BIN, "Box2DFloor")], {}),
    ("love", "physics", "LÖVE love.physics, no window", LOVE, {}),
    ("godot", "physics", "Godot 3 2D physics, godot3-server --fixed-fps 60", GODOT_SERVER + ["res://physics.tscn"], {}),
]

results = open(os.path.join(OUT, "results.jsonl"), "a")
log_dir = os.path.join(OUT, "logs")
os.makedirs(log_dir, exist_ok=True)
os.makedirs(os.path.join(OUT, "home"), exist_ok=True)
run_number = 0


def run(series, workload, extra):
    """Runs one process; returns its ANCHOR line's values (or None) and the wall time it started."""
    global run_number
    run_number += 1
    _, _, name, command, env_extra = series
    env = base_environment()
    env.update(env_extra)
    env.update(extra)
    env["ANCHOR_WORKLOAD"] = workload
    log_path = os.path.join(log_dir, "%04d-%s-%s.log" % (run_number, series[0], workload))
    timeout = WARMUP + SECONDS + 120
    with open(log_path, "w") as log:
        log.write("$ %s %s\n" % (" ".join("%s=%s" % item for item in sorted(env_extra.items()) + sorted(extra.items())),
                                shlex.join(command)))
        log.flush()
        started = time.time()
        try:
            done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=log, timeout=timeout, text=True,
                                  errors="replace")
            output, status = done.stdout, done.returncode
        except subprocess.TimeoutExpired as expired:
            output = expired.stdout or ""
            if isinstance(output, bytes):
                output = output.decode(errors="replace")
            status = "timeout"
        ended = time.time()
        log.write(output)
    values = None
    for line in output.splitlines():
        if line.startswith("ANCHOR ") and "workload=%s" % workload in line:
            values = dict(token.split("=", 1) for token in shlex.split(line[len("ANCHOR "):]) if "=" in token)
    record = {"series": name, "workload": workload, "settings": extra, "status": status, "values": values,
              "started": started, "ended": ended, "log": log_path}
    results.write(json.dumps(record) + "\n")
    results.flush()
    if values is None:
        print("  %s: no result (exit %s), see %s" % (name, status, log_path), file=sys.stderr)
    return values, started, ended


def sprite_runs(series, count):
    """The median frame rate of REPS runs at N bunnies, and the median main-thread CPU ms a frame
    where the engine reports it (None otherwise)."""
    rates, main_cpu = [], []
    for _ in range(REPS):
        values, _, _ = run(series, "sprites", {"ANCHOR_N": str(count), "ANCHOR_WARMUP": str(WARMUP),
                                               "ANCHOR_SECONDS": str(SECONDS)})
        if values is not None:
            rates.append(float(values["fps"]))
            if "main_cpu_ms" in values:
                main_cpu.append(float(values["main_cpu_ms"]))
    return (statistics.median(rates) if rates else None), (statistics.median(main_cpu) if main_cpu else None)


def sprite_fps(series, count):
    return sprite_runs(series, count)[0]


def sprite_cell(series, count):
    rate, main_cpu = sprite_runs(series, count)
    if rate is None or main_cpu is None:
        return cell(rate)
    return "%.1f (main thread %.2f ms)" % (rate, main_cpu)


def largest_count(series, target):
    """The largest N whose frame rate is at least target: doubling or halving from 1,000, then
    bisection to about 5 %. None when even 125 misses it."""
    def passes(count):
        rate = sprite_fps(series, count)
        return rate is not None and rate >= target

    count = 1000
    if passes(count):
        low, high = count, None
        while high is None and count < 160000:
            count *= 2
            if passes(count):
                low = count
            else:
                high = count
        if high is None:
            return low
    else:
        low, high = None, count
        while low is None and count > 125:
            count //= 2
            if passes(count):
                low = count
            else:
                high = count
        if low is None:
            return None
    while high - low > 0.05 * low:
        middle = max(low + 25, min(high - 25, int(round((low + high) / 2.0 / 25.0)) * 25))
        if middle <= low or middle >= high:
            break
        if passes(middle):
            low = middle
        else:
            high = middle
    return low


def cell(value, form="%.1f"):
    return "failed" if value is None else form % value


def selected(workload):
    return [s for s in SERIES if s[1] == workload and s[0] in ENGINES]


def sprites_table():
    header = "| series | " + " | ".join("N=%d fps" % n for n in SPRITE_COUNTS) + \
             (" | largest N at ≥ 60 fps (≥ 30) |" if SEARCH else " |")
    print(header)
    print("|---" * (len(SPRITE_COUNTS) + 1 + (1 if SEARCH else 0)) + "|")
    for series in selected("sprites"):
        row = [sprite_cell(series, n) for n in SPRITE_COUNTS]
        if SEARCH:
            found = [largest_count(series, 60) for _ in range(SEARCHES)]
            target = 60
            if all(n is None for n in found):
                found = [largest_count(series, 30) for _ in range(SEARCHES)]
                target = 30
            found = [n for n in found if n is not None]
            each = " (%s)" % ", ".join(str(n) for n in found) if len(found) > 1 else ""
            row.append("%d @ %d fps%s" % (statistics.median(found), target, each) if found else "never 30 fps")
        print("| %s | %s |" % (series[2], " | ".join(row)), flush=True)


def startup_table():
    print("| series | first frame, median ms | min–max ms | process end, median ms |")
    print("|---|---|---|---|")
    for series in selected("startup"):
        first, end = [], []
        # The first run fills the page cache and Mesa's shader cache; it is left out.
        for index in range(STARTUP_REPS + 1):
            values, started, ended = run(series, "startup", {})
            if values is None or index == 0:
                continue
            if "first_frame_epoch_us" in values:
                at = int(values["first_frame_epoch_us"]) / 1e6
            else:
                at = int(values["first_frame_epoch_ms"]) / 1e3
            first.append((at - started) * 1000)
            end.append((ended - started) * 1000)
        if first:
            print("| %s | %.0f | %.0f–%.0f | %.0f |" % (series[2], statistics.median(first), min(first), max(first),
                                                      statistics.median(end)), flush=True)
        else:
            print("| %s | failed | | |" % series[2], flush=True)


def physics_table():
    print("| series | step ms, mean (median of runs) | runs' means | step ms, median | frame ms, mean | inside | asleep |")
    print("|---|---|---|---|---|---|---|")
    # The series take turns, so a slow spell of the machine falls on all of them alike.
    chosen = selected("physics")
    results = [[] for _ in chosen]
    for _ in range(PHYSICS_REPS):
        for series, runs in zip(chosen, results):
            values, _, _ = run(series, "physics", {"ANCHOR_N": "500", "ANCHOR_STEPS": "300"})
            if values is not None:
                runs.append(values)
    for series, runs in zip(chosen, results):
        if not runs:
            print("| %s | failed | | | | | |" % series[2], flush=True)
            continue
        means = [float(v["step_ms_mean"]) for v in runs]
        middle = sorted(runs, key=lambda v: float(v["step_ms_mean"]))[len(runs) // 2]
        print("| %s | %.2f | %s | %.2f | %.2f | %s | %s |" % (
            series[2], statistics.median(means), ", ".join("%.2f" % m for m in means),
            float(middle["step_ms_median"]), float(middle["frame_ms_mean"]), middle["inside"], middle["sleeping"]),
            flush=True)


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return "%s, %d CPUs, kernel %s" % (model, os.cpu_count(), platform.release())


def versions():
    shown = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version}, ", "love", "godot3-runner", "godot3-server"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    return shown.rstrip(", ")


def load():
    with open("/proc/loadavg") as average:
        return " ".join(average.read().split()[:3])


def main():
    print("Peer workloads, %s UTC, CPUs %s (LP_NUM_THREADS=%d), Xvfb and Mesa llvmpipe" % (
        time.strftime("%Y-%m-%d %H:%M", time.gmtime()), CPUS, cpu_count(CPUS)))
    print("Machine: %s; load average at start %s" % (machine(), load()))
    print("Peers: %s" % versions())
    print("Settings: %s s runs after %s s warm-up, %d run(s) per sprite probe, %d search(es) a sprite series, "
          "%d start-ups after one discarded, %d physics run(s)%s" % (
              SECONDS, WARMUP, REPS, SEARCHES, STARTUP_REPS, PHYSICS_REPS, " (QUICK=1)" if QUICK else ""))
    for workload, table in (("sprites", sprites_table), ("startup", startup_table), ("physics", physics_table)):
        if workload not in WORKLOADS:
            continue
        print()
        print({"sprites": "Sprites (bunnies at 640x960, frames a second):",
               "startup": "Start-up (process start to the first frame presented, empty scene):",
               "physics": "2D physics (500 circles, 300 steps of 1/60 s, nothing drawn):"}[workload])
        print()
        table()
    print()
    print("Load average at the end: %s" % load())


if __name__ == "__main__":
    main()
