#!/usr/bin/env bash
# scenerydemo draws the training area's world at 21:00 headless: three PCX
# grabs must be written and differ; its report must show the windmills and
# the wreck falling from 300 m, the runway lights
# (two rows of 20) drawn, the city light on, two roads of five pieces split
# by the hits (more pieces and waypoints after), five fires with their
# merged lights within the limit and a flash, a burst of eight pieces of
# debris settled into wrecks beside the fallen one with a flame sprite
# burning, and away from the base the
# city light on the edge of its range; the radar shot (its mast folding,
# then gone into a wreck that burns), a rearm site broken, and explosions
# (fireball, dust plume, chaff) stepping through their atlases. With an output directory for the
# pictures (third argument), the grabs are written there as PNG.
set -u
demo=$(realpath "$1")
data=$(realpath "$2")
pictures=${3:-}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
"$demo" --size 640x480 "$data" "$work/out" >"$work/demo.log" 2>&1
check "scenerydemo ends with 0" $?
for f in scenery_lights scenery_fires scenery_debris scenery_city; do
    [ -f "$work/out/$f.pcx" ] && [ "$(stat -c %s "$work/out/$f.pcx")" -gt 128 ]
    check "$f.pcx written" $?
done
! cmp -s "$work/out/scenery_lights.pcx" "$work/out/scenery_fires.pcx"
check "the fires change the picture" $?
grep -q "scenery_lights.pcx: .*city light on.*runway lights 40, 40 shown; road pieces 5, waypoints 7; fires 0" "$work/demo.log"
check "before: 40 runway lights shown, the city light on, two roads of five pieces" $?
grep -q "scenery_fires.pcx: .*road pieces 12, waypoints 14; fires 5, lights bound [1-5], waiting [0-9]*, flashes 1" "$work/demo.log"
check "after: the road split, five fires lit within the limit, a flash" $?
grep -q "scenery_lights.pcx: .*debris 0, wrecks 0, falling 1, windmills 2" "$work/demo.log"
check "before: two windmills, the wreck falling" $?
grep -q "scenery_debris.pcx: .*debris 0, wrecks 9, falling 0, windmills 2, sprites 1" "$work/demo.log"
check "the debris settled into eight wrecks and the fallen one, a flame burning" $?
grep -q "scenery_city.pcx: camera .* at (6900, 16700) m; .*city light on at (66[0-9][0-9], 160, 166[0-9][0-9]) m" "$work/demo.log"
check "away: the city light waits on its range, 100 m up" $?
grep -q "cultural_radar_dying.pcx: radar Dyingcult, self-lit 1, animation DYING" "$work/demo.log"
check "the radar shot: dying, self-lit, its DYING animation playing" $?
grep -q "cultural_radar_wreck.pcx: radar (gone) after [0-9]* cs, wrecks 10, fires 6" "$work/demo.log"
check "at the animation's end the radar is gone: a wreck and its fire" $?
grep -q "rearm_ready.pcx: site mode 0, shape Heli_blu.fsd" "$work/demo.log" &&
    grep -q "rearm_broken.pcx: site mode 2, shape Heli_d.fsd" "$work/demo.log"
check "the friendly rearm site shot up: broken" $?
grep -q "explosion_early.pcx: explosions made 3, drawn 3, atlas cell 2" "$work/demo.log" &&
    grep -q "explosion_late.pcx: explosions made 3, drawn 3, atlas cell 10" "$work/demo.log"
check "a fireball, a dust plume and chaff drawn, stepping through their atlases" $?
! cmp -s "$work/out/explosion_early.pcx" "$work/out/explosion_late.pcx"
check "the explosions change between the grabs" $?
if [ -n "$pictures" ]; then
    for f in scenery_lights scenery_fires scenery_debris scenery_city; do
        python3 "$here/pcx_png.py" "$work/out/$f.pcx" "$pictures/$f.png"
    done
    python3 "$here/pcx_side_png.py" "$work/out/cultural_radar.pcx" "$work/out/cultural_radar_dying.pcx" \
        "$work/out/cultural_radar_wreck.pcx" "$pictures/cultural_radar.png"
    python3 "$here/pcx_side_png.py" "$work/out/rearm_ready.pcx" "$work/out/rearm_broken.pcx" "$pictures/rearm_site.png"
    python3 "$here/pcx_side_png.py" "$work/out/explosion_early.pcx" "$work/out/explosion_late.pcx" \
        "$pictures/explosions.png"
fi
[ "$failures" -eq 0 ] || { cat "$work/demo.log"; exit 1; }
