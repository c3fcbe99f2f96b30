#!/usr/bin/env bash
# panel_run.sh <vortak> <data dir> [<directory for the PNG grabs>]
# vortak from the data tree, headless, with the user's flight mode 1024 x
# 768, flies the weapons range ("FLY", then "RANGE"): the engines, a climb
# and a hover, then the 2D panel (Alt+V, "Toggle2dCockpit"). The panel comes
# up in its own 640 x 480 mode; the chase camera (F3) brings the user's mode
# back, the cockpit camera (F2) the panel's again, and Alt+V leaves it for the
# user's mode. Escape, "Y", Escape and Quit end with 0. Checked: the exit
# code, no sanitizer report, the engines running and the hover (the trace's
# "HELI:" lines) before the panel, the trace of the four mode changes in order,
# and the panel grab (640 x 480, the radar screen's green, the view window's
# sky, the lit altimeter drum). Grab: panel_2d.png.
set -u
. "$(dirname "$0")/run_common.sh"
run_start "$1" "$2" "${3:-}"
shadow_data
printf '640 480 16\n1024 768 16\n3 5 4 5 0 1 0 5 2 5 2 1 0 0 0 1 0 1 1 0 0 0\n' >"$VORTAK_USER_DIR/vrtkcfgs.dat"

{
    fly_steps 160
    echo "wait 12000"  # the range loads: a key before its first frame is lost
    climb_steps
    echo "press Alt"
    echo "key V"
    echo "release Alt"
    echo "wait 2000"
    echo "grab $work/panel.bmp"
    echo "key F3"
    echo "wait 1500"
    echo "key F2"
    echo "wait 1500"
    echo "press Alt"
    echo "key V"
    echo "release Alt"
    echo "wait 1500"
    quit_steps
} >"$work/play.txt"

run_vortak 300
# The helicopter flies when the panel comes up: the engines run and it
# hovers well off the ground.
awk '/HELI: engines=2 / { running = 1 } running && /HELI: airborne/ { up = 1 }
     up && /HELI: height=/ { split($2, h, "="); if (h[2] > top) top = h[2] }
     /COCKPIT: panel on/ { exit !(top >= 50) } END { exit !(top >= 50) }' "$work/play.log"
check "the engines run and the helicopter hovers 50 m or more up when the panel comes on" $?
modes=$(sed -n 's/.*COCKPIT: screen mode \([0-9x]*\).*/\1/p' "$work/play.log" | tr '\n' ' ')
echo "mode changes: $modes"
[ "$modes" = "640x480x16 1024x768x16 640x480x16 1024x768x16 " ]
check "the panel's mode, the user's from the chase camera, the panel's again, the user's when left" $?

PYTHONPATH=$programs python3 - "$work" "$pngs" <<'PY'
import os, sys
from bmp_png import read_bmp, write_png
work, out = sys.argv[1], sys.argv[2]
width, height, pixels = read_bmp(os.path.join(work, "panel.bmp"))
stride = (width * 3 + 3) & ~3
def at(x, y):
    row = (height - 1 - y) * stride
    b, g, r = pixels[row + x * 3], pixels[row + x * 3 + 1], pixels[row + x * 3 + 2]
    return r, g, b
failures = 0
def check(ok, text):
    global failures
    print(("ok   " if ok else "FAIL ") + text)
    failures += 0 if ok else 1
check((width, height) == (640, 480), f"the panel grab is 640 x 480 (got {width} x {height})")
if (width, height) == (640, 480):
    r, g, b = at(520, 257)
    check(g > 30 and g > r and g > b, f"the radar screen is green at (520, 257): {r, g, b}")
    r, g, b = at(60, 60)
    check(abs(r - g) < 12 and 40 < r < 90, f"the panel is grey at (60, 60): {r, g, b}")
    bright = sum(1 for x in range(401, 417) for y in range(261, 277) if min(at(x, y)) > 200)
    check(bright > 10, f"the drum shows a digit ({bright} bright pixels)")
    changed = sum(1 for x in range(190, 340, 5) for y in range(140, 250, 5) if at(x, y) != (0, 0, 0))
    check(changed > 100, f"the view window shows the outside ({changed} of 660 samples not black)")
    if out:
        write_png(os.path.join(out, "panel_2d.png"), width, height, pixels)
sys.exit(1 if failures else 0)
PY
check "the grab shows the panel" $?
if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN" "$work/play.log" | tail -40; fi
exit "$failures"
