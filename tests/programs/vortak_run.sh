#!/usr/bin/env bash
# vortak -W opens its window and runs until SIGTERM, then ends with 0; a
# second copy started meanwhile ends at once; an unknown option is fatal.
# vortak draws only through its own software renderer, chosen with -aoss;
# what it writes goes to the user directory, never into the data tree.
# FIFOs named wfm and FASTFILE.DAT lie in its current directory throughout:
# they count as missing files, and vortak never waits on them.
set -u
vortak=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work  # our own single-instance lock
export VORTAK_USER_DIR=$work/user
mkdir -p "$work/data"
cd "$work/data"
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

mkfifo "$work/data/wfm" "$work/data/FASTFILE.DAT"

"$vortak" -W -aoss >"$work/first.log" 2>&1 &
first=$!
sleep 2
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
for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$first" 2>/dev/null; then
    check "first copy ends on SIGTERM" 1
    kill -KILL "$first"
else
    wait "$first"
    status=$?
    check "first copy ends on SIGTERM with 0 (got $status)" $((status != 0))
fi

timeout 10 "$vortak" -Q >"$work/bad.log" 2>&1
status=$?
grep -q "Fatal Error" "$work/bad.log"
check "unknown option shows Fatal Error" $?
check "unknown option exits non-zero (got $status)" $((status == 0 || status >= 124))

timeout 10 "$vortak" -W -aoss -RX800x >"$work/badres.log" 2>&1
status=$?
grep -q "Resolution option not understood: -RX800x" "$work/badres.log"
check "bad resolution is fatal with its message" $?

printf '640 480 16 \n640 480 16 \n3 1 4 1 0 1 1 5 2 5 2 1 0 0 0 0 0 1 1 0 0 0 ' >"$work/expected.dat"
cmp -s "$work/expected.dat" "$VORTAK_USER_DIR/vrtkcfgs.dat"
check "first run writes vrtkcfgs.dat with the defaults into the user directory" $?
[ -z "$(ls -A "$work/data" | grep -v -x -e wfm -e FASTFILE.DAT)" ]
check "nothing written into the data tree" $?

timeout 10 "$vortak" -W >"$work/noao.log" 2>&1
status=$?
grep -q "Couldn't find Drivers for ramp graphic option" "$work/noao.log"
check "without -ao no driver is found" $?
check "without -ao exits non-zero (got $status)" $((status == 0 || status >= 124))

timeout 10 "$vortak" -W -aohx >"$work/hx.log" 2>&1
grep -q "Expecting S (Secondary) or P (Primary) after -aoh on command line" "$work/hx.log"
check "-aohx names the letters it expected" $?

if [ "$failures" -ne 0 ]; then
    for f in "$work"/*.log; do echo "--- $f"; cat "$f"; done
fi
exit "$failures"
