#!/usr/bin/env python3
"""Which functions of some engine libraries the headless player reaches in the CTest player runs.

    scripts/player-survey.py [--build DIR] [--libs Meshes,Cameras] [--objects DynamicBatching]
                             [--managed 'ZolvaEngine.UI;ZolvaEngine:GUI,GUILayout']
                             [--tests REGEX] [--jobs N] [--out DIR [--resume]]

Every player run CTest knows (the zolva-player commands of the end-to-end tests, as
CheckRun.cmake and CheckAlikeRuns.cmake are given them) is repeated under gdb with a one-shot
breakpoint on each function the listed libraries (build/lib/lib<Name>.a) and the listed object
files of the graphics device library define. The report, per object file, counts the functions
reached by at least one run and lists the others. Functions the optimiser inlined into their
callers are never hit through their own address, so a missed helper is not proof that its work
never ran. Runs that start other processes (network peers, damaged-bundle drivers) and runs with
no frame limit (they end on a signal their test driver sends) are left out.

With --managed, the runs also preload player-survey-managed.c (built into the output folder), which
records the first call of each managed method of the listed assemblies (or of the listed outermost
classes of an assembly); the report then counts those methods per class as well.
"""
import argparse
import collections
import json
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# gdb turns address randomisation off: a position-independent player loads at this base.
PIE_BASE = 0x555555554000

GDB_SCRIPT = r'''
import gdb, os
addresses = [line.strip() for line in open(os.environ["SURVEY_ADDRESSES"]) if line.strip()]
reached = set()
class Once(gdb.Breakpoint):
    def __init__(self, address):
        super().__init__("*0x%x" % (int(address, 16) + int(os.environ["SURVEY_BASE"])), internal=True)
        self.address = address
    def stop(self):
        reached.add(self.address)
        self.enabled = False
        return False
gdb.execute("set pagination off")
gdb.execute("set confirm off")
# The managed runtime's collector stops its threads with signals, and null references fault on
# purpose: none of them may end the run.
gdb.execute("handle all nostop noprint pass")
gdb.execute("break main")
gdb.execute("run")
for address in addresses:
    Once(address)
while gdb.selected_inferior().pid != 0:
    try:
        gdb.execute("continue")
    except gdb.error as error:
        print("survey: " + str(error))
        break
with open(os.environ["SURVEY_REACHED"], "w") as out:
    out.write("\n".join(sorted(reached)) + "\n")
'''


def defined_functions(archive, object_filter=None):
    """(object file, mangled name) of the text symbols an archive defines."""
    listing = subprocess.run(["nm", "--defined-only", "-A", archive], capture_output=True, text=True).stdout
    found = set()
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) < 3 or fields[-2] not in ("T", "t", "W"):
            continue
        member = fields[0].split(":")[1]
        if object_filter is None or any(member.startswith(name + ".") for name in object_filter):
            found.add((member, fields[-1]))
    return found


def demangle(names):
    result = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout
    return result.split("\n")[: len(names)]


