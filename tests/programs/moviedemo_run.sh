#!/usr/bin/env bash
# moviedemo plays a 640x480 movie at 1x and a 320x240 one at 2x, centred in
# 640x480, in both display layouts, and grabs three frames of each as PCX:
# every grab must be a PCX picture, the three must differ, movie_update must
# give 0 after the last frame, the pause must not stop the movie, and the
# first frame after a rewind must be the first frame again.
# usage: moviedemo_run.sh <moviedemo> <sounddata>
set -u
demo=$(realpath "$1")
sounddata=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

"$sounddata" movie "$work/big.mkv" 640x480 1 && "$sounddata" movie "$work/small.mkv" 320x240 1
check "movies made" $?
"$demo" "$work/big.mkv" "$work/small.mkv" "$work/out" >"$work/demo.log" 2>&1
check "moviedemo ends with 0" $?

for run in movie1x_565 movie2x_565 movie1x_555 movie2x_555; do
    grep -q "^$run: 15 frames; movie_update gave 0 after the last" "$work/demo.log"
    check "$run: every frame shown, then 0" $?
    grep -q "^$run: played again to frame 15, paused 1 time" "$work/demo.log"
    check "$run: paused half way and went on to the end" $?
    for i in 0 1 2 again; do
        f="$work/out/${run}_$i.pcx"
        [ -f "$f" ] && [ "$(stat -c %s "$f")" -gt 128 ] && [ "$(od -An -tu1 -N1 "$f" | tr -d ' ')" = 10 ]
        check "${run}_$i.pcx is a PCX picture" $?
    done
    ! cmp -s "$work/out/${run}_0.pcx" "$work/out/${run}_1.pcx" &&
        ! cmp -s "$work/out/${run}_1.pcx" "$work/out/${run}_2.pcx" &&
        ! cmp -s "$work/out/${run}_0.pcx" "$work/out/${run}_2.pcx"
    check "$run: first, middle and last frames differ" $?
    cmp -s "$work/out/${run}_0.pcx" "$work/out/${run}_again.pcx"
    check "$run: rewound to the first frame" $?
done
[ "$failures" -eq 0 ] || { cat "$work/demo.log"; exit 1; }
