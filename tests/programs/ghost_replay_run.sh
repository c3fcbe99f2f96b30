#!/usr/bin/env bash
# The ghost replay of scenerydemo: the owner run flies a helicopter through
# a turn and writes its ghost letters by frame; the mirror run feeds them at
# the same frames. The owner must announce the object once and send updates
# at the turn's start and end (not every frame); the mirror must build the
# ghost, which in the turn drifts off along its last velocity until the
# direction has changed by 60 m/s (under 120 m at 40 m/s and 30 degrees a
# second) and is back on the owner after the turn; both grabs must be
# written. With an output directory for the pictures (third
# argument), the two grabs are written there side by side as one PNG.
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
"$demo" --size 640x480 --ghost-owner "$work/letters.txt" "$data" "$work/out" >"$work/owner.log" 2>&1
check "owner run ends with 0" $?
"$demo" --size 640x480 --ghost-mirror "$work/letters.txt" "$data" "$work/out" >"$work/mirror.log" 2>&1
check "mirror run ends with 0" $?
[ "$(grep -c '^L [0-9]* 10 ' "$work/letters.txt")" -eq 1 ]
check "one announcement (letter 10)" $?
updates=$(grep -c '^L [0-9]* 12 ' "$work/letters.txt")
[ "$updates" -ge 3 ] && [ "$updates" -le 60 ]
check "updates on changes only: $updates letters 12 in 260 frames" $?
grep -q "^L 60 12 " "$work/letters.txt"
check "the turn's start sends at once (frame 60)" $?
grep -q "ghost replay mirror: 2[0-9][0-9] frames measured" "$work/mirror.log"
check "the ghost follows from its announcement" $?
largest=$(sed -n 's/.*largest \([0-9.]*\) m.*/\1/p' "$work/mirror.log")
awk -v d="${largest:-999}" 'BEGIN { exit !(d < 120) }'
check "owner to ghost under 120 m in the turn (largest ${largest:-none} m)" $?
grep -q "ghost replay frame 240: owner to ghost 0\.[0-9]* m" "$work/mirror.log"
check "back on the owner after the turn" $?
for f in ghost_owner ghost_mirror; do
    [ -f "$work/out/$f.pcx" ] && [ "$(stat -c %s "$work/out/$f.pcx")" -gt 128 ]
    check "$f.pcx written" $?
done
if [ -n "$pictures" ]; then
    python3 "$here/pcx_side_png.py" "$work/out/ghost_owner.pcx" "$work/out/ghost_mirror.pcx" "$pictures/ghost_turn.png"
fi
cat "$work/owner.log" "$work/mirror.log" | grep "ghost replay"
[ "$failures" -eq 0 ] || { cat "$work/owner.log" "$work/mirror.log"; exit 1; }
