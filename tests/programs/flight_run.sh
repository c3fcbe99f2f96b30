#!/usr/bin/env bash
# flight_run.sh <vortak> <data dir> [<directory for the PNG grabs>]
# vortak from the data tree, headless: a scripted player first flies the
# encounter ("ENCOUNTER" on lessonsgui, the first area): engines, a climb,
# the enemy gunships pick their targets (the trace's "ENIHELI:" lines),
# the ground squads round the flight see it and "bravo" charges it (the
# "SQUAD:" lines), Ctrl+Shift+W brings two fly-by jets, Ctrl+Shift+B a
# bomber that Shift+F3 follows (its "AIR:" and "CAMERA:" lines); at 75 s
# "Ally1" lands 2 km north-east of the flight and "delta" deploys from
# it (their "SQUAD:" lines), F9 goes round the friendly objects nearby
# until it shows one of them (flight_fight.png). It flies
# it first so that the memory figures of every return hold the shapes of
# both areas. Then it
# flies the training lesson FLIGHT_RUN_COUNT times (5 unless set; the
# build's "flight_soak" target flies it 20 times). Each lesson flight: "Fly" on maingui, "Fly" on
# lessonsgui, the loading bar, the helicopter on the ground with its engines
# off, Ctrl+E starts them. The first flight waits out the spool-up (2 s of
# hold and 12.5 s), pulls the collective full up (9) to climb, holds it near
# the hover (4) while the cameras change (F3 chase, F4 fly-by, F5 orbit, F2
# back to the cockpit), lets it down below the hover (3: about 12 s from
# 80 m; Q, the held ThrottleDown, dropped the lever all the way and the
# helicopter struck the ground) and puts the lever down (0) on the ground, with grabs on the ground, in the climb, from
# each camera and landed.
# The first flight comes down seen from the chase camera (F3 again): its
# rotor wash raises dust as it lands, and it lands whole (no "HELI: dying"). The second flight is lesson 5 (dusk).
# The third is lesson 6 (23:00, "LESSON 6" beside lesson 5): on the ground
# the chase camera sees the wing lights come on (Shift+W,
# "ToggleWinglights"), then in the cockpit F1 ("ChangeCockpitView") turns
# the sensor display on (the thermal view) and keypad * ("ZoomIn") is
# pressed three times. Later flights fly lesson 3 again. Escape raises the
# abort box, "Y" returns to lessonsgui, Escape to maingui. Then Quit ends with 0. The
# first returns and the last must hold the same allocator bytes in use, live
# objects, view records, lights and sound instances (the trace's "FLIGHT:
# returned" lines); the trace's "HELI:" lines report engine states (1
# starting, 2 running), leaving the ground and touching down. Without a
# flight model in the build ("HELI: no flight model") the climb and landing
# are not checked.
set -u
. "$(dirname "$0")/run_common.sh"
run_start "$1" "$2" "${3:-}"
flights=${FLIGHT_RUN_COUNT:-5}
# Part shapes the data tree does not have yet stand in as the invisible
# shape: nothing of the helicopter is drawn.
shadow_data

