#!/usr/bin/env bash
# effects_run.sh <flightscenario> <data dir> [<directory for the PNG grabs>]
# The scenario tool on the effects flight ("mission\co\EFFECTS.dat"), each
# scenario run twice with one seed, side by side:
# - effects_night.txt (22:00): the sensor display on (F1), turned onto the
#   bunker and zoomed to x8 in the thermal view; a burst of the gun, then
#   rockets kill the bunker (Vortak1 the killer, after the rockets came);
#   it burns. Grabs: effects_sensor.png, effects_whiteout.png (its
#   explosion), effects_recovered.png.
# - effects_noon.txt (12:00, render flag 0x800): a low hover on the sand
#   raises brown dust (seen from the chase camera), the bunker blows up with
#   a blast wave, the truck dies smoking beside the burning bunker, and low
#   over the lake the dust turns to white spray. Grabs: effects_dust.png,
#   effects_blast.png, effects_smoke.png, effects_spray.png.
# - effects_lift.txt (12:00), once "EFFECTS.dat" has the allied carrier and
#   the downed allied helicopter: the carrier lifts the helicopter on two
#   ropes, carries it at least 20 m up and puts it down. Grab:
#   effects_lift.png.
# Checked: every run ends with 0 and no sanitizer report, equal hashes for
# one seed, and the effects as the FX lines count them.
set -u
. "$(dirname "$0")/run_common.sh"
program_start "$1" "$2"
tool=$vortak
pngs=${3:+$(realpath "$3")}
export VORTAK_TRACE=1
scenarios=$programs/../../tools/flightscenario/scenarios
names="night noon"
grep -q "^Allyheli " "$data/mission/co/EFFECTS.dat" && names+=" lift"
for name in $names; do
    for run in 1 2; do
        mkdir -p "$work/$name$run/grabs" "$work/$name$run/user"
        XDG_RUNTIME_DIR=$work/$name$run VORTAK_USER_DIR=$work/$name$run/user \
            timeout 600 "$tool" "$data" "$scenarios/effects_$name.txt" --grabs "$work/$name$run/grabs" \
            >"$work/$name$run.log" 2>&1 &
    done
done
for name in $names; do
    for run in 1 2; do
        wait -n
        check "an effects run reaches its end (got $?)" $?
    done
done
for log in $(for name in $names; do echo "${name}1 ${name}2"; done); do
    ! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)\|runtime error:" "$work/$log.log"
    check "$log: no sanitizer report" $?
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
    log = {"names": {}, "kills": [], "fx": {}, "end": None, "text": ""}
    text = open(os.path.join(work, name + ".log"), errors="replace").read()
    log["text"] = text
    for line in text.splitlines():
        kind, _, rest = line.partition(" ")
        fields = dict(re.findall(r"(\w+)=(\S+)", rest))
        if kind == "NAME": log["names"][rest.split()[0]] = int(fields["id"])
        elif kind == "CALL" and rest.split()[1] == "record_kill":
            t, _, victim, killer = rest.split()
            log["kills"].append((int(t[2:]), int(victim), int(killer)))
        elif kind == "FX" and rest.split()[1] == "CHECK":
            f = {k: [int(x) for x in v.split(",")] for k, v in fields.items()}
            log["fx"][rest.split()[2]] = f
        elif kind == "END": log["end"] = fields
    return log

night = [read("night1"), read("night2")]
noon = [read("noon1"), read("noon2")]
for name, pair in (("night", night), ("noon", noon)):
    ends = [l["end"] for l in pair]
    check(f"{name}: both runs end with equal hashes", all(ends) and ends[0]["hash"] == ends[1]["hash"], str(ends))

n = night[0]
player, bunker = n["names"].get("Vortak1", -1), n["names"].get("effects_bunker", -1)
fx = n["fx"]
z = fx.get("zoomed", {})
check("night: the sensor display shows the thermal view at zoom 8", z.get("sensor", [0, 0])[:2] == [1, 8] and
      z.get("ir") == [1], str(z))
kills = [k for k in n["kills"] if k[1] == bunker]
check("night: the bunker dies once, killed by Vortak1 once the rockets fly (after 27 s)",
      len(kills) == 1 and kills[0][2] == player and 27000 <= kills[0][0] <= 35000, str(n["kills"]))
check("night: the gun and the rockets fired",
      re.search(r"burst of 10, weapon 0", n["text"]) is not None and re.search(r"rocket, 3\d left", n["text"]) is not None)
check("night: the wreck burns (smoke columns) and the sensor stays on",
      all(fx.get(l, {}).get("smoke", [0])[0] > 0 and fx.get(l, {}).get("sensor", [0])[0] == 1 for l in ("killed", "burning")),
      str({l: fx.get(l) for l in ("killed", "burning")}))

d = noon[0]
fx = d["fx"]
check("noon: the low hover on the sand raises brown dust", fx.get("dust", {}).get("dust", [0, -1])[:2] == [1, 0],
      str(fx.get("dust")))
check("noon: the bunker's end pushes a blast wave", fx.get("blast", {}).get("blast", [0])[0] >= 1, str(fx.get("blast")))
victims = {k[1] for k in d["kills"]}
check("noon: the bunker and the truck die", {d["names"].get("effects_bunker"), d["names"].get("effects_truck")} <= victims,
      str(d["kills"]))
check("noon: smoke columns rise from the wreck and the truck", fx.get("smoke", {}).get("smoke", [0])[0] >= 2,
      str(fx.get("smoke")))
check("noon: low over the lake the dust is white spray", fx.get("lake", {}).get("dust", [0, -1])[:2] == [1, 2],
      str(fx.get("lake")))
check("noon: the thermal view stays off", all(f.get("ir") == [0] for f in fx.values()), str(fx))
if os.path.exists(os.path.join(work, "lift1.log")):
    lift = [read("lift1"), read("lift2")]
    ends = [l["end"] for l in lift]
    check("lift: both runs end with equal hashes", all(ends) and ends[0]["hash"] == ends[1]["hash"], str(ends))
    fx = lift[0]["fx"]
    carried, down = fx.get("carried", {}), fx.get("put_down", {})
    check("lift: the carrier holds the helicopter on two ropes, its cable out, 20 m or more up",
          carried.get("ropes") == [2] and carried.get("lift", [0, 0, 0])[:2] == [1, 500] and
          carried.get("lift", [0, 0, 0])[2] >= 20 * 1024, str(carried))
    check("lift: the helicopter is put down", 0 <= down.get("lift", [0, 0, -1])[2] < 2048, str(down))
else:
    print("skip the carrier's cable lift: EFFECTS.dat has no allied helicopters yet")
sys.exit(1 if failures else 0)
PY
check "effects checks" $?

shots="effects_sensor effects_whiteout effects_recovered effects_dust effects_blast effects_smoke effects_spray"
[ -e "$work/lift1.log" ] && shots+=" effects_lift"
for shot in $shots; do
    file=$(ls "$work"/night1/grabs/$shot.png "$work"/noon1/grabs/$shot.png "$work"/lift1/grabs/$shot.png 2>/dev/null |
        head -1)
    [ -n "$file" ]
    check "grab $shot.png written" $?
    if [ -n "$pngs" ] && [ -n "$file" ]; then cp "$file" "$pngs/"; fi
done
if [ "$failures" -ne 0 ]; then tail -30 "$work/night1.log" "$work/noon1.log"; fi
exit "$failures"
