#!/usr/bin/env bash
# squads_run.sh <flightscenario> <data dir> [<directory for the PNG grabs>]
# The scenario tool on the squads of the encounter (tools/flightscenario/
# scenarios/squads.txt, "mission\co\ENCOUNT.dat" with "alpha.sao" and
# "bravo.sao"), run twice with one seed, side by side. Checked: both runs
# reach their end with equal hashes and equal squads, and no sanitizer
# report; the compound's walls block the planner's texels but for the gap;
# "alpha" threads the gap in line into the compound and back out through
# the gap, never in a blocked texel; the scripted hit kills a truck (its wreck and
# kill), the squad takes the losses (SURVIVORS); "bravo" scouts its spokes
# 150 m round its point; the helicopter within 1500 m sets "bravo"
# charging at it, closing in (every member), within 800 m "alpha" dodging (preempting SURVIVORS);
# after it leaves, the contacts age out, "bravo" regroups and scouts again,
# "alpha" resumes its interrupted job, and the end of the danger starts
# nothing. The grabs: squads_formation.png and squads_charge.png (the
# squad-leader view).
set -u
. "$(dirname "$0")/run_common.sh"
scenario_twice "$1" "$2" "${3:-}" squads squads.txt 600

python3 - "$work" <<'PY'
import math, os, re, sys
work = sys.argv[1]
failures = 0
def check(name, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + detail))
    failures += 0 if ok else 1

M = 1024
def read(name):
    log = {"states": [], "names": {}, "calls": [], "lines": {}}
    for line in open(os.path.join(work, name), errors="replace"):
        kind, _, rest = line.strip().partition(" ")
        fields = dict(re.findall(r"(\w+)=(\S+)", rest))
        if kind == "STATE":
            log["states"].append({"t": int(fields["t"]),
                                  "S": {int(k[1:]): [int(x) for x in v.split(",")] for k, v in fields.items()
                                        if re.fullmatch(r"S\d+", k)},
                                  "U": {int(k[1:]): [int(x) for x in v.split(",")] for k, v in fields.items()
                                        if re.fullmatch(r"U\d+", k)},
                                  "x": int(fields["x"]), "z": int(fields["z"])})
        elif kind == "NAME": log["names"][rest.split()[0]] = int(fields["id"])
        elif kind == "CALL": log["calls"].append(rest)
        elif kind in ("END", "WALLS", "HIT"): log["lines"][kind] = fields
    return log

one, two = read("squads1.log"), read("squads2.log")
states, names = one["states"], one["names"]
check("the run reaches its end", "END" in one["lines"] and len(states) > 250)
check("one seed, one run: equal hashes", "END" in one["lines"] and "END" in two["lines"] and
      one["lines"]["END"]["hash"] == two["lines"]["END"]["hash"])
check("and the squads move the same", [(s["S"], s["U"]) for s in states] == [(s["S"], s["U"]) for s in two["states"]])
alpha, bravo = names.get("alpha", 0), names.get("bravo", 0)
# The compound's middle and bravo's scouting point (ENCOUNT.dat, alpha.sao,
# bravo.sao), metres.
CX, CZ = 23602, 15304
BX, BZ = 24202, 15704
check("both squads are in the world", alpha != 0 and bravo != 0, str(names))

# The compound's walls as the planner sees them: the south wall blocked
# but for the gap (x CX, z CZ - 48).
walls = one["lines"].get("WALLS", {})
texel = lambda metres: (metres * M) // 6144
if walls:
    rows, size = walls["rows"].split("/"), int(walls["texels"])
    n = size // 2
    at = lambda x, z: rows[texel(CZ) + n - texel(z)][texel(x) - texel(CX) + n]
    check("the compound's south wall is blocked either side of its gap",
          at(CX - 24, CZ - 48) == "#" and at(CX + 24, CZ - 48) == "#" and at(CX - 48, CZ) == "#" and
          at(CX + 48, CZ) == "#")
    check("the gap is free", at(CX, CZ - 48) == "." and at(CX, CZ) == ".")
else:
    check("a WALLS line", False)

def records(squad):
    seq = [s["S"][squad][1] for s in states if squad in s["S"]]
    return [r for i, r in enumerate(seq) if i == 0 or r != seq[i - 1]]
def members(squad, s):
    return {u: v for u, v in s["U"].items() if v[5] == squad and v[3] == 0}

# alpha: records 0 into the compound, 1 back out, 2 wait; 3 dodge (slot 0),
# 4 hold on after losses (slot 1).
order = records(alpha)
check("alpha: in, out, losses, dodging preempts them, the interrupted job resumes, then waits",
      order[:6] == [0, 1, 4, 3, 1, 2], str(order))
into = [s for s in states if alpha in s["S"] and s["S"][alpha][1] == 0 and s["t"] < 60000]
inside = [s for s in into if all(abs(v[0] - CX * M) < 34 * M and (CZ - 34) * M < v[1] < (CZ + 34) * M
                                for v in members(alpha, s).values())]
check("alpha threads the gap: all three inside the walls", len(inside) > 0)
crossing = [(u, v[0] / M) for s in into for u, v in members(alpha, s).items() if abs(v[1] - (CZ - 48) * M) < 8 * M]
check("alpha crosses the south wall's line only at the gap", bool(crossing) and all(abs(x - CX) < 12 for _, x in crossing),
      str(crossing[:6]))
blocked = [(s["t"], u) for s in into for u, v in members(alpha, s).items() if v[4] != 0]
check("on its way in no unit of alpha stands in a blocked texel", not blocked, str(blocked[:5]))
# Back out (record 1, before the hit) on planner paths too: the units come
# out of the compound through the gap, not the wall.
out = [s for s in states if alpha in s["S"] and s["S"][alpha][1] == 1 and s["t"] < 60000]
leaving = [(u, v[0] / M) for s in out for u, v in members(alpha, s).items() if (CZ - 68) * M < v[1] < (CZ - 56) * M]
check("going out alpha leaves the compound through the gap", bool(leaving) and all(abs(x - CX) < 12 for _, x in leaving),
      str(leaving[:6]))
