#!/usr/bin/env bash
# vortak headless with a scripted player through the planner and duty pages
# of the development build: the front page's "Planner (dev)", two zooms in
# at the pointer (level 3), a scroll east, a click on the easy map, the
# briefing half a window down, on to the crew duty page, a pilot dragged
# into a seat and another dropped onto it (the first goes back to the
# pool), back twice and Quit. A grab after each step.
# planner_run.sh <vortak> <data dir> [<directory to write the PNG grabs to>]
set -u
here=$(dirname "$(realpath "$0")")
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$2"
pngs=${3:-}
export VORTAK_TRACE=1
mkdir -p "$work/data"
cp -rs "$data/." "$work/data/"
cd "$work/data"

# Front page: Planner (dev) (320, 440), Quit (320, 300). Planner: the map
# (35, 37, 400 square), East (565, 254), the easy map (460, 37, 128
# square), half a window down (608, 427), Crew (490, 456), Back (585, 456).
# Duty: the pilots ARNE (108, 323) and BEA (196, 323), the first pilot's
# seat (160, 135), Back (585, 434). A drag starts on a move of more than 5
# pixels while the pointer is still on the item.
cat >"$work/play.txt" <<SCRIPT
wait 3000
grab $work/step01_main.bmp
click 320 440
wait 1500
move 620 470
wait 400
grab $work/step02_planner.bmp
click 200 200
wait 600
click 200 200
wait 600
move 620 470
wait 400
grab $work/step03_level3.bmp
click 565 254
wait 600
move 620 470
wait 400
grab $work/step04_east.bmp
click 540 80
wait 600
move 620 470
wait 400
grab $work/step05_centred.bmp
click 608 427
wait 600
move 620 470
wait 400
grab $work/step06_text.bmp
click 490 456
wait 1500
move 620 470
wait 400
grab $work/step07_duty.bmp
move 108 323
wait 300
down 108 323
wait 200
move 111 320
wait 200
move 116 320
wait 200
move 125 290
wait 200
move 145 220
wait 200
move 158 160
wait 400
grab $work/step08_dragging.bmp
move 160 136
wait 300
up 160 136
wait 600
move 620 470
wait 400
grab $work/step09_seated.bmp
move 196 323
wait 300
down 196 323
wait 200
move 188 323
wait 200
move 190 300
wait 200
move 175 220
wait 200
move 160 140
wait 200
move 160 136
wait 300
up 160 136
wait 600
move 620 470
wait 400
grab $work/step10_replaced.bmp
click 585 434
wait 1000
move 620 470
wait 400
grab $work/step11_back.bmp
click 585 456
wait 1000
move 620 20
wait 400
grab $work/step12_main.bmp
move 320 300
wait 300
click 320 300
SCRIPT
VORTAK_INPUT_SCRIPT=$work/play.txt timeout 120 "$vortak" -W -aoss >"$work/play.log" 2>&1
status=$?
check "scripted run ends through Quit with 0 (got $status)" "$status"
screens=$(grep -o "GUI: screen [a-z_0-9]*" "$work/play.log" | tr '\n' ' ')
[ "$screens" = "GUI: screen maingui GUI: screen devmap GUI: screen devduty GUI: screen devmap GUI: screen maingui " ]
check "screens in order: $screens" $?
duty=$(grep -o "DUTY: [a-z_]* .*" "$work/play.log" | tr '\n' '|')
[ "$duty" = "DUTY: change_drag_object 1 0 crew_p1|DUTY: im_lost crew_p1 1|DUTY: change_drag_object 1 0 crew_p2|" ]
check "the first pilot seated, then pushed out by the second: $duty" $?

# Each grab: a BMP of 640 x 480 that shows a picture; steps that change the
# screen differ from the step before. The map at level 3, a drag in progress
# and the text window are written as PNG when asked.
PYTHONPATH=$here python3 - "$work" "$pngs" <<'PY'
import os, sys
from bmp_png import read_bmp, write_png
work, pngs = sys.argv[1], sys.argv[2]
steps = sorted(f for f in os.listdir(work) if f.startswith("step") and f.endswith(".bmp"))
assert len(steps) == 12, steps
grabs = {}
for name in steps:
    width, height, pixels = read_bmp(os.path.join(work, name))
    assert (width, height) == (640, 480), (name, width, height)
    row = (width * 3 + 3) & ~3
    assert len(set(pixels[: row * height])) > 8, name + " shows a picture"
    grabs[name] = pixels
def region(pixels, x0, y0, w, h):
    row = (640 * 3 + 3) & ~3
    return b"".join(pixels[(479 - y) * row + x0 * 3:(479 - y) * row + (x0 + w) * 3] for y in range(y0, y0 + h))
def changed(a, b, box, what):
    assert region(grabs[a], *box) != region(grabs[b], *box), what
changed("step02_planner.bmp", "step03_level3.bmp", (35, 37, 400, 400), "zooming in changes the map")
changed("step03_level3.bmp", "step04_east.bmp", (35, 37, 400, 400), "scrolling moves the map")
changed("step04_east.bmp", "step05_centred.bmp", (35, 37, 400, 400), "a click on the easy map centres the map")
changed("step05_centred.bmp", "step06_text.bmp", (446, 293, 183, 118), "the text moves half a window")
changed("step07_duty.bmp", "step08_dragging.bmp", (140, 140, 40, 30), "the dragged item follows the pointer")
changed("step07_duty.bmp", "step09_seated.bmp", (120, 120, 80, 30), "the seat shows the item")
changed("step09_seated.bmp", "step10_replaced.bmp", (120, 120, 80, 30), "the seat shows the second item")
if pngs:
    for name, png in (("step03_level3.bmp", "planner_map_level3.png"), ("step06_text.bmp", "planner_text_window.png"),
                      ("step08_dragging.bmp", "duty_drag.png"), ("step10_replaced.bmp", "duty_replaced.png")):
        write_png(os.path.join(pngs, png), 640, 480, grabs[name])
print("ok   twelve grabs, each step shows its change")
PY
check "planner and duty grabs" $?

if [ "$failures" -ne 0 ]; then tail -40 "$work/play.log"; fi
exit "$failures"
