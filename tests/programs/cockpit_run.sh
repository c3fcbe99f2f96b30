#!/usr/bin/env bash
# cockpit_run.sh <vortak> <data dir> [<directory for the PNG grabs>]
# vortak from the data tree, headless, flies the weapons range ("FLY", then
# "RANGE"): the engines, a climb and a hover, then the virtual cockpit
# ("ToggleVirtualCockpit", Shift+V) with the flood light on ("ToggleLight",
# I); two hits on the helicopter ("HitVortak", Ctrl+Shift+H) and the gunner
# killed ("KillCPG", Ctrl+Shift+K); a look down at the panel (the data
# tree's player map adds Alt+X for "HeadDown"). Escape, "Y", Escape and Quit end with 0.
# Checked: the exit code, no sanitizer report, the cockpit's model in the
# grab (the panel's grey over the lower part of the screen) and the flash
# tint after the gunner's hit. Grabs: cockpit_virtual.png,
# cockpit_gunner_hit.png (cracked glass, the gunner slumped) and
# cockpit_panel.png.
set -u
. "$(dirname "$0")/run_common.sh"
run_start "$1" "$2" "${3:-}"
shadow_data
hud_settings
rm -f iom/player.iom
{
    cat "$data/iom/flight.iom"
    echo "BUTTON HeadDown                       NORMAL X          A   A"
} >iom/player.iom

{
    fly_steps 160
    echo "wait 4000"
    climb_steps
    echo "press Shift"
    echo "key V"
    echo "release Shift"
    echo "wait 1500"
    echo "grab $work/virtual.bmp"
    echo "key I"
    echo "wait 500"
    echo "grab $work/flood.bmp"
    echo "key I"
    for k in H H K; do
        echo "press Ctrl"
        echo "press Shift"
        echo "key $k"
        echo "release Shift"
        echo "release Ctrl"
        echo "wait 300"
    done
    echo "grab $work/flash.bmp"
    echo "wait 4000"
    echo "grab $work/hit.bmp"
    echo "press Alt"
    echo "press X"
    echo "wait 700"
    echo "release X"
    echo "release Alt"
    echo "wait 500"
    echo "grab $work/panel.bmp"
    quit_steps
} >"$work/play.txt"

run_vortak 300


PYTHONPATH=$programs python3 - "$work" "$pngs" <<'PY'
import os, sys
from bmp_png import read_bmp, write_png
work, out = sys.argv[1], sys.argv[2]
def load(name):
    width, height, pixels = read_bmp(os.path.join(work, name))
    stride = (width * 3 + 3) & ~3
    def at(x, y):
        row = (height - 1 - y) * stride + x * 3
        return pixels[row + 2], pixels[row + 1], pixels[row]
    return width, height, pixels, at
failures = 0
def check(what, ok):
    global failures
    print(("ok: " if ok else "FAILED: ") + what)
    failures += 0 if ok else 1
w, h, pixels, at = load("virtual.bmp")
check("the grab is 640 x 480", (w, h) == (640, 480))
greys = sum(1 for y in range(300, 480, 4) for x in range(0, 640, 4)
            if abs(at(x, y)[0] - at(x, y)[1]) < 12 and abs(at(x, y)[1] - at(x, y)[2]) < 12 and 20 < at(x, y)[0] < 140)
check("the panel covers the lower screen (%d grey samples)" % greys, greys > 2000)
_, _, _, flash = load("flash.bmp")
warm = sum(1 for y in range(0, 480, 8) for x in range(0, 640, 8) if flash(x, y)[0] > flash(x, y)[2] + 30)
check("the flash tints the screen warm (%d samples)" % warm, warm > 1500)
if out:
    for name, png in (("virtual.bmp", "cockpit_virtual.png"), ("hit.bmp", "cockpit_gunner_hit.png"), ("panel.bmp", "cockpit_panel.png")):
        width, height, pixels, _ = load(name)
        write_png(os.path.join(out, png), width, height, pixels)
sys.exit(1 if failures else 0)
PY
check "the virtual cockpit's grabs" $?
if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN" "$work/play.log" | tail -40; fi
exit "$failures"