blocked = [(s["t"], u) for s in out for u, v in members(alpha, s).items() if v[4] != 0]
check("on its way out no unit of alpha stands in a blocked texel", not blocked, str(blocked[:5]))
if into:
    # The line's vehicle places behind the squad's point (CX, CZ + 10):
    # 22.5 and 7.5 m to the left, 7.5 m to the right, 30 m back.
    end = members(alpha, into[-1])
    xs = sorted(v[0] / M - CX for v in end.values())
    zs = [v[1] / M - (CZ - 20) for v in end.values()]
    check("alpha ends the job within 10 m of its line's places",
          len(xs) == 3 and all(abs(a - b) < 10 for a, b in zip(xs, (-22.5, -7.5, 7.5))) and all(abs(z) < 10 for z in zs),
          f"{xs} {zs}")

# The hit: a kill with its wreck, the squad down to two and its losses taken.
hit = one["lines"].get("HIT", {})
check("the scripted hit kills the truck and leaves its wreck", hit.get("killed") == "1" and hit.get("wreck", "0") != "0",
      str(hit))
check("the kill is recorded", any(c.split()[1] == "record_kill" for c in one["calls"]), str(one["calls"][:3]))
after = [s for s in states if s["t"] >= 62000 and alpha in s["S"]]
check("alpha has two members left", bool(after) and after[0]["S"][alpha][4] == 2)
check("alpha takes its losses: SURVIVORS holds it where it stands",
      bool(after) and after[0]["S"][alpha][1] == 4 and after[0]["S"][alpha][3] == 4)

# bravo: scouting spokes 150 m round its point.
scouting = [s for s in states if bravo in s["S"] and s["S"][bravo][1] == 0 and s["t"] < 40000]
far = {}
for s in scouting:
    for u, v in members(bravo, s).items():
        d = math.hypot(v[0] / M - BX, v[1] / M - BZ)
        if d > 110:
            far.setdefault(u, set()).add(round(math.degrees(math.atan2(v[0] / M - BX, v[1] / M - BZ)) / 90) % 4)
check("bravo scouts its spokes: each member out 110 m and more", len(far) == 4, str(far))
check("on four different spokes", len(set().union(*far.values())) >= 4 if far else False, str(far))
order = records(bravo)
check("bravo: scouting, charging, regrouping, scouting again", order[:4] == [0, 1, 2, 0], str(order))
charge = [s for s in states if bravo in s["S"] and s["S"][bravo][1] == 1]
if charge:
    start = min(s["t"] for s in charge)
    check("bravo charges within 5 s of the helicopter setting down 1270 m off", 40000 <= start <= 45000, str(start))
    on_task = [s for s in charge if all(v[2] == 6 for v in members(bravo, s).values())]
    check("every bravo member runs the charge", len(on_task) > 0)
    # Closing on the helicopter while it stands 1270 m off (set down at
    # 40 s, moved north of the compound at 110 s): the members first gather
    # in the charge formation ahead of the first member (up to 300 m away
    # on their spokes), then each charge point takes them 100 m on.
    def from_heli(s):
        m = members(bravo, s).values()
        return [math.hypot(v[0] / M - s["x"] / M, v[1] / M - s["z"] / M) for v in m]
    held = [s for s in charge if s["t"] < 110000]
    first, last = (from_heli(held[0]), from_heli(held[-1])) if held else ([], [])
    mean = lambda d: sum(d) / max(len(d), 1)
    check("bravo closes on the helicopter during its charge: 100 m and more nearer on average",
          bool(held) and mean(last) < mean(first) - 100,
          f"{mean(first):.0f} m at {held[0]['t']}, {mean(last):.0f} m at {held[-1]['t']}" if held else "")
    check("and every member of bravo ends nearer than the squad began",
          bool(held) and len(last) == 4 and max(last) < mean(first), f"{first} then {last}")
dodge = [s["t"] for s in states if alpha in s["S"] and s["S"][alpha][1] == 3]
check("alpha dodges within 5 s of the helicopter setting down 500 m off", bool(dodge) and 110000 <= dodge[0] <= 115000,
      str(dodge[:1]))

# After the helicopter leaves (140 s): contacts gone 60 s on, regroup and
# resume, and no contingency starts again.
gone = [s["t"] for s in states if s["t"] > 140000 and alpha in s["S"] and bravo in s["S"] and
        s["S"][alpha][5] == 0 and s["S"][bravo][5] == 0]
check("the contacts age out 60 s after the helicopter left", bool(gone) and 195000 <= gone[0] <= 205000, str(gone[:1]))
if gone:
    later = [s for s in states if s["t"] >= gone[0] + 2000]
    check("no contingency starts again once the danger is over",
          all(s["S"][alpha][1] in (0, 1, 2) and s["S"][bravo][1] in (0, 2) for s in later))
for png in ("squads_formation.png", "squads_charge.png"):
    check(f"grab {png} written", os.path.exists(os.path.join(work, "grabs1", png)))
sys.exit(1 if failures else 0)
PY
check "squad checks" $?
keep_grabs squads_formation.png squads_charge.png
if [ -n "${KEEP_SQUADS_LOG:-}" ]; then cp "$work/squads1.log" "$KEEP_SQUADS_LOG"; fi
if [ "$failures" -ne 0 ]; then grep -v "^STATE\|^SHOT" "$work/squads1.log" | tail -30; fi
exit "$failures"