# Buttons: maingui "FLY" (320, 150), Quit (320, 300); lessonsgui
# "ENCOUNTER" (320, 40), "FLY" (320, 220), "LESSON 3" (320, 300), "LESSON 5"
# (320, 360), "LESSON 6" (530, 360).
returns=$((flights + 1))
friend_presses=8
{
    echo "wait 6000"
    echo "grab $work/frontend.bmp"
    echo "click 320 150"
    echo "wait 1500"
    echo "click 320 40"
    echo "wait 10000"
    echo "press Ctrl"
    echo "key E"
    echo "release Ctrl"
    # The lever goes a little above the hover at once ("5"): the helicopter
    # lifts as soon as the rotor bears it, some 10 s of the game's clock
    # after Ctrl+E whatever the frame rate, and climbs gently until the
    # hover ("4"). The game's clock runs up to twice as fast as this
    # script's when frames take under its 20 ms floor, and the gunships'
    # fire has brought the helicopter down 30 s into the game: a climb
    # started a set time after Ctrl+E came too late on an idle machine.
    echo "wait 1000"
    tap 5
    echo "wait 13000"
    tap 4
    echo "wait 5300"
    echo "press Ctrl"
    echo "press Shift"
    echo "key W"
    echo "wait 1000"
    echo "key B"
    echo "release Ctrl"
    echo "wait 1000"
    echo "key F3"
    echo "release Shift"
    # The ground fight north-east of the flight: "Ally1" lands at 75 s and
    # "delta" pops up beside it. F9 (the camera on friendly objects near
    # the flight) goes round them, the flight and the aircraft called in,
    # a grab at each press.
    echo "wait 44000"
    for n in $(seq 1 "$friend_presses"); do
        tap F9
        echo "wait 2400"
        echo "grab $work/friends$n.bmp"
        echo "wait 500"
    done
    leave_flight_steps
    for i in $(seq 1 "$flights"); do
        echo "click 320 150"
        echo "wait 1500"
        if [ "$i" -eq 2 ]; then echo "click 320 360"; echo "wait 500"; fi
        if [ "$i" -eq 3 ]; then echo "click 530 360"; echo "wait 500"; fi
        if [ "$i" -eq 4 ]; then echo "click 320 300"; echo "wait 500"; fi
        echo "click 320 220"
        if [ "$i" -eq 1 ]; then echo "wait 700"; echo "grab $work/loading.bmp"; echo "wait 9300"; else echo "wait 10000"; fi
        if [ "$i" -eq 1 ]; then echo "grab $work/noon.bmp"; fi
        if [ "$i" -eq 2 ]; then echo "grab $work/dusk.bmp"; fi
        if [ "$i" -eq 3 ]; then echo "grab $work/night.bmp"; fi
        echo "press Ctrl"
        echo "key E"
        echo "release Ctrl"
        if [ "$i" -eq 1 ]; then
            echo "wait 17000"
            echo "key 9"
            echo "wait 2500"
            echo "grab $work/climb.bmp"
            echo "key 4"
            echo "wait 3000"
            # The outside cameras, then back into the cockpit.
            echo "key F3"
            echo "wait 2500"
            echo "grab $work/chase.bmp"
            echo "key F4"
            echo "wait 1500"
            echo "grab $work/flyby.bmp"
            echo "key F5"
            echo "wait 1500"
            echo "grab $work/orbit.bmp"
            echo "key F2"
            echo "wait 1000"
            echo "grab $work/cockpit.bmp"
            echo "wait 1000"
            tap 3
            echo "key F3"
            echo "wait 12900"
            echo "grab $work/landing.bmp"
            echo "wait 400"
            tap 0
            echo "wait 8000"
            echo "grab $work/landed.bmp"
        elif [ "$i" -eq 3 ]; then
            echo "key F3"
            echo "wait 1500"
            echo "press Shift"
            echo "key W"
            echo "release Shift"
            echo "wait 1500"
            echo "grab $work/winglights.bmp"
            echo "key F2"
            echo "wait 500"
            echo "key F1"
            echo "wait 1500"
            echo "grab $work/sensor.bmp"
            for _ in 1 2 3; do echo "key PadTimes"; echo "wait 500"; done
            echo "wait 500"
            echo "grab $work/sensor_zoom.bmp"
            echo "key F1"
            echo "wait 500"
        else
            echo "wait 1500"
        fi
        echo "key Escape"
        echo "wait 2000"
        if [ "$i" -eq 1 ]; then echo "grab $work/abort.bmp"; fi
        echo "text Y"
        echo "wait 3000"
        echo "key Escape"
        echo "wait 1500"
    done
    echo "move 320 300"
    echo "wait 1000"
    echo "click 320 300"
} >"$work/play.txt"

VORTAK_INPUT_SCRIPT=$work/play.txt timeout $((360 + 60 * flights)) "$vortak" -W -aoss >"$work/play.log" 2>&1
status=$?
[ -n "${FLIGHT_RUN_LOG:-}" ] && cp "$work/play.log" "$FLIGHT_RUN_LOG"
check "scripted flights end through Quit with 0 (got $status)" "$status"
! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)" "$work/play.log"
check "no sanitizer report" $?

# Screens as the trace names each change: maingui, then per flight
# lessonsgui (still current when the flight returns to it) and maingui.
grep -o "GUI: screen [a-z_]*" "$work/play.log" | tr '\n' ' ' >"$work/screens.txt"
expected="GUI: screen maingui "
for _ in $(seq 1 "$returns"); do expected+="GUI: screen lessonsgui GUI: screen maingui "; done
[ "$(cat "$work/screens.txt")" = "$expected" ]
check "screens in order over $returns flights" $?

grep -o "FLIGHT: returned .*" "$work/play.log" >"$work/returns.txt"
[ "$(wc -l <"$work/returns.txt")" -eq "$returns" ]
check "$returns returns from flight reported" $?
# A leak grows the figures at every return. One return on a loaded machine
# may catch a build or a sound still under way, so either of the last two
# returns must hold what the 1st or the 2nd held.
first=$(sed -n 1p "$work/returns.txt")
second=$(sed -n 2p "$work/returns.txt")
before_last=$(tail -2 "$work/returns.txt" | head -1)
last=$(tail -1 "$work/returns.txt")
held=1
for late in "$before_last" "$last"; do
    for early in "$first" "$second"; do
        [ -n "$early" ] && [ "$early" = "$late" ] && held=0
    done
