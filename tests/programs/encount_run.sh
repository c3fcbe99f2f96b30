#!/usr/bin/env bash
# encount_run.sh <flightscenario> <data dir> [<directory for the PNG grabs>]
# The scenario tool on the encounter (tools/flightscenario/scenarios/
# encount.txt, the world "mission\co\ENCOUNT.dat" with "ENCOUNT.acp" and
# "ENCOUNT.eni"), the player invulnerable. Run twice with one seed, side by
# side. Checked: both runs reach their end with the same trajectory hash
# and no sanitizer report; the flight starts its engines, lifts off and
# completes its route points in order; the two gunships fly their route,
# find the flight and spread over two of its helicopters, fire rounds and
# missiles and hit; the air strike on the enemy post makes two runs and
# reports the strike complete, its bomber then gone; the transport taxies,
# takes off, flies its plan and is back on its strip with only its wait
# left; 10 s after the player crosses the area's edge (x = 25600 m) two
# jets come, pass within 500 m and leave. The grabs: encount_blobs.png
# (the blob mode; the projected shadows close up are the target
# encount_shadows_grab's), encount_attack.png (a gunship's attack run),
# encount_bomber.png and encount_flyby.png.
set -u
. "$(dirname "$0")/run_common.sh"
scenario_twice "$1" "$2" "${3:-}" encount encount.txt 900

python3 - "$work" <<'PY'
import os, re, sys
work = sys.argv[1]
failures = 0
def check(name, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + detail))
    failures += 0 if ok else 1

def read(name):
    log = {"states": [], "checks": {}, "names": {}, "shots": [], "hits": [], "calls": [], "strikes": []}
    for line in open(os.path.join(work, name), errors="replace"):
        kind, _, rest = line.strip().partition(" ")
        fields = dict(re.findall(r"(\w+)=(\S+)", rest))
        if kind == "START": log["start"] = fields
        elif kind == "END": log["end"] = fields
        elif kind == "STATE": log["states"].append(fields)
        elif kind == "CHECK": log["checks"][rest.split()[1]] = fields
        elif kind == "NAME": log["names"][rest.split()[0]] = int(fields["id"])
        elif kind == "SHOT": log["shots"].append((rest.split()[1], fields))
        elif kind == "EVENT" and "vk_hit" in rest: log["hits"].append(fields)
        elif kind == "CALL": log["calls"].append(rest)
        elif kind == "STRIKE": log["strikes"].append(fields)
    return log

one, two = read("encount1.log"), read("encount2.log")
check("the flight starts with the player's helicopter", one.get("start", {}).get("mode") == "2")
check("the flight reaches its end", "end" in one and len(one["states"]) > 200)
check("one seed, one flight: equal trajectory hashes",
      "end" in one and "end" in two and one["end"]["hash"] == two["end"]["hash"],
      f"{one.get('end', {}).get('hash')} / {two.get('end', {}).get('hash')}")
states, checks, names = one["states"], one["checks"], one["names"]
t = lambda s: int(s["t"])
objects = lambda s, letter: {int(k[1:]): [int(x) for x in v.split(",")] for k, v in s.items()
                             if re.fullmatch(letter + r"\d+", k)}

# The flight: engines, lift-off, the route points in order.
labels = ("parked", "running", "climbed", "engaged")
for label in labels:
    check(f"checkpoint {label}", label in checks)
if all(l in checks for l in labels):
    check("all four engines run when the autopilot takes the flight", checks["engaged"]["engine_state"] == "2" and
          all(checks["engaged"][f"Vortak{n}"].split(",")[3] == "2" for n in (2, 3, 4)))
    check("the player lifts off above 12.5 m", int(checks["climbed"]["agl"]) >= 12800, checks["climbed"]["agl"])
    check("Alt+1 engages the route autopilot", checks["engaged"]["autopilot"] == "1")
done = [int(s["completed"]) for s in states]
order = [c for i, c in enumerate(done) if i == 0 or c != done[i - 1]]
check("the route's three transit points complete in order", order[:4] == [-1, 0, 1, 2], str(order))

# The gunships: their route, the flight found, two targets, fire and hits.
gunships = [names.get("Gunship1", 0), names.get("Gunship2", 0)]
check("both gunships are in the world", all(gunships), str(gunships))
# Each gunship from the first sample to the last one it is seen in (the
# flight may shoot it down on the way).
first = objects(states[0], "E") if states else {}
last = {}
for s in states:
    last.update(objects(s, "E"))
