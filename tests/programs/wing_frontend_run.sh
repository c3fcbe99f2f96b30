#!/usr/bin/env bash
# wing_frontend_run.sh <vortak> <data dir> [<directory for the PNG grabs>]
# vortak from the data tree, headless, in real time: "FLY" on the main page,
# "WINGMEN" on the training screen flies the training area with three
# wingmen ("mission\utah\WING.dat" and its route). A scripted player starts
# the engines (Ctrl+E), calls the whole flight (Ctrl+F5) and starts every
# engine (Ctrl+F10), climbs, holds near the hover and engages the route
# autopilot (Alt+1); once the first point is complete Ctrl+F7, Ctrl+W hold
# the second pair. Escape, "Y", Escape and Quit end with 0. Checked from the
# trace's "WING:" lines: the four engines run, each wingman rises above
# 20 m and flies in formation, a route point completes, the held pair takes
# the wait order. The grab is wing_frontend.png (the training screen with
# the pointer on "WINGMEN").
set -u
. "$(dirname "$0")/run_common.sh"
run_start "$1" "$2" "${3:-}"
cd "$data"
{
    echo "wait 6000"
    echo "click 320 150"
    echo "wait 1500"
    echo "move 320 100"
    echo "wait 500"
    echo "grab $work/frontend.bmp"
    echo "click 320 100"
    echo "wait 12000"
    echo "press Ctrl"
    echo "key E"
    echo "key F5"
    echo "key F10"
    echo "release Ctrl"
    echo "wait 17000"
    echo "key 9"
    echo "wait 2500"
    echo "key 4"
    echo "wait 3000"
    echo "press Alt"
    echo "key 1"
    echo "release Alt"
    echo "wait 30000"
    echo "press Ctrl"
    echo "key F7"
    echo "key W"
    echo "release Ctrl"
    echo "wait 6000"
    quit_steps
} >"$work/play.txt"

run_vortak 400
grep -q "FLIGHT: returned" "$work/play.log"
check "the flight returned to the training screen" $?

python3 - "$work/play.log" <<'PY'
import re, sys
failures = 0
def check(name, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + detail))
    failures += 0 if ok else 1
engines, reports, completed = {}, {}, []
for line in open(sys.argv[1], errors="replace"):
    m = re.search(r"WING: (.*)", line)
    if not m: continue
    fields = dict(re.findall(r"(\w+)=(-?\d+)", m.group(1)))
    if "completed" in fields: completed.append(int(fields["completed"]))
    elif "engines" in fields: engines.setdefault(int(fields["slot"]), []).append(int(fields["engines"]))
    elif "height" in fields: reports.setdefault(int(fields["slot"]), []).append({k: int(v) for k, v in fields.items()})
check("the four helicopters' engines run", sum(2 in e for e in engines.values()) == 4, str(engines))
wingmen = sorted(reports)
check("three wingmen report", len(wingmen) == 3, str(wingmen))
for slot in wingmen:
    r = reports[slot]
    check(f"wingman in slot {slot} rises above 20 m", any(x["height"] > 20 for x in r))
    # FOLLOW_FORMATION (3) on a route order with its slot.
    check(f"wingman in slot {slot} flies in formation", any(x["mode"] == 3 and x["slot_error"] >= 0 for x in r))
check("a route point completes", any(c >= 0 for c in completed), str(completed))
# Ctrl+F7, Ctrl+W: the second pair (slots 2 and 3) takes the wait order (2).
held = [s for s in (2, 3) if any(x["order"] == 2 for x in reports.get(s, []))]
check("the second pair holds", held == [2, 3], str(held))
sys.exit(1 if failures else 0)
PY
check "wingmen in the trace" $?
bmp_png "$work/frontend.bmp" wing_frontend.png
check "the training screen grab" $?
if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN" "$work/play.log" | grep -v "HELI: height" | tail -60; fi
exit "$failures"
