#!/usr/bin/env bash
# shapetool converts the demo crate from its text form to the binary form
# the demo set holds and back to the same text, and refuses a cut file.
set -u
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
"$tool" demo "$work"
check "shapetool demo ends with 0" $?
"$tool" fsb "$work/crate.FSD" "$work/made.FSB" && cmp -s "$work/made.FSB" "$work/crate.FSB"
check "text to binary gives the demo's binary crate" $?
"$tool" fsd "$work/made.FSB" "$work/made.FSD" && cmp -s "$work/made.FSD" "$work/crate.FSD"
check "binary to text gives the same text" $?
head -c 40 "$work/crate.FSB" >"$work/cut.FSB"
! "$tool" fsd "$work/cut.FSB" "$work/cut.FSD" 2>/dev/null
check "a cut binary file is refused" $?
[ "$failures" -eq 0 ] || exit 1
