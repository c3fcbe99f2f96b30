#!/usr/bin/env bash
# guiview renders its example screen headless in both 16-bit display layouts
# after a scripted session (a text typed into the entry and committed, a
# radio switch, a list line, a scroller page, the push button that opens the
# pop-up): each grab must match its golden checksum, a second run must give
# the same picture, and the untouched screen must differ from the used one.
set -u
view=$(realpath "$1")
pcxmake=$(realpath "$2")
fonts=$(realpath "$3")
example=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
bash "$example/make_example.sh" "$pcxmake" "$fonts" "$work/gui"
check "example set made" $?
script=(--click 60,172,2 --type 'Ace|,4' --click 180,116,8 --click 60,280,12 --click 338,340,16 --click 288,66,30)
declare -A golden=([565]=499793c1 [555]=323eb3ff)
for layout in 565 555; do
    "$view" --layout "$layout" --frames 40 --grab "$work/$layout.pcx" "${script[@]}" "$work/gui" main example.gui \
        >"$work/$layout.log" 2>&1
    check "guiview ends with 0 ($layout)" $?
    grep -q "checksum ${golden[$layout]}" "$work/$layout.log"
    check "the $layout screen matches its golden checksum" $?
    [ -f "$work/$layout.pcx" ] && [ "$(stat -c %s "$work/$layout.pcx")" -gt 128 ]
    check "$layout.pcx written" $?
done
"$view" --layout 565 --frames 40 --grab "$work/again.png" "${script[@]}" "$work/gui" main example.gui >"$work/again.log" 2>&1
check "a PNG grab" $?
cmp -s <(grep -o "checksum .*" "$work/565.log") <(grep -o "checksum .*" "$work/again.log")
check "a second run draws the same" $?
"$view" --frames 40 --grab "$work/idle.pcx" "$work/gui" main example.gui >"$work/idle.log" 2>&1
! cmp -s <(grep -o "checksum .*" "$work/565.log") <(grep -o "checksum .*" "$work/idle.log")
check "the session changed the screen" $?
"$view" --frames 3 "$work/gui" main example.gui >/dev/null 2>&1
[ $? -eq 2 ]
check "--frames without --grab is refused" $?
[ "$failures" -eq 0 ] || { cat "$work"/*.log; exit 1; }
