#!/usr/bin/env bash
# range_run.sh <vortak> <data dir> [<directory for the PNG grabs>]
# vortak from the data tree, headless: "FLY" on the main page, "RANGE" on
# the training screen flies the weapons range ("mission\co\RANGE.dat" in
# the first area at noon, on "terrain\co"). A scripted player looks down
# the range from the firing point (the cockpit view along the start
# heading), from the chase camera (F3) behind the helicopter on its rise,
# then starts the engines, climbs straight up to about 90 m and looks
# ahead again from the cockpit (F2): the level range, the targets, the lake
# among the far ones. Escape, "Y", Escape and Quit end with 0. Checked: the
# exit code, no sanitizer report, the flight returned to the training
# screen, the grabs show the sky above and the range's ground below, the
# view from above the lake's water. The grabs are range_firing_point.png,
# range_chase.png and range_above.png.
set -u
. "$(dirname "$0")/run_common.sh"
run_start "$1" "$2" "${3:-}"
cd "$data"
{
    fly_steps 160
    echo "wait 12000"
    echo "grab $work/firing_point.bmp"
    echo "key F3"
    echo "wait 3000"
    echo "grab $work/chase.bmp"
    echo "key F2"
    climb_steps
    echo "grab $work/above.bmp"
    quit_steps
} >"$work/play.txt"

run_vortak 300
grep -q "FLIGHT: returned" "$work/play.log"
check "the flight returned to the training screen" $?

PYTHONPATH=$programs python3 - "$work" "$pngs" <<'PY'
import os, sys
from bmp_png import read_bmp, write_png
work, out = sys.argv[1], sys.argv[2]
failures = 0
for name, png in (("firing_point.bmp", "range_firing_point.png"), ("chase.bmp", "range_chase.png"),
                  ("above.bmp", "range_above.png")):
    width, height, pixels = read_bmp(os.path.join(work, name))
    stride = (width * 3 + 3) & ~3
    def rgb(x, y):
        at = (height - 1 - y) * stride + x * 3
        return pixels[at + 2], pixels[at + 1], pixels[at]
    sky = [rgb(x, 20) for x in range(0, width, 8)]
    ground = [rgb(x, y) for y in range(height * 3 // 4, height - 20, 6) for x in range(0, width, 8)]
    blue_sky = sum(b > r + 30 for r, g, b in sky) > len(sky) // 2
    # The range's ground: meadow, dry grass, dirt, sand (red and green above blue).
    land = sum(r + g > 2 * b + 40 for r, g, b in ground) > len(ground) // 3
    ok = (width, height) == (640, 480) and blue_sky and land
    detail = ""
    if name == "above.bmp":
        # The lake: bluer than red or green (the land is redder than blue)
        # below the horizon, right of the middle.
        water = sum(b > r + 10 and b > g + 10 for y in range(height // 2, height * 3 // 4)
                    for x in range(width // 2, width) for r, g, b in [rgb(x, y)])
        ok = ok and water > 50
        detail = f" ({water} water pixels)"
    print(("ok   " if ok else "FAIL ") + f"{name}: sky above, the range's ground below" + detail)
    failures += 0 if ok else 1
    if out:
        write_png(os.path.join(out, png), width, height, pixels)
sys.exit(1 if failures else 0)
PY
check "the grabs show the range" $?
if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN" "$work/play.log" | tail -40; fi
exit "$failures"
