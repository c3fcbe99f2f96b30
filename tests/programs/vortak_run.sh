#!/usr/bin/env bash
# vortak -W opens its window and runs until SIGTERM, then ends with 0; a
# second copy started meanwhile ends at once; an unknown option is fatal.
# FIFOs named wfm and FASTFILE.DAT lie in its current directory throughout:
# they count as missing files, and vortak never waits on them.
set -u
vortak=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work  # our own single-instance lock
cd "$work"
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

mkfifo "$work/wfm" "$work/FASTFILE.DAT"

"$vortak" -W >"$work/first.log" 2>&1 &
first=$!
sleep 2
kill -0 "$first" 2>/dev/null
check "first copy keeps running" $?
# Opening a FIFO for writing returns at once only when a reader waits on it.
for fifo in wfm FASTFILE.DAT; do
    timeout 2 bash -c 'exec 3>"$1"' _ "$work/$fifo" 2>/dev/null
    status=$?
    check "no reader waits on the FIFO $fifo" $((status != 124))
done

timeout 10 "$vortak" -W >"$work/second.log" 2>&1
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

timeout 10 "$vortak" -W -RX800x >"$work/badres.log" 2>&1
status=$?
grep -q "Resolution option not understood: -RX800x" "$work/badres.log"
check "bad resolution is fatal with its message" $?

if [ "$failures" -ne 0 ]; then
    for f in "$work"/*.log; do echo "--- $f"; cat "$f"; done
fi
exit "$failures"
