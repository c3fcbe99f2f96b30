#!/usr/bin/env bash
# ground_run.sh <flightscenario> <data dir> [<directory for the PNG grabs>]
# The scenario tool on the ground fight of the encounter (tools/
# flightscenario/scenarios/ground.txt, "mission\co\ENCOUNT.dat" with
# "aaa.sao", "echo.sao" and "delta.sao"), the player invulnerable, run
# twice with one seed, side by side. Checked: both runs reach their end
# with equal hashes, the gun and the men the same, and no sanitizer report;
# the helicopter hovers within the gun's reach; the gun takes it as its
# target, its turret and barrel close on it from far off, then it fires
# and hits it; "Ally1" holds 30 s, flies to its deployment point and
# lands, "delta" (out of sight until then) pops up beside it, and "Ally1"
# lands at its last point; "echo" and "delta" fight:
# kills recorded with men as killers, men of both sides dying through their
# death animation, each leaving a body. The grabs: ground_aaa.png (the gun
# tracking), ground_ally1.png (delta leaving Ally1) and
# ground_falling.png (a man thrown by a hit).
set -u
. "$(dirname "$0")/run_common.sh"
scenario_twice "$1" "$2" "${3:-}" ground ground.txt 900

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
    log = {"states": [], "names": {}, "kills": [], "hits": [], "shots": [], "lines": {}}
    for line in open(os.path.join(work, name), errors="replace"):
        kind, _, rest = line.strip().partition(" ")
        fields = dict(re.findall(r"(\w+)=(\S+)", rest))
        if kind == "STATE":
            ints = lambda p: {int(k[1:]): [int(x) for x in v.split(",")] for k, v in fields.items()
                              if re.fullmatch(p + r"\d+", k)}
            log["states"].append({"t": int(fields["t"]), "x": int(fields["x"]), "y": int(fields["y"]),
                                  "z": int(fields["z"]), "agl": int(fields["agl"]), "G": ints("G"), "M": ints("M"),
                                  "U": ints("U"), "H": ints("H"), "bodies": int(fields.get("BODIES", 0))})
        elif kind == "NAME": log["names"][rest.split()[0]] = int(fields["id"])
        elif kind == "CALL" and "record_kill" in rest:
            words = rest.split()
            log["kills"].append((int(fields["t"]), int(words[2]), int(words[3])))
        elif kind == "EVENT" and "vk_hit" in rest: log["hits"].append(int(fields["t"]))
        elif kind == "SHOT" and "firer" in fields: log["shots"].append((int(fields["t"]), int(fields["firer"])))
        elif kind in ("END", "HIT"): log["lines"][kind] = fields
    return log

one, two = read("ground1.log"), read("ground2.log")
states, names = one["states"], one["names"]
check("the run reaches its end", "END" in one["lines"] and len(states) > 100)
check("one seed, one run: equal hashes", "END" in one["lines"] and "END" in two["lines"] and
      one["lines"]["END"]["hash"] == two["lines"]["END"]["hash"])
check("and the gun and the men the same", [(s["G"], s["M"]) for s in states] == [(s["G"], s["M"]) for s in two["states"]])
aaa, player = names.get("aaa_1", 0), names.get("Vortak1", 0)
echo = {names.get(f"echo_{i}", 0) for i in range(1, 5)}
delta = {names.get(f"delta_{i}", 0) for i in range(1, 5)}
check("the gun and both squads are in the world", aaa != 0 and 0 not in echo | delta, str(names))

# The helicopter hovering 270 m from the gun, 30 to 50 m up.
gun = next((s["U"][aaa] for s in states if aaa in s["U"]), [0, 0])
hover = [s for s in states if 40000 <= s["t"] <= 120000]
check("the helicopter hovers 30 to 50 m up within 400 m of the gun",
      bool(hover) and all(30 * M < s["agl"] < 50 * M and math.hypot(s["x"] - gun[0], s["z"] - gun[1]) < 400 * M
                          for s in hover))