def player_runs(build, pattern):
    """(test name, environment, player command) of each player run CTest lists."""
    listing = subprocess.run(["ctest", "--test-dir", build, "-N", "-V"], capture_output=True, text=True).stdout
    commands, names = {}, {}
    for line in listing.splitlines():
        command = re.match(r"^\s*(\d+): Test command: (.*)$", line)
        if command:
            commands[command.group(1)] = command.group(2)
        name = re.match(r"^\s*Test\s+#(\d+): (\S+)", line)
        if name:
            names[name.group(1)] = name.group(2)
    runs = []
    for number, command in commands.items():
        name = names.get(number, number)
        if pattern and not re.search(pattern, name):
            continue
        for key in ("COMMAND", "FIRST", "SECOND"):
            given = re.search(r'"-D%s=([^"]*)"' % key, command)
            if not given:
                continue
            parts = given.group(1).split("|")
            environment = {}
            if parts[0] == "env":
                parts = parts[1:]
                while parts and "=" in parts[0] and not parts[0].startswith("/"):
                    variable, value = parts.pop(0).split("=", 1)
                    environment[variable] = value
            player = [i for i, part in enumerate(parts) if part.endswith("/zolva-player")]
            # A run without a frame limit ends on a signal only its test driver sends.
            if player and "--frames" in parts[player[0]:]:
                runs.append(("%s.%s" % (name, key) if key != "COMMAND" else name, environment, parts[player[0]:]))
    return runs


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--libs", default="Meshes,Cameras")
    parser.add_argument("--objects", default="DynamicBatching", help="object files of the graphics device library")
    parser.add_argument("--managed", default="", help="assemblies, or assembly:Class,Class, ';'-separated")
    parser.add_argument("--tests", default="", help="only the CTest tests whose names match")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--out", default=None, help="folder for the runs' logs and the report")
    parser.add_argument("--resume", action="store_true", help="keep the results of runs the output folder already holds (from the same player binary)")
    options = parser.parse_args()

    build = os.path.abspath(options.build)
    player = os.path.join(build, "bin", "zolva-player")
    functions = set()
    for library in filter(None, options.libs.split(",")):
        functions |= defined_functions(os.path.join(build, "lib", "lib%s.a" % library))
    if options.objects:
        functions |= defined_functions(os.path.join(build, "lib", "libGraphicsDevice.a"), options.objects.split(","))
    addresses = {}
    for line in subprocess.run(["nm", player], capture_output=True, text=True).stdout.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in ("T", "t", "W", "w"):
            addresses.setdefault(fields[2], fields[0])
    members, mangled = zip(*sorted(functions))
    readable = demangle(list(mangled))
    surveyed = []
    for member, symbol, name in zip(members, mangled, readable):
        if name.startswith(("std::", "__gnu_cxx")) or symbol.startswith("_GLOBAL__sub_I") or symbol not in addresses:
            continue
        surveyed.append((member, name, addresses[symbol]))
    if not surveyed and not options.managed:
        sys.exit("player-survey: no function of the libraries is in %s" % player)

    out = options.out or tempfile.mkdtemp(prefix="player-survey.")
    os.makedirs(out, exist_ok=True)
    preload = None
    if options.managed:
        preload = os.path.join(out, "player-survey-managed.so")
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "player-survey-managed.c")
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", preload, source, "-ldl", "-lpthread"], check=True)
    with open(os.path.join(out, "addresses"), "w") as file:
        file.write("\n".join(sorted({address for _, _, address in surveyed})) + "\n")
    with open(os.path.join(out, "survey.gdb.py"), "w") as file:
        file.write(GDB_SCRIPT)

    runs = player_runs(build, options.tests)

    def survey(run):
        name, environment, command = run
        reached_file = os.path.join(out, name + ".reached")
        if not (options.resume and os.path.exists(reached_file)):
            execute(name, environment, command)
        return collect(name)

    def execute(name, environment, command):
        env = dict(os.environ, **environment)
        env.update(SURVEY_ADDRESSES=os.path.join(out, "addresses"), SURVEY_BASE=str(PIE_BASE),
                   SURVEY_REACHED=os.path.join(out, name + ".reached"))
        if preload:
            env.update(SURVEY_MANAGED=options.managed, SURVEY_MANAGED_OUT=os.path.join(out, name + ".managed"),
                       LD_PRELOAD=" ".join(filter(None, [env.get("LD_PRELOAD"), preload])))
        with open(os.path.join(out, name + ".log"), "w") as log:
            try:
                subprocess.run(["gdb", "-q", "-batch", "-x", os.path.join(out, "survey.gdb.py"), "--args"] + command,
                               env=env, stdout=log, stderr=subprocess.STDOUT, timeout=600, cwd=out)
            except subprocess.TimeoutExpired:
                log.write("player-survey: the run took longer than 600 s\n")

    def collect(name):
        reached_file = os.path.join(out, name + ".reached")
        found = set(open(reached_file).read().split()) if os.path.exists(reached_file) else set()
        methods, called = {}, set()
        managed_file = os.path.join(out, name + ".managed")
        if preload and os.path.exists(managed_file):
            for line in open(managed_file):
                fields = line.rstrip("\n").split("\t")
                if fields[0] == "M" and len(fields) == 4:
                    methods[(fields[1], fields[2])] = fields[3]
                elif fields[0] == "R" and len(fields) == 3:
                    called.add((fields[1], fields[2]))
        return found, methods, called

    reached, methods, called = set(), {}, set()
    with ThreadPoolExecutor(options.jobs) as pool:
        for found, listed, hit in pool.map(survey, runs):
            reached |= found
            methods.update(listed)
            called |= hit

    by_object = collections.defaultdict(lambda: [0, []])
    for member, name, address in surveyed:
        entry = by_object[member]
        if address in reached:
            entry[0] += 1
        else:
            entry[1].append(name)
    report = ["%d player runs; %d of %d functions reached" % (len(runs), sum(e[0] for e in by_object.values()), len(surveyed))]
    by_class = collections.defaultdict(lambda: [0, []])
    for key, name in methods.items():
        entry = by_class[key[0] + " " + name.split(":")[0]]
        if key in called:
            entry[0] += 1
        else:
            entry[1].append(name)
    if preload:
        report.append("%d of %d managed methods called" % (sum(e[0] for e in by_class.values()), len(methods)))
        by_object.update(by_class)
    for member in sorted(by_object, key=lambda m: (by_object[m][0] / (by_object[m][0] + len(by_object[m][1])), m)):
        hit, missed = by_object[member]
        report.append("%-44s %4d/%4d" % (member, hit, hit + len(missed)))
        report.extend("    not reached: " + name for name in missed)
    with open(os.path.join(out, "report.txt"), "w") as file:
        file.write("\n".join(report) + "\n")
    with open(os.path.join(out, "missed.json"), "w") as file:
        json.dump({member: entry[1] for member, entry in by_object.items()}, file, indent=1)
    print("\n".join(report[: 2 if preload else 1]))
    print("player-survey: report in %s" % os.path.join(out, "report.txt"))


if __name__ == "__main__":
    main()
