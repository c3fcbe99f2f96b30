#!/usr/bin/env bash
# weatherview draws the demo terrain under a storm at 21:00 with a lightning
# bolt, rain and snow at noon (with the software renderer's streak switch)
# and the setting sun's lens flare, headless: the four grabs must be written
# and differ, the bolt and the flare's glows must have been drawn, and the
# grabs must convert to PNG.
set -u
view=$(realpath "$1")
terrain=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
"$view" --size 320x240 "$terrain" "$work/out" >"$work/view.log" 2>&1
check "weatherview ends with 0" $?
grabs="storm_2100 rain_1200 snow_1200 flare_sunset"
for f in $grabs; do
    [ -f "$work/out/$f.pcx" ] && [ "$(stat -c %s "$work/out/$f.pcx")" -gt 128 ]
    check "$f.pcx written" $?
    python3 "$here/pcx_png.py" "$work/out/$f.pcx" "$work/out/$f.png"
    check "$f.pcx converts to PNG" $?
    for g in $grabs; do
        [ "$f" \< "$g" ] || continue
        ! cmp -s "$work/out/$f.pcx" "$work/out/$g.pcx"
        check "$f and $g differ" $?
    done
done
grep -q "storm_2100.pcx: bolt drawn" "$work/view.log"
check "the storm's bolt is drawn" $?
grep -q "rain_1200.pcx: [1-9][0-9]* drops active, streak mode on" "$work/view.log"
check "rain falls with the streak mode" $?
grep -q "snow_1200.pcx: 300 drops active" "$work/view.log"
check "snow falls" $?
grep -q "flare_sunset.pcx: [1-9][0-9]* glows" "$work/view.log"
check "the flare has glows" $?
[ "$failures" -eq 0 ] || { cat "$work/view.log"; exit 1; }
