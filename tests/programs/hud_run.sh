#!/usr/bin/env bash
# hud_run.sh <vortak> <data dir> [<directory for the PNG grabs>]
# vortak from the data tree, headless, with the HUD radar option on in the
# user's configuration: a scripted player flies the training lesson once,
# starts the engines (Ctrl+E), waits out the spool-up, climbs (collective
# 9, then 4) and grabs the cockpit view with the HUD and its radar.
# Escape, "Y", Escape and Quit end with 0.
set -u
. "$(dirname "$0")/run_common.sh"
run_start "$1" "$2" "${3:-}"
shadow_data
hud_settings

{
    fly_steps 220
    echo "wait 10000"
    echo "press Ctrl"
    echo "key E"
    echo "release Ctrl"
    echo "wait 17000"
    echo "key 9"
    echo "wait 2500"
    echo "key 4"
    echo "wait 1500"
    echo "grab $work/hud.bmp"
    quit_steps
} >"$work/play.txt"

run_vortak 300

PYTHONPATH=$programs python3 - "$work" "$pngs" <<'PY'
import os, sys
from bmp_png import read_bmp, write_png
work, out = sys.argv[1], sys.argv[2]
width, height, pixels = read_bmp(os.path.join(work, "hud.bmp"))
assert (width, height) == (640, 480), f"{width}x{height}"
stride = (width * 3 + 3) & ~3
# The HUD green: its heading tape's ticks above the centre, and the radar's
# circle at the top right (rows are stored bottom up, blue first).
def green(x, y):
    at = (height - 1 - y) * stride + x * 3
    b, g, r = pixels[at], pixels[at + 1], pixels[at + 2]
    return g > 200 and r < 80 and b < 80
tape = sum(green(x, y) for y in range(240 - 102, 240 - 86) for x in range(320 - 110, 320 + 110))
radar = sum(green(x, y) for y in range(8, 134) for x in range(498, 622))
assert tape > 20, f"heading tape: {tape} green pixels"
assert radar > 40, f"radar: {radar} green pixels"
if out:
    write_png(os.path.join(out, "hud_cockpit_radar.png"), width, height, pixels)
print(f"ok   HUD grab: tape {tape}, radar {radar} green pixels")
PY
check "the cockpit grab shows the HUD and its radar" $?
if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN" "$work/play.log" | tail -40; fi
exit "$failures"
