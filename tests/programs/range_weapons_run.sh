#!/usr/bin/env bash
# range_weapons_run.sh <flightscenario> <data dir> [<directory for the PNG grabs>]
# The scenario tool over the whole weapons range (tools/flightscenario/
# scenarios/range.txt, "mission\co\RANGE.dat"): from a 25 m hover over the
# firing point, weapons armed, the gunner's targets picked in turn, the gun
# on the cutout and the truck, rockets on the bunker, a laser-guided missile
# locked before launch and one locked after launch on the tanks, the
# air-to-air missile on the parked helicopter after its lock tone, a flare
# and chaff, and the enemy camera on a tank's wreck. Checked: the run ends
# with 0 and no sanitizer report; each pick finds its target; the cutout
# and the truck die while the gun fires, the bunker under the rockets, each
# tank under its laser-guided missile and the helicopter under the
# air-to-air missile, each with Vortak1 as the killer; the radar-laid gun
# 4.5 km out shows on the radar warning display, is identified and locks
# with its calls, and never fires; the camera finds the
# first tank's wreck; the stores spent (gun bursts, rockets,
# the two missiles in their lock modes, the air-to-air missile at the
# helicopter), the lock tone on and off; a flare and a chaff cartridge
# gone. The grabs: range_gun.png (the gun's kill burning on the range),
# range_rockets.png (the rocket cue and the rockets' trails), range_lobl.png
# and range_loal.png (the missile modes), range_aa_lock.png (the lock on the
# parked helicopter), range_tank.png (the second tank from the enemy
# camera as its missile comes) and range_wreck.png (the first tank's wreck).
set -u
. "$(dirname "$0")/run_common.sh"
program_start "$1" "$2"
pngs=${3:+$(realpath "$3")}
export VORTAK_TRACE=1
scenario=$programs/../../tools/flightscenario/scenarios/range.txt
mkdir -p "$work/grabs" "$VORTAK_USER_DIR"
timeout 900 "$vortak" "$data" "$scenario" --grabs "$work/grabs" >"$work/range.log" 2>&1
check "range.txt runs to its end (got $?)" $?
! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)\|runtime error:" "$work/range.log"
check "no sanitizer report" $?

python3 - "$work/range.log" <<'PY'
import re, sys
failures = 0
def check(name, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + detail))
    failures += 0 if ok else 1

ids, picks, kills, checks, looks, lines = {}, {}, [], {}, {}, []
for line in open(sys.argv[1], errors="replace"):
    line = line.strip()
    lines.append(line)
    kind, _, rest = line.partition(" ")
    fields = dict(re.findall(r"(\w+)=(\S+)", rest))
    if kind == "NAME": ids[rest.split()[0]] = int(fields["id"])
    elif kind == "PICK": picks[rest.split()[1]] = fields
    elif kind == "CHECK": checks[rest.split()[1]] = fields
    elif kind == "LOOK": looks[rest.split()[1]] = fields
    elif kind == "CALL" and rest.split()[1] == "record_kill":
        t, _, victim, killer = rest.split()
        kills.append((int(t[2:]), int(victim), int(killer)))
player = ids.get("Vortak1", -1)
check("the player's helicopter is Vortak1", player > 0)
for name, p in picks.items():
    check(f"the gunner's pick finds {name}", p["id"] == p["target"] and p["id"] != "0", str(p))
def killed(name, start, end):
    return [k for k in kills if k[1] == ids.get(name) and start <= k[0] < end]
for name, weapon, start, end in (("range_cutout", "the gun", 20000, 25000), ("range_truck", "the gun", 25000, 30000),
                                 ("range_bunker", "rockets", 31000, 40000),
                                 ("range_tank_1", "the missile locked before launch", 40000, 52500),
                                 ("range_tank_2", "the missile locked after launch", 52500, 64500),
                                 ("range_heli", "the air-to-air missile", 64500, 80000)):
    k = killed(name, start, end)
    check(f"{name} dies under {weapon}, killed by Vortak1", len(k) == 1 and k[0][2] == player, str(k))
wreck = looks.get("range_tank_1", {})
check("the enemy camera finds the first tank's wreck", wreck.get("live") == "0" and wreck.get("id", "0") != "0" and
      wreck.get("camera", "0") != "0", str(wreck))
check("no target dies twice", len({k[1] for k in kills}) == len(kills), str(kills))
text = "\n".join(lines)
for what, pattern in (("gun bursts", r"vrtkwpns: \d+: burst of 10, weapon 0"),
                      ("rockets spent", r"vrtkwpns: \d+: rocket, 3\d left"),
                      ("a missile locked before launch", r"vrtkwpns: \d+: missile \d+ at %d \(LOBL\), 7 left" % ids.get("range_tank_1", -1)),
                      ("a missile locked after launch", r"vrtkwpns: \d+: missile \d+ at %d \(LOAL\), 6 left" % ids.get("range_tank_2", -1)),
                      ("the air-to-air missile at the helicopter", r"vrtkwpns: \d+: air-to-air missile at %d, 1 left" % ids.get("range_heli", -1)),
                      ("the lock tone starts on the helicopter", r"vrtkwpns: lock tone on, target %d" % ids.get("range_heli", -1)),
                      ("the lock tone stops", r"vrtkwpns: lock tone off")):
    check(what, re.search(pattern, text) is not None)
# The gun 4.5 km out: the radar warning shows it unidentified, then as a
# gun (call 6), then its lock (call 13); its gun falls short and never fires.
radar = [re.match(r"PRADAR: (\w+) (\d+)(?: symbol (\w) call (-?\d+))?", l) for l in lines]
radar = [m.groups() for m in radar if m]
check("the gun's radar warning: contact, identified as M with call 6, its lock with call 13",
      [(r[0], r[2], r[3]) for r in radar] == [("contact", None, None), ("identified", "M", "6"), ("lock", "M", "13")],
      str(radar))
check("the warning voice plays both calls", re.search(r"VOICE: type 4 message 6 ", text) is not None and
      re.search(r"VOICE: type 4 message 13 ", text) is not None)
check("the gun never fires", not any(l.startswith("SHOT ") for l in lines))
before, after = checks.get("aa_done", {}), checks.get("countermeasures", {})
check("a flare and a chaff cartridge gone",
      before and after and int(after["flares"]) == int(before["flares"]) - 1 and
      int(after["chaff"]) == int(before["chaff"]) - 1, f"{before.get('flares')},{before.get('chaff')} -> "
      f"{after.get('flares')},{after.get('chaff')}")
sys.exit(1 if failures else 0)
PY
check "the range's kills, stores and countermeasures" $?

for name in range_gun range_rockets range_lobl range_loal range_aa_lock range_tank range_wreck; do
    [ -s "$work/grabs/$name.png" ]
    check "the grab $name.png" $?
    if [ -n "$pngs" ] && [ -s "$work/grabs/$name.png" ]; then cp "$work/grabs/$name.png" "$pngs/"; fi
done
if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN\|^STATE" "$work/range.log" | tail -40; fi
exit "$failures"
