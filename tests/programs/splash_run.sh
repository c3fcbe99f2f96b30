#!/usr/bin/env bash
# splash_run.sh <vortak> <data dir> [<directory for the PNG screenshots>]
# vortak in a real window on a virtual X display (Xvfb): a screenshot of the
# display shortly after the start shows the splash ("tirel.bmp": a sky over
# a dark ridge), not a black window; a later one shows the front page; the
# window's close button on the front page ends the game with 0. Skipped
# (exit 77) without Xvfb and xwd (scripts/deps.sh installs them).
set -u
here=$(dirname "$(realpath "$0")")
vortak=$(realpath "$1")
data=$(realpath "$2")
pngs=${3:+$(realpath "$3")}
command -v Xvfb >/dev/null && command -v xwd >/dev/null || { echo "skip: no Xvfb or xwd"; exit 77; }
work=$(mktemp -d)
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work
export VORTAK_USER_DIR=$work/user
export SDL_AUDIODRIVER=dummy
# SDL's own software renderer: a screenshot of the virtual display then
# holds what the window last presented.
export SDL_RENDER_DRIVER=software
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
mkdir -p "$work/data"
cp -rs "$data/." "$work/data/"

# A display number nobody uses.
for n in $(seq 70 99); do [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }; done
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 1 50); do xwd -root -display "$display" -out /dev/null 2>/dev/null && break; sleep 0.1; done
export DISPLAY=$display

printf 'wait 18000\nclose\n' >"$work/play.txt"
cd "$work/data"
VORTAK_INPUT_SCRIPT=$work/play.txt timeout 60 "$vortak" -W -aoss >"$work/play.log" 2>&1 &
game=$!
# Screenshots every fifth of a second over the first four seconds.
for i in $(seq 10 29); do
    sleep 0.2
    xwd -root -display "$display" -out "$work/shot$i.xwd"
done
# Then one a second until the game ends: the front page must show in one.
for i in $(seq 40 49); do
    sleep 1
    xwd -root -display "$display" -out "$work/later$i.xwd" 2>/dev/null
done
wait "$game"
status=$?
check "the close button on the front page ends the game with 0 (got $status)" "$status"

PYTHONPATH=$here python3 - "$work" "$pngs" <<'PY'
import os, sys
from xwd_png import read_xwd, to_png
work, out = sys.argv[1], sys.argv[2]
def colours(name):
    width, height, rows = read_xwd(os.path.join(work, name + ".xwd"))
    return [p for row in rows[::4] for p in row[::4]]
def share(pixels, test):
    return sum(1 for p in pixels if test(p)) / len(pixels)
# The splash's sky: blue above, orange at the horizon; a black window has none.
def is_splash(pixels):
    sky = share(pixels, lambda p: p[2] > p[0] + 40 and p[2] > 90)
    horizon = share(pixels, lambda p: p[0] > 150 and p[0] > p[2] + 60)
    return sky > 0.05 and horizon > 0.02
shots = [f"shot{i}" for i in range(10, 30)]
splashes = [s for s in shots if is_splash(colours(s))]
def is_front(name):
    try:
        pixels = colours(name)
    except (OSError, AssertionError, ValueError):
        return False  # a screenshot taken while the window went away
    return not is_splash(pixels) and len(set(pixels)) > 8
fronts = [n for n in (f"later{i}" for i in range(40, 50)) if is_front(n)]
failed = 0
for name, ok in ((f"the splash shows while the game starts ({len(splashes)} of {len(shots)} shots)",
                  len(splashes) >= 2),
                 (f"then the front page shows instead ({len(fronts)} shots)", len(fronts) >= 1)):
    print(("ok   " if ok else "FAIL ") + name)
    failed += not ok
if out:
    for name in splashes[:1] + fronts[:1]:
        to_png(os.path.join(work, name + ".xwd"), os.path.join(out, name + ".png"))
sys.exit(failed)
PY
check "screenshots: splash, then the front page" $?
if [ "$failures" -ne 0 ]; then tail -20 "$work/play.log"; fi
exit "$failures"
