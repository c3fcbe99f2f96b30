#!/usr/bin/env bash
# wing_run.sh <flightscenario> <data dir> [<directory for the PNG grabs>]
# The scenario tool on the wingmen's flight (tools/flightscenario/scenarios/
# wing.txt, the world "mission\utah\WING.dat" with its route "WING.acp" over
# the training area's plateau): the player and three wingmen parked 40 m
# apart; Ctrl+E, Ctrl+F5 and Ctrl+F10 start the engines, the player lifts
# off to about 15 m and engages the route autopilot (Alt+1), which flies
# the route 40 m above the ground; Ctrl+F7, Ctrl+W hold the second pair,
# Ctrl+F5, Ctrl+B send it back. Run twice with one seed. Checked: both runs
# reach their end with the same trajectory hash; the wingmen stand on the
# plateau (not under it); all four engines start; the wingmen rise
# straight up and are above 20 m when the autopilot engages; on straight
# legs each wingman keeps within 40 m of its formation slot; the route
# points complete in order; the held pair stays within 30 m while Vortak2
# follows, and rejoins; at the landing point the wingmen set down on their
# positions and stop their engines; no sanitizer report. The grabs are
# wing_climb.png, wing_route.png, wing_formation.png (the orbit camera drawn
# back to show the flight), wing_hold.png and wing_landing.png.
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
    start, end, states, checks, slots = None, None, [], {}, {}
    for line in open(os.path.join(work, name), errors="replace"):
        kind, _, rest = line.strip().partition(" ")
        fields = dict(re.findall(r"(\w+)=(\S+)", rest))
        if kind == "START": start = fields
        elif kind == "END": end = fields
        elif kind == "STATE": states.append(fields)
        elif kind == "CHECK": checks[rest.split()[1]] = fields
        # WING: per wingman its distance from its slot, its AI mode and the
        # formation flag of its orders.
        elif kind == "WING": slots[int(fields["t"])] = {int(k[6:]): [int(v) for v in f.split(",")]
                                                         for k, f in fields.items() if k.startswith("Vortak")}
    return start, end, states, checks, slots

start, end, states, checks, slots = read("wing1.log")
_, end2, _, _, _ = read("wing2.log")
check("the flight starts with the player's helicopter", start is not None and start.get("mode") == "2")
check("the flight reaches its end", end is not None and len(states) > 60)
check("one seed, one flight: equal trajectory hashes",
      end is not None and end2 is not None and end["hash"] == end2["hash"],
      f"{end and end['hash']} / {end2 and end2['hash']}")
labels = ("parked", "running", "climbed", "engaged", "route", "hold_start", "hold_end", "rejoin", "end")
for label in labels:
    check(f"checkpoint {label}", label in checks)
