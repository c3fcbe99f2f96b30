#!/usr/bin/env bash
# flightscenario_run.sh <flightscenario> <terrainmake> <data dir> [<directory for the PNG grabs>]
# The flight scenarios of tools/flightscenario/scenarios over the scenario
# terrain (level ground at 420 m with one hill, its top 700 m ahead of the start,
# made by `terrainmake --scenario` into a copy of the data tree), headless
# at a fixed frame time:
#   fly.txt   Ctrl+E, climb on the full collective, hover, fly forward, land;
#   hill.txt  lift off and fly low into the hill, twice with one seed.
# Always checked: both run to their end through the game's own mission
# set-up and flight frame, report every checkpoint, the ground under the
# track is the scenario terrain (level, with the hill), the same seed gives
# the same trajectory hash, the grabs show a picture, no sanitizer report.
# With FLIGHT_SCENARIO_HELI=1 (as CTest runs it) the helicopter's own checks
# run as well (they need the flyable helicopter, not a free-camera stand-in): engines
# running 12.5 s after the 2 s hold, a monotonic climb, a hover within
# +-2 m for 10 s, forward flight, a landing on the wheels (the flight model
# keeps the airframe level on the ground: the tail point stays clear) with
# no component destroyed; into the hill a rotor strike, the main rotor
# shattered, death within 3072 of the ground and result text 1.
set -u
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$3"
tool=$vortak
terrainmake=$(realpath "$2")
pngs=${4:+$(realpath "$4")}
scenarios=$(realpath "$(dirname "$0")/../../tools/flightscenario/scenarios")
mkdir -p "$work/data" "$work/grabs"
cp -rs "$data/." "$work/data/"
# The scenario terrain replaces the demo tiles (links removed first: a
# write through one would change the data tree).
rm -f "$work"/data/terrain/utah/T*.FTD "$work"/data/terrain/utah/T*.FTC "$work"/data/terrain/utah/T*.FTS
"$terrainmake" "$work/data/terrain/utah" --scenario
check "scenario terrain made" $?

run() {  # run <scenario> <log> [arguments]
    local name=$1 log=$2
    shift 2
    timeout 900 "$tool" "$work/data" "$scenarios/$name" "$@" >"$log" 2>&1
}
run fly.txt "$work/fly.log" --grabs "$work/grabs"
check "fly.txt runs to its end (got $?)" $?
run hill.txt "$work/hill1.log" --grabs "$work/grabs"
check "hill.txt runs to its end (got $?)" $?
run hill.txt "$work/hill2.log"
check "hill.txt runs again (got $?)" $?
# A scenario it cannot follow is refused before anything starts, naming the line.
printf 'end 1000\nat 0 set ControlQ 5\n' >"$work/bad.txt"
"$tool" "$work/data" "$work/bad.txt" >"$work/bad.log" 2>&1
status=$?
[ "$status" -eq 2 ] && grep -q "bad.txt: line 2 not understood" "$work/bad.log"
check "a bad scenario line is refused (got $status)" $?
printf 'at 0 key NoSuchKey\nend 1000\n' >"$work/bad.txt"
"$tool" "$work/data" "$work/bad.txt" >"$work/bad.log" 2>&1
[ $? -eq 2 ] && grep -q "line 1 not understood" "$work/bad.log"
check "an unknown key is refused" $?
! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)\|runtime error:" "$work"/*.log
check "no sanitizer report" $?

python3 - "$work" "$scenarios" "${FLIGHT_SCENARIO_HELI:-0}" <<'PY'
import os, re, struct, sys, zlib
work, scenarios, heli = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
failures = 0
def check(name, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + detail))
    failures += 0 if ok else 1

def parse(log):
    lines = open(os.path.join(work, log), errors="replace").read().splitlines()
    out = {"start": None, "end": None, "states": [], "checks": {}, "events": [], "calls": [], "grabs": [], "ticker": []}
    for line in lines:
        kind, _, rest = line.partition(" ")
        fields = dict(re.findall(r"(\w+)=(\S+)", rest))
        if kind == "START": out["start"] = fields
        elif kind == "END": out["end"] = fields
        elif kind == "STATE": out["states"].append(fields)
        elif kind == "CHECK": out["checks"][rest.split()[1]] = fields
        elif kind == "EVENT": out["events"].append((int(fields["t"]), rest.split()[1]))
        elif kind == "CALL": out["calls"].append((int(fields["t"]), rest.split(None, 1)[1]))
        elif kind == "GRAB": out["grabs"].append(rest.split())
        elif kind == "TICKER": out["ticker"].append((int(fields["t"]), rest.split(None, 1)[1]))
    return out

def num(state, key):
    return int(state[key])

def labels(scenario):
    return [l.split()[3] for l in open(os.path.join(scenarios, scenario))
            if l.split()[:1] == ["at"] and l.split()[2] == "check"]

runs = {"fly": parse("fly.log"), "hill1": parse("hill1.log"), "hill2": parse("hill2.log")}
for name, run in runs.items():
    ok = run["start"] is not None and run["start"]["player"] != "0" and run["start"]["mode"] == "2"
    check(f"{name}: the mission starts with the player's helicopter in flight", ok)
    check(f"{name}: the flight reaches its end", run["end"] is not None and len(run["states"]) > 10)
