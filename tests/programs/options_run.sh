#!/usr/bin/env bash
# vortak headless with a scripted player: the front page's Options button
# opens the options page (grabbed), the effects detail goes up one step and
# Done applies it, which rewrites vrtkcfgs.dat; Quit writes the options
# summary Vortak.Ini. Both files land in the user directory.
# options_run.sh <vortak> <data dir> [<png to write the options grab to>]
set -u
here=$(dirname "$(realpath "$0")")
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$2"
png=${3:-}
export VORTAK_TRACE=1
mkdir -p "$work/data"
cp -rs "$data/." "$work/data/"
cd "$work/data"

# Options (320, 380) on the front page; the effects step up (366, 120);
# Done (180, 435); Quit (320, 300).
cat >"$work/play.txt" <<SCRIPT
wait 3000
click 320 380
wait 1000
move 600 20
wait 500
grab $work/optgui.bmp
click 366 120
wait 500
click 180 435
wait 1000
move 320 300
wait 300
click 320 300
SCRIPT
VORTAK_INPUT_SCRIPT=$work/play.txt timeout 90 "$vortak" -W -aoss >"$work/play.log" 2>&1
status=$?
check "scripted run ends through Quit with 0 (got $status)" "$status"
grep -o "GUI: screen [a-z_0-9]*" "$work/play.log" | tr '\n' ' ' >"$work/screens.txt"
grep -q "GUI: screen optgui" "$work/screens.txt"
check "the options page opened: $(cat "$work/screens.txt")" $?
third=$(sed -n 3p "$VORTAK_USER_DIR/vrtkcfgs.dat" 2>/dev/null)
[ "$(echo "$third" | cut -d' ' -f2)" = "2" ]
check "vrtkcfgs.dat holds effects detail 2 after Done (settings: $third)" $?
grep -q "^Detail=000$" "$VORTAK_USER_DIR/Vortak.Ini" 2>/dev/null &&
    grep -q "^Unlimited Ammo=000$" "$VORTAK_USER_DIR/Vortak.Ini" &&
    grep -q "^\[Flight Model\]$" "$VORTAK_USER_DIR/Vortak.Ini"
check "Quit wrote Vortak.Ini into the user directory" $?
[ ! -e "$work/data/Vortak.Ini" ]
check "no Vortak.Ini in the data tree" $?

# The grab: a BMP of 640 x 480; written as PNG when asked.
PYTHONPATH=$here python3 - "$work/optgui.bmp" "$png" <<'PY'
import sys
from bmp_png import read_bmp, write_png
width, height, pixels = read_bmp(sys.argv[1])
assert (width, height) == (640, 480), (width, height)
row = (width * 3 + 3) & ~3
assert len(set(pixels[: row * height])) > 8, "the options page shows a picture"
if sys.argv[2]:
    write_png(sys.argv[2], width, height, pixels)
print("ok   the options page grab")
PY
check "options page grabbed" $?

if [ "$failures" -ne 0 ]; then tail -40 "$work/play.log"; fi
exit "$failures"
