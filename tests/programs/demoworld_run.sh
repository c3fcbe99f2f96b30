#!/usr/bin/env bash
# demoworld loads the demo world, flies past its crates, kills one object
# during a frame, saves the world and draws the same frame from the saved
# file, in both 16-bit display layouts. Its grabs must be PCX pictures; the
# frame of the kill must still show the object (the same picture as the one
# before it) and the next must not; the frame drawn from the reloaded world
# must be the very picture drawn before the save; and the two layouts must
# give different bytes.
set -u
demo=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=12
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
is_pcx() {  # a PCX picture with more than its header
    [ -f "$1" ] && [ "$(stat -c %s "$1")" -gt 128 ] && [ "$(od -An -tu1 -N1 "$1" | tr -d ' ')" = 10 ]
}

"$demo" --frames "$frames" --size 320x240 "$data" "$work/out" >"$work/demo.log" 2>&1
check "demoworld ends with 0" $?
grep -q "detail levels" "$work/demo.log"
check "demoworld reports the crates' detail levels" $?

out="$work/out"
for layout in 565 555; do
    for i in $(seq -f %02g 0 $((frames - 1))); do
        is_pcx "$out/fly${layout}_$i.pcx"
        check "fly${layout}_$i.pcx is a PCX picture" $?
    done
    for f in kill${layout}b kill${layout}d kill${layout}a reload${layout}; do
        is_pcx "$out/$f.pcx"
        check "$f.pcx is a PCX picture" $?
    done
    cmp -s "$out/kill${layout}b.pcx" "$out/kill${layout}d.pcx"
    check "$layout: the killed object is drawn in its last frame" $?
    ! cmp -s "$out/kill${layout}d.pcx" "$out/kill${layout}a.pcx"
    check "$layout: the killed object is gone from the next frame" $?
    cmp -s "$out/kill${layout}a.pcx" "$out/reload${layout}.pcx"
    check "$layout: the reloaded world draws the same frame" $?
    head -1 "$out/saved${layout}.wld" | grep -q "^KVRPC 5"
    check "$layout: the world is saved as version 5" $?
done
! cmp -s "$out/kill565a.pcx" "$out/kill555a.pcx"
check "the two layouts give different pictures" $?
[ "$failures" -eq 0 ] || { cat "$work/demo.log"; exit 1; }
