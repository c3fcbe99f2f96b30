#!/usr/bin/env bash
# guiview opens the game's own front-end files (the classes only the game
# has stand in as copies of engine classes): maingui is drawn, and a click
# on its first button changes the screen.
set -u
view=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
files=(globals.dat fonts.dat tooltips.dat cursors.dat mapicons.dat sounds.dat screens.dat)
game=(--fonts "$data/fonts" --class GUI_Controller=Gui_Base --class Optscr=Screen --class UtahGUI=Screen
      --class MplanGUI=Screen --class DutyGUI=Screen --class Scrollbmp=Bitmap --class TextWin=sRegion
      --class Drag=OnOff --class drop=sRegion --class droparea=sRegion --class clickregion=sRegion)
"$view" "${game[@]}" --frames 10 --grab "$work/main.png" "$data/gui" maingui "${files[@]}" >"$work/main.log" 2>&1
check "guiview opens maingui" $?
[ -s "$work/main.png" ]
check "maingui grabbed" $?
"$view" "${game[@]}" --frames 10 --grab "$work/second.png" --click 320,220,2 "$data/gui" maingui "${files[@]}" \
    >"$work/second.log" 2>&1
check "a click on the first button" $?
! cmp -s <(grep -o "checksum .*" "$work/main.log") <(grep -o "checksum .*" "$work/second.log")
check "the click changed the screen" $?
"$view" --frames 10 --grab "$work/none.png" "$data/gui" maingui "${files[@]}" >/dev/null 2>&1
[ $? -ne 0 ]
check "without the stand-in classes the files are refused" $?
exit $failures
