#!/usr/bin/env bash
# marker_run.sh <vortak> <data dir> [<directory for the PNG grabs>]
# vortak from the data tree, headless, flies the weapons range ("FLY", then
# "RANGE"). At the firing point, before the gunner has a target, the pilot
# looks down (the data tree's player map adds Alt+X for "HeadDown" and Alt+Z
# for "MoveDropCamUp", keys the input script can hold) and stores the point
# ahead ("StoreCoord", Shift+T): the marker lies on the ground there. Then
# the engines, a climb to about 90 m and a hover; "D" drops the drop camera
# at the view, held Alt+Z raises it, "D" again drops it where it now is. Escape, "Y", Escape and Quit end with 0. Checked: the
# exit code, no sanitizer report, the trace of the marker laid and of the
# two drops (the second at least 20 m higher), the yellow marker in the
# cockpit grab and not in the grab before the store. Grabs: marker_store.png
# and marker_dropcam.png.
set -u
. "$(dirname "$0")/run_common.sh"
run_start "$1" "$2" "${3:-}"
shadow_data
player_map "BUTTON HeadDown                       NORMAL X          A   A" "BUTTON MoveDropCamUp                  NORMAL Z          A   A"

{
    fly_steps 160
    echo "wait 12000"
    echo "press Alt"
    echo "press X"
    echo "wait 1500"
    echo "release X"
    echo "release Alt"
    echo "wait 500"
    echo "grab $work/before.bmp"
    echo "press Shift"
    echo "key T"
    echo "release Shift"
    echo "wait 1000"
    echo "grab $work/store.bmp"
    climb_steps
    dropcam_up_steps
    echo "grab $work/dropcam.bmp"
    echo "key D"
    echo "wait 500"
    quit_steps
} >"$work/play.txt"

run_vortak 300
grep -q "MARKER: laid at" "$work/play.log"
check "StoreCoord lays the marker" $?
heights=$(sed -n 's/.*CAMERA: drop camera at .*, \(-\?[0-9]*\) m above the ground.*/\1/p' "$work/play.log")
echo "drop camera heights: $(echo $heights)"
set -- $heights
[ $# -eq 2 ] && [ "$2" -ge $(($1 + 20)) ]
check "the drop camera is raised" $?

PYTHONPATH=$programs python3 - "$work" "$pngs" <<'PY'
import os, sys
from bmp_png import read_bmp, write_png
work, out = sys.argv[1], sys.argv[2]
def yellow(name):
    width, height, pixels = read_bmp(os.path.join(work, name))
    stride = (width * 3 + 3) & ~3
    count = 0
    for y in range(height):
        row = (height - 1 - y) * stride
        for x in range(width):
            b, g, r = pixels[row + x * 3], pixels[row + x * 3 + 1], pixels[row + x * 3 + 2]
            count += r > 180 and g > 180 and b < 100
    return (width, height, pixels), count
failures = 0
(_, before), ((w, h, pixels), after) = yellow("before.bmp"), yellow("store.bmp")
ok = (w, h) == (640, 480) and after > before + 40
print(("ok   " if ok else "FAIL ") + f"the marker shows after the store ({before} yellow pixels before, {after} after)")
failures += 0 if ok else 1
if out:
    write_png(os.path.join(out, "marker_store.png"), w, h, pixels)
    (w, h, pixels), _ = yellow("dropcam.bmp")
    write_png(os.path.join(out, "marker_dropcam.png"), w, h, pixels)
sys.exit(1 if failures else 0)
PY
check "the grab shows the marker" $?
if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN" "$work/play.log" | tail -40; fi
exit "$failures"
