#!/usr/bin/env bash
# hud_weapons_run.sh <vortak> <data dir> [<directory for the PNG grabs>]
# vortak from the data tree, headless: a scripted player flies the training
# lesson, starts the engines, climbs, arms the weapons (M) and holds the
# trigger (Space) on the gun, then on the rockets (Return selects the next
# weapon), then selects the missiles; a grab of the HUD with each weapon.
# The trace shows the bursts and the rockets spent. Escape, "Y", Escape and
# Quit end with 0.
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
    quit_steps
} >"$work/play.txt"

run_vortak 300
grep -q "vrtkwpns: .*burst of 10, weapon 0" "$work/play.log"
check "the gun fires a burst" $?
grep -q "vrtkwpns: .*rocket, [0-9]* left" "$work/play.log"
check "rockets are spent" $?

for name in gun rockets missile; do
    bmp_png "$work/$name.bmp" "hud_weapons_$name.png"
    check "the $name grab, 640 x 480" $?
done
if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN" "$work/play.log" | tail -40; fi
exit "$failures"
