#!/usr/bin/env bash
# objectsdemo reads a world file of objects of both game bases and flies a
# listener past them: ambient sounds by type start when the world is read
# within their range, fall silent at their attenuation end, sleep while the
# game mode is another, and only those still in range start again; sounds
# out of range when read stay without an instance.
# usage: objectsdemo_run.sh <objectsdemo> <objectsdata> <world file> <shatterdata>
set -u
demo=$(realpath "$1")
objectsdata=$(realpath "$2")
world=$(realpath "$3")
shatterdata=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

"$objectsdata" "$work" >"$work/data.log" 2>&1
check "object data made" $?
# Every object reads a shatter file.
"$shatterdata" "$work" >>"$work/data.log" 2>&1
check "shatter files made" $?
for folder in fx pilot1 pilot12 cpg1 cpg13 allyheli tower apr instructor; do
    [ -d "$work/wavs/$folder" ]
    check "sample folder wavs/$folder" $?
done
cp "$world" "$work/sounds.wld"
(cd "$work" && "$demo" --seconds 30 . sounds.wld) >"$work/demo.log" 2>&1
check "objectsdemo ends with 0" $?
cat "$work/demo.log"
expect() {  # expect <name> <pattern>
    grep -Eq "$2" "$work/demo.log"
    check "$1" $?
}
expect "the cow (standing base) gets its default sound" "^cow_field +standing type COW +ambient sound"
expect "the tank (moving base) gets its default sound" "^tank_column +moving +type T72 +ambient sound"
expect "NONE gives no sound" "^quiet_barn .*no ambient sound"
expect "the cow starts in range" "cow_field +starts: 65 m"
expect "the cow falls silent at 120 m" "cow_field +silent at its attenuation end: 120 m"
expect "the tank falls silent at 400 m" "tank_column +silent at its attenuation end: 400 m"
expect "the stadium is out of range when read" "stadium +gated: [0-9]+ m from the listener, end 300 m"
expect "the power station is out of range when read" "power_plant +gated"
expect "the church restarts after the game mode returns" "t= 15.01 village_church +starts"
grep -Eq "t= 15.01 (cow_field|tank_column) +starts" "$work/demo.log"
check "sounds out of range stay asleep after the mode returns" $((1 - $?))
expect "the church falls silent at 900 m" "village_church +silent at its attenuation end: 900 m"
[ "$failures" -eq 0 ]
