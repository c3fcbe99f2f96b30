#!/usr/bin/env bash
# wing_run.sh <flightscenario> <data dir> [<directory for the PNG grabs>]
# The scenario tool on the wingmen's flight (tools/flightscenario/scenarios/
# wing.txt, the world "mission\utah\WING.dat" with its route "WING.acp" over
# the training area's plateau): the player and three wingmen parked 40 m
# apart; Ctrl+E, Ctrl+F5 and Ctrl+F10 start the engines, the player lifts
# off to about 15 m and engages the route autopilot (Alt+1), which flies it
# to the route's first point, 40 m above the ground 1 km north. Run twice
# with one seed. Checked: both runs reach their end with the same
# trajectory hash; the wingmen stand on the plateau (not under it); the
# player's engines run; it climbs above 12.5 m; the autopilot engages and
# holds it at the point's height, on its way to the first point; no
# sanitizer report. The grab is wing_route.png.
set -u
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$2"
tool=$vortak
pngs=${3:+$(realpath "$3")}
scenario=$(realpath "$(dirname "$0")/../../tools/flightscenario/scenarios/wing.txt")
for run in 1 2; do
    mkdir -p "$work/grabs$run"
    timeout 900 "$tool" "$data" "$scenario" --grabs "$work/grabs$run" >"$work/wing$run.log" 2>&1
    check "wing.txt run $run reaches its end (got $?)" $?
    ! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)\|runtime error:" "$work/wing$run.log"
    check "run $run: no sanitizer report" $?
done

python3 - "$work" <<'PY'
import os, re, sys
work = sys.argv[1]
failures = 0
def check(name, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + detail))
    failures += 0 if ok else 1

def read(name):
    start, end, states, checks = None, None, [], {}
    for line in open(os.path.join(work, name), errors="replace"):
        kind, _, rest = line.strip().partition(" ")
        fields = dict(re.findall(r"(\w+)=(\S+)", rest))
        if kind == "START": start = fields
        elif kind == "END": end = fields
        elif kind == "STATE": states.append(fields)
        elif kind == "CHECK": checks[rest.split()[1]] = fields
    return start, end, states, checks

start, end, states, checks = read("wing1.log")
_, end2, _, _ = read("wing2.log")
check("the flight starts with the player's helicopter", start is not None and start.get("mode") == "2")
check("the flight reaches its end", end is not None and len(states) > 60)
check("one seed, one flight: equal trajectory hashes",
      end is not None and end2 is not None and end["hash"] == end2["hash"],
      f"{end and end['hash']} / {end2 and end2['hash']}")
labels = ("parked", "running", "climbed", "engaged", "route", "route_on", "end")
for label in labels:
    check(f"checkpoint {label}", label in checks)
if all(l in checks for l in labels):
    num = lambda s, k: int(s[k])
    wing = lambda s, n: [int(v) for v in s[f"Vortak{n}"].split(",")]
    parked = checks["parked"]
    # Each wingman: x, z, height above the ground, engine state.
    for n in (2, 3, 4):
        x, z, agl, engines = wing(parked, n)
        check(f"Vortak{n} parked on the ground, {40 * (n - 1)} m east of the player",
              0 <= agl <= 2048 and abs(x - num(parked, "x") - 40960 * (n - 1)) < 1024 and engines == 0,
              parked[f"Vortak{n}"])
    check("the player's engines run", checks["running"]["engine_state"] == "2", str(checks["running"]))
    check("the player climbs above 12.5 m", num(checks["climbed"], "agl") >= 12800, checks["climbed"]["agl"])
    check("Alt+1 engages the route autopilot", checks["engaged"]["autopilot"] == "1")
    point = (19000 * 1024, 7000 * 1024)
    for label in ("route_on", "end"):
        c = checks[label]
        near = abs(num(c, "x") - point[0]) + abs(num(c, "z") - point[1])
        check(f"{label}: the autopilot holds the point's height (40 m) near the first point",
              c["autopilot"] == "1" and 30 * 1024 < num(c, "agl") < 50 * 1024 and near < 204800, str(c))
    flown = [s for s in states if int(s["t"]) >= 26000]
    check("under the autopilot it never comes below 12 m",
          flown and all(int(s["agl"]) > 12 * 1024 for s in flown), str(min(int(s["agl"]) for s in flown) if flown else "-"))
check("grab wing_route.png written", os.path.exists(os.path.join(work, "grabs1", "wing_route.png")))
sys.exit(1 if failures else 0)
PY
check "wing checks" $?
if [ -n "$pngs" ] && [ -e "$work/grabs1/wing_route.png" ]; then cp "$work/grabs1/wing_route.png" "$pngs/"; fi
if [ "$failures" -ne 0 ]; then grep -v "^STATE" "$work/wing1.log" | tail -30; fi
exit "$failures"