done
[ "$held" -eq 0 ]
check "the first returns and the last hold the same: $first / $last" $?

# The helicopter of each flight: placed on the ground with its engines off,
# started by Ctrl+E; the first flight's engines run after the spool-up.
grep -o "HELI: .*" "$work/play.log" >"$work/heli.txt"
[ "$(grep -c "HELI: placed engines=0 landed=1" "$work/heli.txt")" -eq "$returns" ]
check "$returns helicopters placed on the ground, engines off: $(grep -m1 placed "$work/heli.txt")" $?
[ "$(grep -c "HELI: engines=1 " "$work/heli.txt")" -eq "$returns" ]
check "Ctrl+E starts the engines in each flight" $?
grep -q "HELI: engines=2 " "$work/heli.txt"
check "the first flight's engines run after the spool-up" $?
if grep -q "HELI: no flight model" "$work/heli.txt"; then
    echo "skip climb, hover and landing: no flight model in this build"
else
    awk '/HELI: airborne/ { up = 1 } up && /HELI: height=/ { split($2, h, "="); if (h[2] > top) top = h[2] }
         up && /HELI: touchdown/ { down = 1 } END { exit !(up && down && top >= 5) }' "$work/heli.txt"
    check "the first flight leaves the ground, climbs 5 m or more and touches down again" $?
    ! sed '1,/FLIGHT: returned/d' "$work/play.log" | sed '/FLIGHT: returned/,$d' | grep -q "HELI: dying"
    check "the first lesson flight lands whole" $?
fi

# The encounter: the engines run and the helicopter lifts off; its
# gunships pick their targets; the squads round the flight see it, and
# "bravo" (1.2 km off) charges; Ctrl+Shift+W brings two jets,
# Ctrl+Shift+B a bomber and Shift+F3 follows it.
sed -n '1,/FLIGHT: returned/p' "$work/play.log" >"$work/encounter.txt"
grep -o "HELI: .*" "$work/encounter.txt" >"$work/encounter_heli.txt"
grep -q "HELI: engines=2 " "$work/encounter_heli.txt" &&
    awk '/HELI: airborne/ { up = 1 } up && /HELI: height=/ { split($2, h, "="); if (h[2] > top) top = h[2] }
         END { exit !(up && top >= 5) }' "$work/encounter_heli.txt"
check "the encounter's engines run and the helicopter lifts off, 5 m or more" $?
grep -q "ENIHELI: engages target=[1-9]" "$work/encounter.txt"
check "the encounter's gunships engage the flight: $(grep -m1 "ENIHELI:" "$work/encounter.txt")" $?
charge=$(grep -m1 "SQUAD: [0-9]* Shouting <charge>" "$work/encounter.txt")
[ -n "$charge" ]
check "the encounter's squads meet the flight, bravo charges it: $charge" $?
grep -q "AIR: fly-by jets [1-9][0-9]* [1-9]" "$work/encounter.txt"
check "Ctrl+Shift+W brings two jets: $(grep -m1 "AIR: fly-by" "$work/encounter.txt")" $?
bomber=$(grep -o -m1 "AIR: bomber [0-9]*" "$work/encounter.txt" | grep -o "[0-9]*$")
[ "${bomber:-0}" -gt 0 ] && grep -q "CAMERA: follows aircraft $bomber\b" "$work/encounter.txt"
check "Ctrl+Shift+B calls a bomber (${bomber:-none}) that Shift+F3 follows" $?
# The ground fight: told that "Ally1" has landed, "delta" deploys; F9 comes
# round to a helicopter or man neither of the flight (the "WING:" lines'
# slots) nor called in (the "AIR:" lines): that press's grab shows the fight.
deployed=$(grep -m1 "SQUAD: [0-9]* accepted. go_tray <Ally1_landed>" "$work/encounter.txt" | grep -o "SQUAD: [0-9]*")
[ -n "$deployed" ] && grep -q "$deployed Shouting <deploy>" "$work/encounter.txt"
check "Ally1 lands and delta deploys from it: ${deployed:-no message}" $?
not_fight=" $({ grep -o "WING: slot=[0-9]* helicopter=[0-9]*" "$work/encounter.txt" | grep -o "[0-9]*$"
               grep -o "AIR: .*" "$work/encounter.txt" | grep -o "[0-9][0-9]*"; } | sort -u | tr '\n' ' ')"
