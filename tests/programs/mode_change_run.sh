#!/usr/bin/env bash
# mode_change_run.sh <vortak> <data dir>
# vortak from the data tree, headless, as a new player changes the screen
# mode: Options on maingui, "512" (512 x 384) and Done; the training lesson
# flown three times ("Fly" on maingui, "Fly" on lessonsgui, the loading bar,
# the collective up and the rudder keys, Escape, "Y", Escape back to
# maingui); then Options, "640" (640 x 480) and Done, one more flight, and
# Quit. Each mission start sets the chosen mode and reloads every surface
# from its file after the directories it was loaded from were replaced. The
# run must end through Quit with 0, without a sanitizer report, with the
# screens in order and four returns from flight.
set -u
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$2"
export VORTAK_TRACE=1
mkdir -p "$work/data"
cp -rs "$data/." "$work/data/"
cd "$work/data"

# Buttons: maingui "FLY" (320, 150), Options (320, 380), Quit (320, 300);
# optgui "512" (210, 90), "640" (300, 90), Done (180, 435); lessonsgui
# "FLY" (320, 220).
options() {  # options <x of the resolution button>
    echo "click 320 380"
    echo "wait 1500"
    echo "click $1 90"
    echo "wait 500"
    echo "click 180 435"
    echo "wait 3000"
}
flight() {
    echo "move 320 150"
    echo "wait 500"
    echo "click 320 150"
    echo "wait 1500"
    echo "click 320 220"
    echo "wait 10000"
    echo "key 9"
    for key in Z X Z X; do echo "wait 400"; echo "key $key"; done
    echo "wait 400"
    echo "key Escape"
    echo "wait 1000"
    echo "text Y"
    echo "wait 3000"
    echo "key Escape"
    echo "wait 1500"
}
{
    echo "wait 6000"
    options 210
    flight
    flight
    flight
    options 300
    flight
    echo "move 320 300"
    echo "wait 1000"
    echo "click 320 300"
} >"$work/play.txt"

VORTAK_INPUT_SCRIPT=$work/play.txt timeout 500 "$vortak" -W -aoss >"$work/play.log" 2>&1
status=$?
check "scripted run ends through Quit with 0 (got $status)" "$status"
! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)\|runtime error:" "$work/play.log"
check "no sanitizer report" $?

# Screens as the trace names each change.
grep -o "GUI: screen [a-z_]*" "$work/play.log" | tr '\n' ' ' >"$work/screens.txt"
options="GUI: screen optgui GUI: screen maingui "
flown="GUI: screen lessonsgui GUI: screen maingui "
expected="GUI: screen maingui $options$flown$flown$flown$options$flown"
screens=$(cat "$work/screens.txt")
[ "$screens" = "$expected" ]
check "screens in order: $screens" $?
returns=$(grep -c "FLIGHT: returned" "$work/play.log")
[ "$returns" -eq 4 ]
check "4 returns from flight reported (got $returns)" $?

if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN" "$work/play.log" | tail -60; fi
exit "$failures"
