#!/usr/bin/env bash
# pause_run.sh <vortak> <data dir>
# P pauses a flight: a scripted player starts the engines (Ctrl+E), waits out
# the spool-up, climbs at full collective, presses P, and the picture stands still (two grabs a second and
# a half apart are the same) while the flight before it moved; P again and
# it moves on. Then Escape, Y, Escape and Quit end the run with 0.
set -u
here=$(dirname "$(realpath "$0")")
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$2"
mkdir -p "$work/data"
cp -rs "$data/." "$work/data/"
cd "$work/data"

# maingui "FLY" (320, 150); lessonsgui "FLY" (320, 220); Quit (320, 300).
cat >"$work/play.txt" <<SCRIPT
wait 5000
click 320 150
wait 1500
click 320 220
wait 10000
press Ctrl
key E
release Ctrl
wait 17000
key 9
wait 2000
grab $work/flying1.bmp
wait 700
grab $work/flying2.bmp
key P
wait 1500
grab $work/paused1.bmp
wait 1500
grab $work/paused2.bmp
key P
wait 1000
grab $work/again.bmp
key Escape
wait 1000
text Y
wait 3000
key Escape
wait 1500
move 320 300
wait 1000
click 320 300
SCRIPT
VORTAK_INPUT_SCRIPT=$work/play.txt timeout 180 "$vortak" -W -aoss >"$work/play.log" 2>&1
status=$?
check "scripted flight ends through Quit with 0 (got $status)" "$status"

PYTHONPATH=$here python3 - "$work" <<'PY'
import os, sys
from bmp_png import read_bmp
work = sys.argv[1]
shots = {n: read_bmp(os.path.join(work, n + ".bmp"))[2]
         for n in ("flying1", "flying2", "paused1", "paused2", "again")}
failed = 0
for name, a, b, same in (("the flight moves", "flying1", "flying2", False),
                         ("paused: the picture stands still", "paused1", "paused2", True),
                         ("P again: the flight moves on", "paused2", "again", False)):
    ok = (shots[a] == shots[b]) == same
    print(("ok   " if ok else "FAIL ") + name)
    failed += not ok
sys.exit(failed)
PY
check "grabs: moving, paused, moving again" $?
if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN" "$work/play.log" | tail -30; fi
exit "$failures"
