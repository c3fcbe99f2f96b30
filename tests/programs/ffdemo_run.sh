#!/usr/bin/env bash
# ffdemo_run.sh <ffdemo>
# The force-feedback demo headless, on a machine without a force-feedback
# stick: it must say so, take the scripted keys G (gun), L (launch) and S
# (spring) as no-ops that say so, end on Escape with 0 well before its time
# limit, and end by itself with 0 when no key comes.
set -u
. "$(dirname "$0")/program_start.sh"
program_start "$1" .
demo=$vortak
printf 'wait 300\nkey G\nwait 100\nkey L\nwait 100\nkey S\nwait 300\nkey Escape\n' >"$work/keys.txt"

started=$SECONDS
VORTAK_INPUT_SCRIPT=$work/keys.txt timeout 60 "$demo" --seconds 30 >"$work/keys.log" 2>&1
status=$?
took=$((SECONDS - started))
[ "$status" -eq 0 ] && [ "$took" -lt 25 ]
check "Escape ends the demo with 0 before its 30 s limit (got $status after $took s)" $?
expected="ffdemo: no force-feedback stick
ffdemo: gun kick, no stick: nothing played
ffdemo: launch kick, no stick: nothing played
ffdemo: spring on, no stick: nothing played
ffdemo: done"
[ "$(grep "^ffdemo:" "$work/keys.log")" = "$expected" ]
check "no stick: each key says what it asked and that nothing played" $?

timeout 60 "$demo" --seconds 1 >"$work/idle.log" 2>&1
status=$?
check "without keys it ends by itself with 0 (got $status)" "$status"
tail -1 "$work/idle.log" | grep -q "^ffdemo: done$"
check "and says so" $?
! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)" "$work/keys.log" "$work/idle.log"
check "no sanitizer report" $?
[ "$failures" -eq 0 ] || cat "$work/keys.log" "$work/idle.log"
exit "$failures"
