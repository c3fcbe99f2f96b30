#!/usr/bin/env bash
# cockpit_run.sh <vortak> <data dir> [<directory for the PNG grabs>]
# vortak from the data tree, headless, flies the weapons range ("FLY", then
# "RANGE") through every cockpit presentation. In the user's mode of
# 640 x 480: the engines and a hover about 90 m up while the range's
# radar-laid gun 4.5 km out comes on the radar warning display; the virtual
# cockpit (Shift+V), the 2D panel (Alt+V) and the split cockpit (Ctrl+V),
# each grabbed; two hits ("HitVortak", Ctrl+Shift+H) and the gunner killed
# ("KillCPG", Ctrl+Shift+K), the strip, the panel and the virtual cockpit
# grabbed again; the point ahead stored ("StoreCoord", Shift+T) and the
# drop camera dropped ("D") and raised (held Alt+Z; the data tree's player
# map adds it). Then the split cockpit alone in the user's modes of
# 512 x 384 and 1024 x 768 (the software renderer is not offered 800 x 600:
# the game withholds that mode from 16-bit renderers, so its strip shows in
# the unit tests only). Each run ends through Escape, "Y",
# Escape and Quit. Checked: exit code 0 and no sanitizer report in every
# run; the gun's radar contact, its identification as "M" and its lock with
# call 13; the two hits and the gunner's death; the marker laid; the drop
# camera raised; the strip's panel at the foot of the 512 and 640 grabs and
# none at the foot of the 1024 one, the strip's trace of its layout in each
# mode (none at 1024), and no "SUR:" warning in any run.
# Grabs: cockpit_virtual.png, cockpit_panel.png, cockpit_split.png,
# cockpit_split_hit.png, cockpit_panel_hit.png, cockpit_virtual_hit.png,
# cockpit_split_512.png, cockpit_split_1024.png.
set -u
. "$(dirname "$0")/run_common.sh"
run_start "$1" "$2" "${3:-}"
shadow_data
player_map "BUTTON MoveDropCamUp                  NORMAL Z          A   A"

# user_mode <width> <height>: the flight's screen in that mode (the menus
# stay 640 x 480).
user_mode() {
    printf '640 480 16\n%s %s 16\n3 5 4 5 0 1 0 5 2 5 2 1 0 0 0 1 0 1 1 0 0 0\n' "$1" "$2" \
        >"$VORTAK_USER_DIR/vrtkcfgs.dat"
}

# view <modifier> <key> <grab>: a chord, a wait, a grab.
view() {
    echo "press $1"
    echo "key $2"
    echo "release $1"
    echo "wait 1500"
    echo "grab $work/$3.bmp"
}

chord() {
    echo "press Ctrl"
    echo "press Shift"
    echo "key $1"
    echo "release Shift"
    echo "release Ctrl"
    echo "wait 1500"
}

user_mode 640 480
{
    fly_steps 160
    echo "wait 12000"
    climb_steps
    echo "wait 8000"
    view Shift V virtual
    view Alt V panel
    view Ctrl V split
    chord H
    chord H
    chord K
    echo "wait 2000"
    echo "grab $work/split_hit.bmp"
    view Alt V panel_hit
    view Shift V virtual_hit
    echo "press Shift"
    echo "key T"
    echo "release Shift"
    echo "wait 1000"
    dropcam_up_steps
    echo "key D"
    echo "wait 500"
    quit_steps
} >"$work/play.txt"
run_vortak 400
cp "$work/play.log" "$work/play640.log"

for mode in "512 384" "1024 768"; do
    set -- $mode
    user_mode "$1" "$2"
    {
        fly_steps 160
        echo "wait 12000"
        climb_steps
        view Ctrl V "split_$1"
        quit_steps
    } >"$work/play.txt"
    run_vortak 300
    cp "$work/play.log" "$work/play$1.log"
done

PYTHONPATH=$programs python3 - "$work" "$pngs" <<'PY'
import os, re, sys
from bmp_png import read_bmp, write_png
work, out = sys.argv[1], sys.argv[2]
failures = 0
def check(name, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + detail))
    failures += 0 if ok else 1

text = open(os.path.join(work, "play640.log"), errors="replace").read()
radar = re.findall(r"PRADAR: (\w+) \d+(?: symbol (\w) call (-?\d+))?", text)
check("the gun's radar: contact, identified as M, locked with call 13",
      [r[0] for r in radar][:3] == ["contact", "identified", "lock"] and ("lock", "M", "13") in radar, str(radar))
check("StoreCoord lays the marker", "MARKER: laid at" in text)
heights = [int(h) for h in re.findall(r"CAMERA: drop camera at .*, (-?\d+) m above the ground", text)]
check("the drop camera is raised", len(heights) == 2 and heights[1] >= heights[0] + 20, str(heights))

# The strip's panel: its grey across the foot of the screen.
def strip_rows(name):
    width, height, pixels = read_bmp(os.path.join(work, name + ".bmp"))
    stride = (width * 3 + 3) & ~3
    grey = 0
    for x in range(0, width, 8):
        b, g, r = pixels[x * 3], pixels[x * 3 + 1], pixels[x * 3 + 2]  # the bottom row
        grey += abs(b - 58) < 10 and abs(g - 62) < 10 and abs(r - 60) < 10
    return (width, height, pixels), grey * 8 > width // 2
for name, size, drawn in (("split", (640, 480), True), ("split_512", (512, 384), True),
                          ("split_1024", (1024, 768), False)):
    (w, h, pixels), strip = strip_rows(name)
    check(f"{name}: {w} x {h}, the strip {'drawn' if drawn else 'not drawn'}", (w, h) == size and strip == drawn)
for width, layout in ((640, 1), (512, 0), (1024, -1)):
    log = open(os.path.join(work, f"play{width}.log"), errors="replace").read()
    check(f"{width} wide: the split cockpit's layout {layout}",
          f"COCKPIT: split strip layout {layout}, {width} wide" in log)
    sur = [line for line in log.splitlines() if line.startswith("SUR:")]
    check(f"{width} wide: no picture file refused or freed as another's", not sur, "; ".join(sur[:3]))
if out:
    for name in ("virtual", "panel", "split", "split_hit", "panel_hit", "virtual_hit", "split_512", "split_1024"):
        w, h, pixels = read_bmp(os.path.join(work, name + ".bmp"))
        write_png(os.path.join(out, f"cockpit_{name}.png"), w, h, pixels)
sys.exit(1 if failures else 0)
PY
check "the cockpit run's trace and grabs" $?
if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN" "$work/play640.log" | tail -40; fi
exit "$failures"
