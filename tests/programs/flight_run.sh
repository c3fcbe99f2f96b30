#!/usr/bin/env bash
# flight_run.sh <vortak> <data dir> [<directory for the PNG grabs>]
# vortak from the data tree, headless: a scripted player flies the training
# lesson FLIGHT_RUN_COUNT times (5 unless set; the build's "flight_soak"
# target flies it 20 times). Each flight: "Fly" on maingui, "Fly" on
# lessonsgui, the loading bar, the free camera flown ahead with the
# collective full up, the up arrow held for 20 s of wall time (at 20 m/s
# of game time a climb to 150 m or more: a loaded machine's frames count
# less game time), the rudder keys, two grabs 1.5 s apart (about 150 m of flight:
# level-A ground cells crossed), Escape raises the abort box, "Y" returns to
# lessonsgui, Escape to maingui. The second flight is lesson 5 (dusk). Then
# Quit ends with 0. The first returns and the last must hold the same
# allocator bytes in use, live objects, view records, lights and sound
# instances (the trace's "FLIGHT: returned" lines; see below); each
# flight's ground must have been rebuilt and shown as the camera crossed its
# cells (the trace's "GROUND:" lines), and the two grabs of a flight must
# differ in their lower half, the ground.
set -u
here=$(dirname "$(realpath "$0")")
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$2"
pngs=${3:+$(realpath "$3")}
flights=${FLIGHT_RUN_COUNT:-5}
export VORTAK_TRACE=1
mkdir -p "$work/data"
cp -rs "$data/." "$work/data/"
cd "$work/data"

# Buttons: maingui "FLY" (320, 150), Quit (320, 300); lessonsgui "FLY"
# (320, 220), "LESSON 3" (320, 300), "LESSON 5" (320, 360).
{
    echo "wait 6000"
    echo "grab $work/frontend.bmp"
    for i in $(seq 1 "$flights"); do
        echo "click 320 150"
        echo "wait 1500"
        if [ "$i" -eq 2 ]; then echo "click 320 360"; echo "wait 500"; fi
        if [ "$i" -eq 3 ]; then echo "click 320 300"; echo "wait 500"; fi
        echo "click 320 220"
        if [ "$i" -eq 1 ]; then echo "wait 700"; echo "grab $work/loading.bmp"; echo "wait 9300"; else echo "wait 10000"; fi
        # Flying: the collective full up (9: 100 m/s), a climb to 150 m or
        # more, then the rudder keys.
        echo "key 9"
        echo "press Up"
        echo "wait 20000"
        echo "release Up"
        for key in Z X Z X; do echo "wait 300"; echo "key $key"; done
        echo "wait 300"
        if [ "$i" -eq 1 ]; then echo "grab $work/noon_before.bmp"; fi
        if [ "$i" -eq 2 ]; then echo "grab $work/dusk_before.bmp"; fi
        echo "wait 1500"
        if [ "$i" -eq 1 ]; then echo "grab $work/noon.bmp"; fi
        if [ "$i" -eq 2 ]; then echo "grab $work/dusk.bmp"; fi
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

VORTAK_INPUT_SCRIPT=$work/play.txt timeout $((300 + 60 * flights)) "$vortak" -W -aoss >"$work/play.log" 2>&1
status=$?
[ -n "${FLIGHT_RUN_LOG:-}" ] && cp "$work/play.log" "$FLIGHT_RUN_LOG"
check "scripted flights end through Quit with 0 (got $status)" "$status"
! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)" "$work/play.log"
check "no sanitizer report" $?

# Screens as the trace names each change: maingui, then per flight
# lessonsgui (still current when the flight returns to it) and maingui.
grep -o "GUI: screen [a-z_]*" "$work/play.log" | tr '\n' ' ' >"$work/screens.txt"
expected="GUI: screen maingui "
for _ in $(seq 1 "$flights"); do expected+="GUI: screen lessonsgui GUI: screen maingui "; done
[ "$(cat "$work/screens.txt")" = "$expected" ]
check "screens in order over $flights flights" $?

grep -o "FLIGHT: returned .*" "$work/play.log" >"$work/returns.txt"
[ "$(wc -l <"$work/returns.txt")" -eq "$flights" ]
check "$flights returns from flight reported" $?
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

# The ground of each flight: rebuilt as the camera crossed cells, and shown
# (a display at the latest two frames after each build), from high up.
grep -o "GROUND: .*" "$work/play.log" >"$work/ground.txt"
[ "$(wc -l <"$work/ground.txt")" -eq "$flights" ]
check "$flights flights report their ground" $?
awk '{ split($2, c, "="); split($3, b, "="); split($4, d, "="); split($5, a, "=");
       if (c[2] < 10 || d[2] < 2 || 3 * d[2] < c[2] || a[2] < 100) bad = 1 }
     END { exit bad }' "$work/ground.txt"
status=$?
check "the ground is shown as it is crossed, from above 100 m: $(head -1 "$work/ground.txt")" "$status"

# Grabs: BMPs of 640 x 480; written as PNG when asked.
PYTHONPATH=$here python3 - "$work" "$pngs" <<'PY'
import os, sys
from bmp_png import read_bmp, write_png
work, out = sys.argv[1], sys.argv[2]
def picture(name):
    width, height, pixels = read_bmp(os.path.join(work, name + ".bmp"))
    assert (width, height) == (640, 480), f"{name}: {width}x{height}"
    return width, height, pixels
names = {"frontend": "flight_frontend.png", "loading": "flight_loading.png", "noon": "flight_noon.png",
         "dusk": "flight_dusk.png", "abort": "flight_abort.png"}
shots = {n: picture(n) for n in names if os.path.exists(os.path.join(work, n + ".bmp"))}
assert set(shots) == set(names), f"grabs missing: {set(names) - set(shots)}"
# 1.5 s of flight later the ground under the horizon is another: a ground
# that stopped updating would leave the lower half as it was.
for n in ("noon", "dusk"):
    w, h, before = picture(n + "_before")
    after = shots[n][2]
    lower = slice(0, len(after) // 2)  # rows run bottom-up
    changed = sum(1 for a, b in zip(before[lower], after[lower]) if a != b)
    assert changed > len(after[lower]) // 10, f"{n}: the lower half hardly changed ({changed} values)"
for n, (w, h, p) in shots.items():
    assert len(set(p)) > 8, f"{n} shows a picture"
def mean(p):
    return sum(p[::97]) / len(p[::97])
assert shots["noon"][2] != shots["dusk"][2], "noon and dusk differ"
assert mean(shots["dusk"][2]) < mean(shots["noon"][2]), "dusk is darker than noon"
assert shots["abort"][2] != shots["noon"][2], "the abort box shows"
if out:
    for n, (w, h, p) in shots.items():
        write_png(os.path.join(out, names[n]), w, h, p)
print("ok   grabs: front end, loading bar, noon, dusk (each moving on), abort box")
PY
check "grabs of each step" $?

if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN" "$work/play.log" | tail -60; fi
exit "$failures"