for g in gunships:
    moved = g in first and g in last and last[g][1] - first[g][1] > 1024 * 1024
    check(f"gunship {g} flies its route north", moved, f"{first.get(g)} -> {last.get(g)}")
spread = [s for s in states if sum(1 for a in objects(s, "T").values() if a == [1]) >= 2]
check("the gunships find the flight and spread over two targets", len(spread) > 0)
fired = {g: [k for k, f in one["shots"] if f.get("firer") == str(g)] for g in gunships}
for g in gunships:
    check(f"gunship {g} fires rounds on its attack runs", fired[g].count("round") >= 10,
          f"{fired[g].count('round')} rounds")
check("the gunships fire missiles", sum(fired[g].count("missile") for g in gunships) >= 1)
check("their fire hits the flight", len(one["hits"]) >= 1, f"{len(one['hits'])} hits")

# The air strike on the post: two runs, then reported and gone.
bomber = int(one["strikes"][0]["bomber"]) if one["strikes"] else 0
check("the air strike on the post makes a bomber", bomber != 0)
runs = [objects(s, "B")[bomber][3] for s in states if bomber in objects(s, "B")]
run_order = [r for i, r in enumerate(runs) if i == 0 or r != runs[i - 1]]
check("the bomber makes two runs", run_order == [2, 1, 0], str(run_order))
check("after the second the strike reports complete", f"bomb_run_completed {bomber}" in " ".join(one["calls"]))
check("and the bomber is gone", bool(states) and bomber not in objects(states[-1], "B"))

# The transport: from its strip through its plan and back, its wait left.
transport = names.get("transport", 0)
plan = [objects(s, "A")[transport] for s in states if transport in objects(s, "A")]
# (Each: routine, x, y, z, plan steps left.)
check("the transport flies its plan down to its wait", bool(plan) and plan[0][4] >= 10 and plan[-1][4] == 1,
      str([p[4] for p in plan[:1] + plan[-1:]]))
check("the transport climbs 100 m above its strip", any(p[2] > 250 * 1024 for p in plan))
check("and lands back on its strip", bool(plan) and plan[-1][2] < 160 * 1024 and
      abs(plan[-1][1] - 26200 * 1024) < 50 * 1024 and 9600 * 1024 <= plan[-1][3] <= 11100 * 1024,
      str(plan[-1][1:4] if plan else "-"))

# The fly-by: two jets 10 s after the player leaves the area; they pass and leave.
out = [t(s) for s in states if int(s["x"]) > 25600 * 1024]
jets_seen = {}
closest = {}
for s in states:
    for j, a in objects(s, "A").items():
        if a[0] != 1: continue
        jets_seen.setdefault(j, t(s))
        d = ((a[1] - int(s["x"])) ** 2 + (a[3] - int(s["z"])) ** 2) ** 0.5
        closest[j] = min(closest.get(j, 1e12), d)
check("the player crosses the area's edge", bool(out))
# While the player stays outside, fly-bys come again: each one a pair.
waves = {}
for j, seen in jets_seen.items():
    waves[seen] = waves.get(seen, 0) + 1
check("two jets come, and every later fly-by is a pair too",
      bool(waves) and all(n == 2 for n in waves.values()), str(jets_seen))
if out and jets_seen:
    delay = min(jets_seen.values()) - out[0]
    check("10 s after the crossing", 9000 <= delay <= 12000, f"{delay} ms")
check("the jets pass within 500 m", closest and all(d < 500 * 1024 for d in closest.values()),
      str({j: round(d / 1024) for j, d in closest.items()}))
check("and leave", bool(states) and not any(j in objects(states[-1], "A") for j in jets_seen))

for png in ("encount_blobs.png", "encount_attack.png", "encount_bomber.png",
            "encount_flyby.png"):
    check(f"grab {png} written", os.path.exists(os.path.join(work, "grabs1", png)))
sys.exit(1 if failures else 0)
PY
check "encounter checks" $?
keep_grabs encount_blobs.png encount_attack.png encount_bomber.png encount_flyby.png
if [ "$failures" -ne 0 ]; then grep -v "^STATE\|^SHOT" "$work/encount1.log" | tail -30; fi
exit "$failures"
