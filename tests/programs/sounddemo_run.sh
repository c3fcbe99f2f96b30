#!/usr/bin/env bash
# sounddemo renders the sound stage offline into a WAV file: it must be
# stereo, as long as asked, carry the engine loop circling the listener
# (its loudness swings between right and left, starting on the right) and
# the one-shots (each burst and explosion is louder than the moment before).
# usage: sounddemo_run.sh <sounddemo> <sounddata> <wavstat>
set -u
demo=$(realpath "$1")
sounddata=$(realpath "$2")
wavstat=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

"$sounddata" effects "$work/sounds" >"$work/data.log" 2>&1
check "effects made" $?
"$demo" --seconds 8 "$work/sounds" "$work/demo.wav" >"$work/demo.log" 2>&1
check "sounddemo ends with 0" $?
grep -q "burst of 9 shots: 6 started at once, 3 waiting" "$work/demo.log"
check "eight channels: the burst leaves three shots waiting" $?
grep -q "explosion [0-9]* started" "$work/demo.log"
check "the explosion gets a channel" $?

"$wavstat" --window 250 "$work/demo.wav" >"$work/stat.txt" 2>&1
check "the WAV file reads back" $?
read -r channels rate frames <"$work/stat.txt"
[ "$channels" = 2 ] && [ "$rate" = 44100 ] && [ "$frames" = $((44100 * 8)) ]
check "stereo, 44100 Hz, 8 seconds" $?

# Sign changes of right minus left over quarter seconds, counting only
# clear sides (a difference of at least 3000).
swings=$(awk 'NR > 1 { d = $3 - $2; if (d > 3000) s = 1; else if (d < -3000) s = -1; else next;
                       if (last && s != last) n++; last = s } END { print n + 0 }' "$work/stat.txt")
[ "$swings" -ge 3 ]
check "the circling engine moves between right and left ($swings swings)" $?
awk 'NR == 2 { exit !($3 > 4 * $2) }' "$work/stat.txt"
check "the engine starts on the right" $?

# Bursts at 1, 3, 5, 7 s and explosions at 2, 4, 6 s.
awk 'NR > 1 { sum[$1] = $2 + $3 }
     END { bad = 0
           for (t = 1; t <= 7; t++) {
               now = sprintf("%.3f", t); before = sprintf("%.3f", t - 0.25)
               if (!(sum[now] > 1.15 * sum[before])) { print "quiet at " now; bad = 1 } }
           exit bad }' "$work/stat.txt"
check "every one-shot event is heard" $?

[ "$failures" -eq 0 ] || { cat "$work/demo.log"; exit 1; }
