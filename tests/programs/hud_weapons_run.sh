#!/usr/bin/env bash
# hud_weapons_run.sh <vortak> <data dir> [<directory for the PNG grabs>]
# vortak from the data tree, headless: a scripted player flies the training
# lesson, starts the engines, climbs, arms the weapons (M) and holds the
# trigger (Space) on the gun, then on the rockets (Return selects the next
# weapon), then selects the missiles; a grab of the HUD with each weapon.
# The trace shows the bursts and the rockets spent. Escape, "Y", Escape and
# Quit end with 0.
set -u
here=$(dirname "$(realpath "$0")")
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$2"
pngs=${3:+$(realpath "$3")}
export VORTAK_TRACE=1
mkdir -p "$work/data" "$VORTAK_USER_DIR"
cp -rs "$data/." "$work/data/"
cd "$work/data"
for name in vkfuse vkfuse2 vkrotst vkrot vkrost5 vkrot5 rott2 rott vkengl2 vkengr2 vknosel vknoser wingl wingr \
    vkpivl vkpivr vkgun vkgung vkundl vkundr vkstabl vkstabr tadsl tadsr vknose vkfrntl vkfrntr head vkfront \
    vkfr_in vkcage vkcol; do
    for shape in "$name.fsd" "s$name.fsd"; do
        [ -e "shapes/$shape" ] || cp "$data/shapes/invis.fsd" "shapes/$shape"
    done
done
# The user's settings: both screens 640 x 480, the HUD radar (the 16th
# setting) on.
printf '640 480 16\n640 480 16\n3 5 4 5 0 1 0 5 2 5 2 1 0 0 0 1 0 1 1 0 0 0\n' >"$VORTAK_USER_DIR/vrtkcfgs.dat"

{
    echo "wait 6000"
    echo "click 320 150"
    echo "wait 1500"
    echo "click 320 220"
    echo "wait 10000"
    echo "press Ctrl"
    echo "key E"
    echo "release Ctrl"
    echo "wait 17000"
    echo "key 9"
    echo "wait 2500"
    echo "key 4"
    echo "wait 1000"
    echo "key M"
    echo "wait 500"
    echo "press Space"
    echo "wait 700"
    echo "grab $work/gun.bmp"
    echo "release Space"
    echo "wait 500"
    echo "key Return"
    echo "wait 500"
    echo "press Space"
    echo "wait 1500"
    echo "release Space"
    echo "grab $work/rockets.bmp"
    echo "key Return"
    echo "wait 800"
    echo "grab $work/missile.bmp"
    echo "key Escape"
    echo "wait 2000"
    echo "text Y"
    echo "wait 3000"
    echo "key Escape"
    echo "wait 1500"
    echo "move 320 300"
    echo "wait 1000"
    echo "click 320 300"
} >"$work/play.txt"

VORTAK_INPUT_SCRIPT=$work/play.txt timeout 300 "$vortak" -W -aoss >"$work/play.log" 2>&1
status=$?
check "the scripted flight ends through Quit with 0 (got $status)" "$status"
! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)" "$work/play.log"
check "no sanitizer report" $?
grep -q "vrtkwpns: .*burst of 10, weapon 0" "$work/play.log"
check "the gun fires a burst" $?
grep -q "vrtkwpns: .*rocket, [0-9]* left" "$work/play.log"
check "rockets are spent" $?

PYTHONPATH=$here python3 - "$work" "$pngs" <<'PY'
import os, sys
from bmp_png import read_bmp, write_png
work, out = sys.argv[1], sys.argv[2]
for name in ("gun", "rockets", "missile"):
    width, height, pixels = read_bmp(os.path.join(work, name + ".bmp"))
    assert (width, height) == (640, 480), f"{name}: {width}x{height}"
    if out:
        write_png(os.path.join(out, "hud_weapons_" + name + ".png"), width, height, pixels)
print("ok   HUD weapon grabs")
PY
