#!/usr/bin/env bash
# demo3d draws its crate scene headless and writes one PCX grab per frame
# and display layout: every frame must be there, be a PCX picture with more
# than its header, and differ from the other frames of its layout.
set -u
demo=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=4
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

"$demo" --frames "$frames" --size 320x240 "$work/out" >"$work/demo.log" 2>&1
check "demo3d ends with 0" $?

for layout in 565 555; do
    for i in $(seq 0 $((frames - 1))); do
        f="$work/out/crate${layout}_$i.pcx"
        [ -f "$f" ]
        check "crate${layout}_$i.pcx written" $?
        [ -f "$f" ] || continue
        [ "$(stat -c %s "$f")" -gt 128 ]
        check "crate${layout}_$i.pcx holds more than a header" $?
        [ "$(od -An -tu1 -N1 "$f" | tr -d ' ')" = 10 ]
        check "crate${layout}_$i.pcx is a PCX picture" $?
        for j in $(seq 0 $((i - 1))); do
            ! cmp -s "$f" "$work/out/crate${layout}_$j.pcx"
            check "crate${layout}_$i.pcx differs from frame $j" $?
        done
    done
done
[ "$failures" -eq 0 ] || { cat "$work/demo.log"; exit 1; }