# The gun: its target, the turret and barrel closing on it, then fire and hits.
aiming = [(s["t"], s["G"][aaa]) for s in states if aaa in s["G"] and s["G"][aaa][0] == player]
check("the gun takes the helicopter as its target", bool(aiming))
if aiming:
    start = aiming[0][0]
    far = [g for t, g in aiming if t <= start + 1000]
    near = [(t, g) for t, g in aiming if g[1] <= 30 and g[2] <= 30]
    check("from far off (over 30 degrees)", bool(far) and far[0][1] > 300, str(far[:1]))
    check("its turret and barrel close on it within 3 degrees", bool(near), str(aiming[:8]))
    if near:
        check("and stay on it (the helicopter hovering)",
              all(g[1] <= 50 and g[2] <= 50 for t, g in aiming if t >= near[0][0]), str(aiming[-3:]))
        check("the barrel raised to it", near[0][1][3] > 50, str(near[0]))
        fired = [t for t, f in one["shots"] if f == aaa]
        check("the gun fires once on it", bool(fired) and fired[0] >= near[0][0] - 1000, str(fired[:3]))
        # Rounds through the helicopter hit it (84 of 224 when written): a
        # good share, none before the gun fires.
        struck = [t for t in one["hits"] if fired and t > fired[0]]
        check("and hits the helicopter", len(struck) >= 20 and len(struck) == len(one["hits"]),
              f"{len(struck)} hits from {len(fired)} rounds, {len(one['hits'])} hits in all")

# Ally1: its 30 s hold, then out to the deployment point where it lands
# and delta pops up beside it; back and down at its last point.
ally = names.get("Ally1", 0)
track = [(s["t"], s["H"][ally]) for s in states if ally in s["H"]]
check("Ally1 is in the world", bool(track))
if track:
    start = track[0][1]
    held = [h for t, h in track if 1000 <= t <= 29000]
    check("Ally1 holds 30 s where it stands", bool(held) and all(abs(h[0] - start[0]) < 2 * M and
                                                                   abs(h[1] - start[1]) < 2 * M for h in held))
    # Landed, to the helicopter: within 2 m of its resting height (about 1.7 m).
    down = [(t, h) for t, h in track if math.hypot(h[0] / M - 24604, h[1] / M - 16938) < 40 and h[2] < 4 * M]
    check("Ally1 lands at its deployment point", bool(down), str(track[::10]))
    home = track[-1][1]
    check("and at last at its last point", math.hypot(home[0] / M - 24004, home[1] / M - 17038) < 40 and home[2] < 4 * M,
          str(home))
    popped = next((s for s in states if any(m in s["M"] and s["M"][m][1] == 0 for m in delta)), None)
    before = [s for s in states if 1000 <= s["t"] < (popped["t"] if popped else 10 ** 9)]
    check("delta waits out of sight until then", bool(before) and all(
        s["M"][m][1] == 1 and s["M"][m][4] < -1000 for s in before for m in delta if m in s["M"]))
    check("delta pops up on the ground beside Ally1, once it has landed",
          popped is not None and bool(down) and popped["t"] >= down[0][0] and ally in popped["H"] and
          all(popped["M"][m][1] == 0 and abs(popped["M"][m][4]) < 100 and
              math.hypot(popped["U"][m][0] - popped["H"][ally][0], popped["U"][m][1] - popped["H"][ally][1]) < 40 * M
              for m in delta if m in popped["M"]), str(popped["M"] if popped else ""))

# The fight: kills with men as killers, each side shooting, deaths played, bodies.
kills = [(t, dead, killer) for t, dead, killer in one["kills"] if dead in echo | delta]
by_men = [k for k in kills if k[2] in echo | delta and (k[1] in echo) != (k[2] in echo)]
check("men kill men of the other squad", len(by_men) >= 2, str(kills))
check("both squads shoot", any(f in echo for t, f in one["shots"]) and any(f in delta for t, f in one["shots"]))
dying = {m for s in states for m, v in s["M"].items() if v[0] == 6}
check("the killed men play their death animation", len(dying) >= 2, str(dying))
gone = {m for m in echo | delta if any(m in s["M"] for s in states) and m not in states[-1]["M"]}
check("each dead man leaves a body", states[-1]["bodies"] == len(gone) and len(gone) >= 2,
      f"{states[-1]['bodies']} bodies, {len(gone)} men gone")
hit = one["lines"].get("HIT", {})
check("the scripted hit throws a man down", hit.get("killed") == "1", str(hit))
for png in ("ground_aaa.png", "ground_ally1.png", "ground_falling.png"):
    check(f"grab {png} written", os.path.exists(os.path.join(work, "grabs1", png)))
sys.exit(1 if failures else 0)
PY
check "ground fight checks" $?
keep_grabs ground_aaa.png ground_ally1.png ground_falling.png
if [ "$failures" -ne 0 ]; then grep -v "^STATE\|^SHOT\|^WING" "$work/ground1.log" | tail -30; fi
exit "$failures"
