#!/usr/bin/env bash
# demosky draws the sky demo headless and writes one PCX grab per frame and
# display layout: every frame must be there, be a PCX picture with more
# than its header and differ from the other frames of its layout; its
# report must show the ray from the screen centre hitting the crate, the
# viewer passing below, inside and above the cloud deck with the ground
# switched off in the deck, and the sun shown and then hidden.
set -u
demo=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=8
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

"$demo" --frames "$frames" --size 320x240 --data "$data" "$work/out" >"$work/demo.log" 2>&1
check "demosky ends with 0" $?

for layout in 565 555; do
    for i in $(seq 0 $((frames - 1))); do
        f="$work/out/sky${layout}_$i.pcx"
        [ -f "$f" ]
        check "sky${layout}_$i.pcx written" $?
        [ -f "$f" ] || continue
        [ "$(stat -c %s "$f")" -gt 128 ]
        check "sky${layout}_$i.pcx holds more than a header" $?
        [ "$(od -An -tu1 -N1 "$f" | tr -d ' ')" = 10 ]
        check "sky${layout}_$i.pcx is a PCX picture" $?
        for j in $(seq 0 $((i - 1))); do
            ! cmp -s "$f" "$work/out/sky${layout}_$j.pcx"
            check "sky${layout}_$i.pcx differs from frame $j" $?
        done
    done
done

log="$work/demo.log"
expect() {  # expect <name> <pattern>
    grep -q -- "$2" "$log"
    check "$1" $?
}
expect "the ray from the screen centre hits the crate" "frame 0: the ray from the screen centre hits the crate"
expect "the lid frames keep hitting it" "frame 3: the ray from the screen centre hits the crate"
expect "below the deck with the ground on" "below the cloud, clear colours, ground on"
expect "below the deck, blending towards it" "below the cloud, colours blended, ground on"
expect "inside the deck the ground is off" "inside the cloud, colours blended, ground off"
expect "above the deck" "above the cloud, colours blended, ground off"
expect "the sun is shown" "sun shown"
expect "the sun sets out of sight" "frame 7: .*sun hidden"
[ "$(grep -c 'hits the crate' "$log")" -eq 8 ]
check "both layouts report the same four hits" $?
[ "$failures" -eq 0 ] || { cat "$log"; exit 1; }