press=0
fight=""
for target in $(grep -o "CAMERA: mode=8 target=[0-9]*" "$work/encounter.txt" | grep -o "[0-9]*$"); do
    press=$((press + 1))
    if [ -z "$fight" ] && [[ "$not_fight" != *" $target "* ]]; then fight=$target; cp "$work/friends$press.bmp" "$work/fight.bmp"; fi
done
[ -n "$fight" ]
check "F9 comes round to the fight ($press of $friend_presses presses seen, past the flight and aircraft:$not_fight to ${fight:-none})" $?

# The cameras of the first lesson flight: chase, fly-by and orbit outside,
# then the cockpit with the helicopter as the viewer.
sed '1,/FLIGHT: returned/d' "$work/play.log" | grep -o "CAMERA: mode=[0-9]* target=[0-9]* outside=[01]" |
    sed 's/ target=[0-9]*//' | head -4 |
    tr '\n' ' ' >"$work/cameras.txt"
[ "$(cat "$work/cameras.txt")" = "CAMERA: mode=1 outside=1 CAMERA: mode=2 outside=1 CAMERA: mode=3 outside=1 CAMERA: mode=0 outside=0 " ]
check "F3, F4, F5 and F2 choose the chase, fly-by, orbit and cockpit views: $(cat "$work/cameras.txt")" $?

# The ground of each flight is reported.
grep -o "GROUND: .*" "$work/play.log" >"$work/ground.txt"
[ "$(wc -l <"$work/ground.txt")" -eq "$returns" ]
check "$returns flights report their ground" $?

# Grabs: BMPs of 640 x 480; written as PNG when asked.
PYTHONPATH=$programs python3 - "$work" "$pngs" <<'PY'
import os, sys
from bmp_png import read_bmp, write_png
work, out = sys.argv[1], sys.argv[2]
def picture(name):
    width, height, pixels = read_bmp(os.path.join(work, name + ".bmp"))
    assert (width, height) == (640, 480), f"{name}: {width}x{height}"
    return width, height, pixels
names = {"frontend": "flight_frontend.png", "loading": "flight_loading.png", "noon": "flight_noon.png",
         "dusk": "flight_dusk.png", "climb": "flight_climb.png", "landed": "flight_landed.png",
         "abort": "flight_abort.png", "chase": "camera_chase.png", "flyby": "camera_flyby.png",
         "orbit": "camera_orbit.png", "cockpit": "camera_cockpit.png", "landing": "flight_landing_dust.png",
         "fight": "flight_fight.png"}
# Lesson 6 is the third lesson flight: its grabs when the run flies it.
if os.path.exists(os.path.join(work, "night.bmp")):
    names.update({"night": "flight_night.png", "winglights": "flight_winglights.png",
                  "sensor": "flight_sensor.png", "sensor_zoom": "flight_sensor_zoom.png"})
shots = {n: picture(n) for n in names if os.path.exists(os.path.join(work, n + ".bmp"))}
assert set(shots) == set(names), f"grabs missing: {set(names) - set(shots)}"
for n, (w, h, p) in shots.items():
    assert len(set(p)) > 8, f"{n} shows a picture"
assert shots["noon"][2] != shots["dusk"][2], "noon and dusk differ"
# (How bright a grab is depends on how the helicopter stands on the ground
# as well as on the time of day, which the sky's own tests cover.)
assert shots["abort"][2] != shots["landed"][2], "the abort box shows"
views = ["chase", "flyby", "orbit", "cockpit"]
for i, a in enumerate(views):
    for b in views[i + 1:]:
        assert shots[a][2] != shots[b][2], f"the {a} and {b} views differ"
if "sensor" in shots:
    # The sensor display is the thermal view: a green picture.
    p = shots["sensor"][2]
    green = sum(1 for k in range(0, len(p) - 2, 3) if p[k + 1] > p[k] and p[k + 1] > p[k + 2])
    assert green > 0.6 * (len(p) // 3), f"the sensor view is green: {green} of {len(p) // 3}"
    assert shots["sensor"][2] != shots["night"][2], "the sensor view differs from the lesson's start"
if out:
    for n, (w, h, p) in shots.items():
        write_png(os.path.join(out, names[n]), w, h, p)
print("ok   grabs: front end, loading bar, the encounter's ground fight, on the ground at noon and dusk, climbing,"
      " the four cameras, landing in its dust, landed, abort box" + (", lesson 6's wing lights and green sensor view" if "sensor" in shots else ""))
PY
check "grabs of each step" $?

if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN" "$work/play.log" | tail -60; fi
exit "$failures"
