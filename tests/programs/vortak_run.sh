#!/usr/bin/env bash
# vortak_run.sh <vortak> <data dir> [<directory for the PNG grabs>]
# vortak from the data tree, headless, with a temporary user directory:
# a scripted player goes maingui -> second screen -> Escape back -> second
# screen -> Back -> "FLY" to the training screen, the pointer resting on
# "LESSON 5" -> its Back -> Quit, each step checked in the screen trace and
# by a grab; Quit ends with 0. The training screen's grab is training.png.
# Then: SIGTERM ends with 0 in the front end; a
# second copy ends at once; an unknown option is fatal; vortak writes only
# into the user directory, never into the data tree; FIFOs named like data
# files count as missing and are never waited on.
set -u
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$2"
pngs=${3:+$(realpath "$3")}
export VORTAK_TRACE=1
# A tree of links to the data, so that anything written into it shows.
mkdir -p "$work/data"
cp -rs "$data/." "$work/data/"
cd "$work/data"
ends_within() {  # ends_within <pid> <tenths of a second>: 0 when it ended
    for _ in $(seq 1 "$2"); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    return 1
}

mkfifo "$work/data/wfm" "$work/data/FASTFILE.DAT"

# Button centres: "SECOND SCREEN" (320, 220), "FLY" (320, 150), Quit
# (320, 300); Back (320, 400); on the training screen "LESSON 5" (320, 360)
# and Back (320, 430).
cat >"$work/play.txt" <<SCRIPT
wait 6000
grab $work/main.bmp
move 320 220
wait 2500
grab $work/hover.bmp
click 320 220
wait 2500
grab $work/second.bmp
key Escape
wait 2500
grab $work/back.bmp
click 320 220
wait 2000
click 320 400
wait 2000
click 320 150
wait 1500
move 320 360
wait 2500
grab $work/training.bmp
click 320 430
wait 2000
move 320 300
wait 1000
click 320 300
SCRIPT
VORTAK_INPUT_SCRIPT=$work/play.txt timeout 120 "$vortak" -W -aoss >"$work/play.log" 2>&1
status=$?
check "scripted run ends through Quit with 0 (got $status)" "$status"
grep -o "GUI: screen [a-z_]*" "$work/play.log" | tr '\n' ' ' >"$work/screens.txt"
expected="GUI: screen maingui GUI: screen second GUI: screen maingui GUI: screen second GUI: screen maingui \
GUI: screen lessonsgui GUI: screen maingui "
[ "$(cat "$work/screens.txt")" = "$expected" ]
check "screens entered in order: $(cat "$work/screens.txt")" $?
PYTHONPATH=$(dirname "$(realpath "$0")") python3 - "$work" "${pngs:+$pngs/training.png}" <<'PY'
import sys, os
from bmp_png import read_bmp, write_png
work = sys.argv[1]
def picture(name):
    data = open(os.path.join(work, name + ".bmp"), "rb").read()
    assert data[:2] == b"BM", name
    width, height = int.from_bytes(data[18:22], "little"), int.from_bytes(data[22:26], "little")
    assert (width, height) == (640, 480), f"{name}: {width}x{height}"
    return data[54:]
main, hover, second, back, training = (picture(n) for n in ("main", "hover", "second", "back", "training"))
assert len(set(main)) > 8, "maingui shows a picture"
assert hover != main, "pointer over the button: highlight, pointer and tip show"
assert second != main, "the second screen differs from maingui"
def changed(a, b):
    return sum(1 for x, y in zip(a, b) if x != y)
# Back on maingui; the pointer still rests on the button, which is lit.
assert changed(main, back) < len(main) // 20, f"back on maingui after Escape ({changed(main, back)} bytes differ)"
assert changed(second, back) > len(main) // 4, "back differs from the second screen"
assert changed(training, main) > len(main) // 4, "the training screen differs from maingui"
if sys.argv[2]:
    write_png(sys.argv[2], *read_bmp(os.path.join(work, "training.bmp")))
print("ok   grabs: maingui, highlight, second screen, maingui again, the training screen")
PY
check "grabs show each step" $?

"$vortak" -W -aoss >"$work/first.log" 2>&1 &
first=$!
sleep 3
kill -0 "$first" 2>/dev/null
check "first copy keeps running" $?
# Opening a FIFO for writing returns at once only when a reader waits on it.
for fifo in wfm FASTFILE.DAT; do
    timeout 2 bash -c 'exec 3>"$1"' _ "$work/data/$fifo" 2>/dev/null
    status=$?
    check "no reader waits on the FIFO $fifo" $((status != 124))
done
timeout 10 "$vortak" -W -aoss >"$work/second.log" 2>&1
status=$?
check "second copy ends at once with 0 (got $status)" $((status != 0))
kill -0 "$first" 2>/dev/null
check "first copy still running after the second" $?
kill -TERM "$first"
if ends_within "$first" 100; then
    wait "$first"
    status=$?
    check "first copy ends on SIGTERM with 0 (got $status)" $((status != 0))
else
    check "first copy ends on SIGTERM" 1
    kill -KILL "$first"
fi

timeout 20 "$vortak" -Q >"$work/bad.log" 2>&1
status=$?
grep -q "Fatal Error" "$work/bad.log"
check "unknown option shows Fatal Error" $?
check "unknown option exits non-zero (got $status)" $((status == 0 || status >= 124))

timeout 20 "$vortak" -W -aoss -RX800x >"$work/badres.log" 2>&1
grep -q "Resolution option not understood: -RX800x" "$work/badres.log"
check "bad resolution is fatal with its message" $?

printf '640 480 16 \n640 480 16 \n3 1 4 1 0 1 1 5 2 5 2 1 0 0 0 0 0 1 1 0 0 0 ' >"$work/expected.dat"
cmp -s "$work/expected.dat" "$VORTAK_USER_DIR/vrtkcfgs.dat"
check "first run writes vrtkcfgs.dat with the defaults into the user directory" $?
[ -z "$(find "$work/data" -newer "$work/play.txt" ! -type l ! -type d ! -name wfm ! -name FASTFILE.DAT)" ]
check "nothing written into the data tree" $?

timeout 20 "$vortak" -W >"$work/noao.log" 2>&1
status=$?
grep -q "Couldn't find Drivers for ramp graphic option" "$work/noao.log"
check "without -ao no driver is found" $?
check "without -ao exits non-zero (got $status)" $((status == 0 || status >= 124))

timeout 20 "$vortak" -W -aohx >"$work/hx.log" 2>&1
grep -q "Expecting S (Secondary) or P (Primary) after -aoh on command line" "$work/hx.log"
check "-aohx names the letters it expected" $?

if [ "$failures" -ne 0 ]; then
    for f in "$work"/*.log; do echo "--- $f"; tail -40 "$f"; done
fi
exit "$failures"
