#!/usr/bin/env bash
# terrainview draws the demo terrain headless: three PCX grabs (low over the
# river, 600 m up, a wide view) must be written and differ, and its report
# must show level A finest with ground shapes shown when low, and level B
# finest without ground shapes at 600 m.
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
[ "$failures" -eq 0 ] || { cat "$work/view.log"; exit 1; }
