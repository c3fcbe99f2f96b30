#!/usr/bin/env bash
# launcher_run.sh <flightscenario> <data dir> [<directory for the PNG grabs>]
# A fixed ground launcher of side 0 through the scenario tool
# (tools/flightscenario/scenarios/launcher_range.txt, launcher_vortak.txt).
# On the weapons range it acquires the cutout (search, found, track), fires
# its gun until the cutout dies with the launcher as the killer, then its
# artillery at the truck until that dies with no killer (a shell has no
# firer). On the training plateau it acquires the parked Vortak2 and fires
# its gun until the helicopter dies with the launcher as the killer; the
# artillery turned on it afterwards finds it down. Checked: both runs end with 0 and no
# sanitizer report, the engagement states, the rounds and shells and the
# kills; Vortak2's damage (DAMAGE lines): component levels rising under the
# rounds while it lives, then dying from its kill, with broken parts, an
# explosion and debris. The grabs: launcher_gun.png, launcher_wreck.png
# (the truck burning far up the range) and launcher_vortak.png (Vortak2
# broken, its tail boom gone, in its fire, from the chase camera).
set -u
. "$(dirname "$0")/run_common.sh"
program_start "$1" "$2"
pngs=${3:+$(realpath "$3")}
export VORTAK_TRACE=1
scenarios=$programs/../../tools/flightscenario/scenarios
mkdir -p "$work/grabs" "$VORTAK_USER_DIR"
for name in range vortak; do
    timeout 600 "$vortak" "$data" "$scenarios/launcher_$name.txt" --grabs "$work/grabs" >"$work/$name.log" 2>&1
    check "launcher_$name.txt runs to its end (got $?)" $?
    ! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)\|runtime error:" "$work/$name.log"
    check "launcher_$name.txt: no sanitizer report" $?
done

python3 - "$work/range.log" "$work/vortak.log" <<'PY'
import re, sys
failures = 0
def check(name, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + detail))
    failures += 0 if ok else 1

def read(path):
    ids, launcher, states, shots, kills, down, damage = {}, 0, [], [], [], {}, []
    for line in open(path, errors="replace"):
        kind, _, rest = line.strip().partition(" ")
        f = dict(re.findall(r"(\w+)=(\S+)", rest))
        if kind == "NAME": ids[rest.split()[0]] = int(f["id"])
        elif kind == "LAUNCHER": launcher = int(f["id"])
        elif kind == "ENGAGE" and "state" in f: states.append((rest.split()[1], f["state"]))
        elif kind == "ENGAGE" and rest.endswith("down"): down[rest.split()[1]] = int(rest.split()[0][2:])
        elif kind == "SHOT": shots.append((int(rest.split()[0][2:]), rest.split()[1], int(f["target"]), int(f["made"])))
        elif kind == "CALL" and rest.split()[1] == "record_kill":
            t, _, victim, killer = rest.split()
            kills.append((int(t[2:]), int(victim), int(killer)))
        elif kind == "DAMAGE":
            damage.append((int(f["t"]), int(f["life"]), int(f["broken"]), f["comp"], int(f["explosions"]),
                           int(f["debris"])))
    return ids, launcher, states, shots, kills, down, damage

def acquired(states, name):
    seen = [s for n, s in states if n == name]
    return seen[:4] == ["OFF", "SEARCH", "FOUND", "TRACK"], str(seen)

ids, launcher, states, shots, kills, down, damage = read(sys.argv[1])
check("range: the launcher stands", launcher > 0)
for name, kind, killer in (("range_cutout", "round", launcher), ("range_truck", "shell", 0)):
    ok, seen = acquired(states, name)
    check(f"range: {name} acquired: search, found, track", ok, seen)
    fired = [s for s in shots if s[2] == ids.get(name) and s[1] == kind and s[3] > 0]
    k = [x for x in kills if x[1] == ids.get(name)]
    check(f"range: {kind}s fired at {name} before it dies", fired and k and fired[0][0] < k[0][0], f"{fired[:2]} {k}")
    check(f"range: {name} killed once, killer {killer}", len(k) == 1 and k[0][2] == killer, str(k))
    check(f"range: the launcher stops on {name} once it is down", name in down)
check("range: nothing else killed", len(kills) == 2, str(kills))

ids, launcher, states, shots, kills, down, damage = read(sys.argv[2])
v2 = ids.get("Vortak2", -1)
ok, seen = acquired(states, "Vortak2")
check("plateau: Vortak2 acquired: search, found, track", ok, seen)
rounds = [s for s in shots if s[2] == v2 and s[1] == "round" and s[3] > 0]
shells = [s for s in shots if s[2] == v2 and s[1] == "shell" and s[3] > 0]
check(f"plateau: bursts of rounds at Vortak2 ({len(rounds)})", len(rounds) >= 10)
k = [x for x in kills if x[1] == v2]
check("plateau: Vortak2 killed once by the launcher's rounds", len(k) == 1 and k[0][2] == launcher and rounds
      and rounds[0][0] < k[0][0], f"{k} {rounds[:2]}")
check(f"plateau: no shell at a helicopter already down ({len(shells)})", not shells and "Vortak2" in down)
killed_at = k[0][0] if k else 1 << 30
before = [d for d in damage if d[0] < killed_at]
after = [d for d in damage if d[0] >= killed_at]
check("plateau: Vortak2's levels rise under the rounds while it lives",
      before and all(d[1] == 0 for d in before) and any(d[3].strip("0") for d in before), str(before))
check("plateau: Vortak2 dying from its kill on", after and all(d[1] in (1, 2) for d in after), str(after))
check("plateau: broken parts, an explosion and debris as it dies",
      any(d[2] != 0 and d[4] > 0 and d[5] > 0 for d in after), str(after))
sys.exit(1 if failures else 0)
PY
check "the launcher's engagements, shots and kills" $?
for grab in launcher_gun launcher_wreck launcher_vortak; do
    [ -s "$work/grabs/$grab.png" ]
    check "$grab.png grabbed" $?
    [ -n "$pngs" ] && [ -s "$work/grabs/$grab.png" ] && cp "$work/grabs/$grab.png" "$pngs/"
done
grep -h "^ENGAGE\|^CALL\|^DAMAGE" "$work/range.log" "$work/vortak.log"
[ "$failures" -eq 0 ] || exit 1
