#!/usr/bin/env bash
# terrainview draws the demo terrain, textured, under the sky headless:
# three PCX grabs (low over the river, 600 m up, a wide view) must be
# written and differ, and its report must show level A finest with ground
# shapes shown when low, and level B finest without ground shapes at 600 m;
# the grabs at five times of day and in fog must be written and all differ,
# with the sun down at 05:00 and 23:30 and up at noon, and the night sky
# darker than the noon sky.
set -u
view=$(realpath "$1")
terrain=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
"$view" --size 320x240 "$terrain" "$work/out" >"$work/view.log" 2>&1
check "terrainview ends with 0" $?
for f in terrain_low terrain_600m terrain_wide; do
    [ -f "$work/out/$f.pcx" ] && [ "$(stat -c %s "$work/out/$f.pcx")" -gt 128 ]
    check "$f.pcx written" $?
done
! cmp -s "$work/out/terrain_low.pcx" "$work/out/terrain_600m.pcx"
check "the low and 600 m views differ" $?
grep -q "terrain_low.pcx: .*finest level A, coarsest D, .* [1-9][0-9]* ground shapes shown" "$work/view.log"
check "low over the river: level A with ground shapes" $?
grep -q "terrain_600m.pcx: .*600 m above the ground, finest level B, .* 0 ground shapes shown" "$work/view.log"
check "600 m up: level B finest, no ground shapes" $?
sky="sky_0500 sky_0630 sky_1200 sky_1930 sky_2330 fog_0900"
for f in $sky; do
    [ -f "$work/out/$f.pcx" ] && [ "$(stat -c %s "$work/out/$f.pcx")" -gt 128 ]
    check "$f.pcx written" $?
    for g in $sky; do
        [ "$f" \< "$g" ] || continue
        ! cmp -s "$work/out/$f.pcx" "$work/out/$g.pcx"
        check "$f and $g differ" $?
    done
done
grep -q "sky_0500.pcx: .*daylight 0, sun down" "$work/view.log"
check "05:00: night, the sun down" $?
grep -q "sky_1200.pcx: .*daylight 1, sun up" "$work/view.log"
check "12:00: day, the sun up" $?
grep -q "sky_2330.pcx: .*daylight 0, sun down" "$work/view.log"
check "23:30: night, the sun down" $?
noon=$(sed -n 's/^sky_1200.pcx: .* sky \([0-9A-F]*\),.*/\1/p' "$work/view.log")
night=$(sed -n 's/^sky_2330.pcx: .* sky \([0-9A-F]*\),.*/\1/p' "$work/view.log")
[ -n "$noon" ] && [ -n "$night" ] && [ $((16#${night:0:2} + 16#${night:2:2} + 16#${night:4:2})) -lt $((16#${noon:0:2} + 16#${noon:2:2} + 16#${noon:4:2})) ]
check "the night sky is darker than the noon sky" $?
[ "$failures" -eq 0 ] || { cat "$work/view.log"; exit 1; }