fly, hill = runs["fly"], runs["hill1"]
check("fly: every checkpoint reported", sorted(fly["checks"]) == sorted(labels("fly.txt")),
      f"{sorted(fly['checks'])}")
first = fly["states"][0]
check("fly: placed on the ground of the scenario terrain (420 m)",
      num(first, "y") - num(first, "agl") == 420 * 1024 and 0 <= num(first, "agl") <= 2100, str(first))
# The scenario tiles: 128 x 128 heights (metres) after a 128-byte header,
# 100 m apart; the start (19000, 6000) and the hill's top (19000, 6700) lie
# in tile T001000 (x from 12800 m).
tile = open(os.path.join(work, "data", "terrain", "utah", "T001000.FTD"), "rb").read()[128:]
def height(x, z):
    i, j = (x - 12800) // 100, z // 100
    return struct.unpack_from("<h", tile, 2 * (j * 128 + i))[0]
level = {height(19000 + dx, 6000 + dz) for dx in (-300, 0, 300) for dz in (-300, 0, 300)}
check("scenario terrain: level at 420 m around the start, the hill's top 150 m higher 700 m ahead",
      level == {420} and height(19000, 6700) == 570, f"{level}, {height(19000, 6700)}")
check("hill: one seed, one trajectory hash", runs["hill1"]["end"]["hash"] == runs["hill2"]["end"]["hash"],
      f"{runs['hill1']['end']['hash']} / {runs['hill2']['end']['hash']}")

def png_size_and_colours(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = struct.unpack(">II", data[16:24])
    chunks, pos = b"", 8
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT": chunks += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw = zlib.decompress(chunks)
    return width, height, len(set(raw[i:i + 3] for i in range(1, len(raw) - 3, 97)))
for grab in ("fly_hover.png", "fly_landed.png", "hill_approach.png"):
    path = os.path.join(work, "grabs", grab)
    ok = os.path.exists(path)
    detail = "missing"
    if ok:
        w, h, colours = png_size_and_colours(path)
        ok, detail = (w, h) == (640, 480) and colours > 8, f"{w}x{h}, {colours} colours"
    check(f"grab {grab} shows a picture", ok, detail)

if heli:
    c = fly["checks"]
    check("fly: engines not yet running 12.0 s after the hold", c["spooling"]["engines"] == "0", str(c["spooling"]))
    check("fly: engines running 12.5 s after the hold", c["running"]["engines"] == "1", str(c["running"]))
    climb = [num(s, "y") for s in fly["states"] if 15250 <= num(s, "t") <= 17000]
    check("fly: the full collective climbs monotonically",
          climb and all(b >= a for a, b in zip(climb, climb[1:])) and climb[-1] - climb[0] > 10 * 1024, str(climb))
    hover = [num(s, "y") for s in fly["states"] if 23000 <= num(s, "t") <= 33000]
    check("fly: hover for 10 s within +-2 m", hover and max(abs(y - hover[0]) for y in hover) <= 2048,
          f"{min(hover) - hover[0]}..{max(hover) - hover[0]}")
    a, b = c["hover_end"], c["forward_end"]
    moved = ((num(b, "x") - num(a, "x")) ** 2 + (num(b, "z") - num(a, "z")) ** 2) ** 0.5
    low = min(num(s, "agl") for s in fly["states"] if 33000 <= num(s, "t") <= 44000)
    check("fly: forward flight, 50 m or more in 11 s, clear of the ground", moved >= 50 * 1024 and low > 3072,
          f"{moved / 1024:.0f} m, lowest {low / 1024:.1f} m")
    rest = c["landed"]
    still = [s for s in fly["states"] if 90000 <= num(s, "t") <= 94000]
    moved = max(max(num(s, k) for s in still) - min(num(s, k) for s in still) for k in ("x", "y", "z"))
    resting = all(abs(num(rest, p)) <= 300 for p in ("lwheel", "rwheel")) and num(rest, "tail") >= -300
    check("fly: landed, resting on its wheels for the last 4 s (the tail not below the ground)",
          resting and moved <= 100, f"{rest}, moved {moved}")
    check("fly: no component destroyed", all("4" not in s["comp"] for s in fly["states"]),
          str([s["comp"] for s in fly["states"]][-1:]))
    strikes = [t for t, e in hill["events"] if e == "rotor_strike"]
    check("hill: the rotor strikes the hill", len(strikes) > 0)
    after = [s for s in hill["states"] if strikes and num(s, "t") > strikes[0]]
    check("hill: the main rotor shatters (destroyed, its part broken off)",
          any(s["comp"][0] == "4" and int(s["broken"]) & 2 for s in after), str(after[:1]))
    dead = [s for s in hill["states"] if s["alive"] == "0"]
    check("hill: dead within 3072 of the ground", dead and num(dead[0], "agl") <= 3072,
          str(dead[0]) if dead else "never dead")
    check("hill: result text 1", any(text.startswith("Helicopter down.") for t, text in hill["ticker"]))
sys.exit(1 if failures else 0)
PY
check "scenario checks" $?

if [ -n "$pngs" ]; then
    cp "$work"/grabs/*.png "$pngs/"
fi
if [ "$failures" -ne 0 ]; then tail -40 "$work/fly.log"; tail -20 "$work/hill1.log"; fi
exit "$failures"