num = lambda s, k: int(s[k])
wing = lambda s, n: [int(v) for v in s[f"Vortak{n}"].split(",")] if f"Vortak{n}" in s else None
if all(l in checks for l in labels):
    parked = checks["parked"]
    # Each wingman: x, z, height above the ground, engine state.
    home = {}
    for n in (2, 3, 4):
        x, z, agl, engines = wing(parked, n)
        home[n] = (x, z)
        check(f"Vortak{n} parked on the ground, {40 * (n - 1)} m east of the player",
              0 <= agl <= 2048 and abs(x - num(parked, "x") - 40960 * (n - 1)) < 1024 and engines == 0,
              parked[f"Vortak{n}"])
    check("Ctrl+F10 starts the wingmen's engines with the player's",
          all(wing(checks["running"], n)[3] >= 1 for n in (2, 3, 4)), str(checks["running"]))
    check("all four engines run after the climb",
          checks["climbed"]["engine_state"] == "2" and all(wing(checks["climbed"], n)[3] == 2 for n in (2, 3, 4)))
    check("the player climbs above 12.5 m", num(checks["climbed"], "agl") >= 12800, checks["climbed"]["agl"])
    check("Alt+1 engages the route autopilot", checks["engaged"]["autopilot"] == "1")
    # The wingmen lift straight up over their places until above 20 m.
    for n in (2, 3, 4):
        low = [s for s in states if wing(s, n) and wing(s, n)[3] == 2 and wing(s, n)[2] < 20480 and int(s["t"]) < 40000]
        drift = max((abs(wing(s, n)[0] - home[n][0]) + abs(wing(s, n)[1] - home[n][1]) for s in low), default=0)
        check(f"Vortak{n} rises straight up below 20 m", drift < 10240, f"{drift / 1024:.1f} m")
    check("the wingmen are above 20 m when the autopilot engages",
          all(wing(checks["engaged"], n)[2] > 20480 for n in (2, 3, 4)), str(checks["engaged"]))
    # The route points complete in order, the landing point last.
    done = [int(s["completed"]) for s in states]
    order = [c for i, c in enumerate(done) if i == 0 or c != done[i - 1]]
    check("route points 0, 1, 2 and the landing point complete in order", order == [-1, 0, 1, 2, 3], str(order))
    # (The avoidance pass may stack it higher while a wingman passes under it.)
    under = sorted(int(s["agl"]) for s in states if int(s["t"]) >= 66000)
    check("under the autopilot the player holds about the points' 40 m",
          under and 35 * 1024 < under[len(under) // 2] < 45 * 1024 and 12 * 1024 < under[0] and under[-1] < 100 * 1024,
          f"{under[0]}..{under[len(under) // 2]}..{under[-1]}" if under else "-")
    # On straight legs (the player's heading and speed steady over the last
    # 8 s under the autopilot) each wingman flying its slot stays within
    # 40 m of it once it has reached it; the held pair counts again once it
    # is back in its slot after Ctrl+B.
    by_t = {int(s["t"]): s for s in states}
    speed = lambda s: sum(int(v) ** 2 for v in s["v"].split(",")[::2]) ** 0.5
    def straight(t):
        recent = [s for u, s in by_t.items() if t - 8000 <= u <= t]
        h, v = int(by_t[t]["heading"]), speed(by_t[t])
        return all(s["autopilot"] == "1" and abs((int(s["heading"]) - h + 32768) % 65536 - 32768) < 546 and
                   abs(speed(s) - v) < 0.05 * v for s in recent)
    engaged_t = int(checks["engaged"]["t"])
    hold_t, back_t = int(checks["hold_start"]["t"]) - 1000, int(checks["hold_end"]["t"])
    for n in (2, 3, 4):
        seen, worst, reached, away = 0, 0, False, False
        for t in sorted(slots):
            if t < engaged_t or t not in by_t or n not in slots[t]: continue
            error, mode, formation = slots[t][n]
            if n in (3, 4) and t >= hold_t and not away: away, reached = True, False
            if away and t < back_t: continue
            reached = reached or error < 40960
            if not reached or mode != 3 or formation != 1 or not straight(t): continue
            seen, worst = seen + 1, max(worst, error)
        check(f"Vortak{n} within 40 m of its slot on straight legs", seen >= 5 and worst < 40960,
              f"{seen} samples, worst {worst / 1024:.1f} m")
    # Ctrl+F7, Ctrl+W: the second pair holds (after 4 s to stop) for the
    # rest of the 20 s while Vortak2 follows the player; Ctrl+F5, Ctrl+B
    # sends it back.
    held = [s for s in states if 50000 <= int(s["t"]) <= 66000]
    for n in (3, 4):
        at = wing(held[0], n) if held else None
        spread = max((abs(wing(s, n)[0] - at[0]) + abs(wing(s, n)[1] - at[1]) for s in held), default=-1)
        check(f"Vortak{n} holds within 30 m for the hold", held and spread < 30720, f"{spread / 1024:.1f} m")
    follow = wing(held[-1], 2) if held else None
    check("Vortak2 follows the player meanwhile", held and abs(follow[0] - wing(held[0], 2)[0]) +
          abs(follow[1] - wing(held[0], 2)[1]) > 300 * 1024)
    back = wing(checks["rejoin"], 3)
    check("the second pair rejoins after Ctrl+B",
          abs(back[0] - wing(checks["hold_end"], 3)[0]) + abs(back[1] - wing(checks["hold_end"], 3)[1]) > 200 * 1024)
    # At the landing point each wingman sets down on its landing position
    # (slot k: 19900 + 40 k m east, 6000 m north) and stops its engines.
    for n in (2, 3, 4):
        x, z, agl, engines = wing(checks["end"], n)
        lx, lz = (19900 + 40 * (n - 1)) * 1024, 6000 * 1024
        check(f"Vortak{n} lands on its position and stops its engines",
              agl <= 2048 and abs(x - lx) < 10240 and abs(z - lz) < 10240 and engines in (0, 3), str((x, z, agl, engines)))
for png in ("wing_climb.png", "wing_route.png", "wing_formation.png", "wing_hold.png", "wing_landing.png"):
    check(f"grab {png} written", os.path.exists(os.path.join(work, "grabs1", png)))
sys.exit(1 if failures else 0)
PY
check "wing checks" $?
if [ -n "$pngs" ]; then
    for png in wing_climb.png wing_route.png wing_formation.png wing_hold.png wing_landing.png; do
        if [ -e "$work/grabs1/$png" ]; then cp "$work/grabs1/$png" "$pngs/"; fi
    done
fi
if [ "$failures" -ne 0 ]; then grep -v "^STATE" "$work/wing1.log" | tail -30; fi
exit "$failures"
