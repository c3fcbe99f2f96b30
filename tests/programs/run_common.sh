# Sourced by the scripted runs of vortak: the start each of them makes, the
# menu steps into and out of a flight, the run with its two checks and the
# screen grabs written as PNG.
#
#   run_start <vortak> <data dir> [<directory for the PNG grabs>]
#       program_start (program_start.sh: `vortak`, `data`, `work`, `check`),
#       `pngs` (empty: no PNG written), `programs` (this directory), the
#       trace on and the user directory made.
#   shadow_data
#       a copy of the data tree made of links in $work/data, made the
#       current directory; the helicopter's part shapes the tree lacks stand
#       in as the invisible shape.
#   hud_settings
#       the user's settings: both screens 640 x 480, the HUD radar (the 16th
#       setting) on.
#   fly_steps <lesson screen button y>
#       input lines: "FLY" on the main page (320, 150), then the training
#       screen's button at (320, y) ("FLY" 220, "RANGE" 160).
#   leave_flight_steps
#       input lines: Escape raises the abort box, "Y" returns to the
#       training screen, Escape to the main page.
#   quit_steps
#       leave_flight_steps, then Quit (320, 300).
#   tap <key>
#       input lines: the key held for 100 ms, so that its press and release
#       reach the game in different frames however slowly it runs.
#   player_map <line>...
#       the data tree's flight map with the given BUTTON lines added, as the
#       player's map (iom/player.iom in the scratch tree).
#   dropcam_up_steps
#       input lines: "D" drops the drop camera at the view, then Alt+Z
#       ("MoveDropCamUp", added to the player map by the caller) held 3 s
#       raises it.
#   climb_steps
#       input lines: the engines started (Ctrl+E) and their spool-up waited
#       out, the collective up ("9"), then near the hover ("4"): about 90 m
#       up from the ground.
#   run_vortak <seconds>
#       vortak -W -aoss on the input script $work/play.txt, its output in
#       $work/play.log; checked: the exit code 0 and no sanitizer report.
#   scenario_twice <scenario tool> <data dir> <png dir or ""> <log name> <scenario> <seconds>
#       program_start, `pngs`, then the scenario tool on tools/flightscenario/
#       scenarios/<scenario> twice side by side with one seed, each run with
#       its own runtime and user directory (the game runs once per runtime
#       directory): logs $work/<log name>1.log and 2.log, grabs in
#       $work/grabs1 and grabs2. Checked: both runs reach their end within
#       the time and neither has a sanitizer report.
#   keep_grabs <png name> ...
#       the first run's grabs copied to $pngs when grabs are asked for.
#   bmp_png <bmp> <png name>
#       fails unless the grab is a 640 x 480 picture; written as
#       $pngs/<png name> when grabs are asked for.
. "$(dirname "${BASH_SOURCE[0]}")/program_start.sh"
programs=$(dirname "$(realpath "${BASH_SOURCE[0]}")")

run_start() {
    program_start "$1" "$2"
    pngs=${3:+$(realpath "$3")}
    export VORTAK_TRACE=1
    mkdir -p "$VORTAK_USER_DIR"
}

shadow_data() {
    mkdir -p "$work/data"
    cp -rs "$data/." "$work/data/"
    cd "$work/data" || exit 1
    local name shape
    for name in vkfuse vkfuse2 vkrotst vkrot vkrost5 vkrot5 rott2 rott vkengl2 vkengr2 vknosel vknoser wingl \
        wingr vkpivl vkpivr vkgun vkgung vkundl vkundr vkstabl vkstabr tadsl tadsr vknose vkfrntl vkfrntr head \
        vkfront vkfr_in vkcage vkcol; do
        for shape in "$name.fsd" "s$name.fsd"; do
            [ -e "shapes/$shape" ] || cp "$data/shapes/invis.fsd" "shapes/$shape"
        done
    done
}

hud_settings() {
    printf '640 480 16\n640 480 16\n3 5 4 5 0 1 0 5 2 5 2 1 0 0 0 1 0 1 1 0 0 0\n' >"$VORTAK_USER_DIR/vrtkcfgs.dat"
}

fly_steps() {
    echo "wait 6000"
    echo "click 320 150"
    echo "wait 1500"
    echo "click 320 $1"
}

leave_flight_steps() {
    echo "key Escape"
    echo "wait 2000"
    echo "text Y"
    echo "wait 3000"
    echo "key Escape"
    echo "wait 1500"
}

climb_steps() {
    echo "press Ctrl"
    echo "key E"
    echo "release Ctrl"
    echo "wait 16000"
    echo "key 9"
    echo "wait 2500"
    echo "key 4"
    echo "wait 4000"
}

tap() {
    echo "press $1"
    echo "wait 100"
    echo "release $1"
}

player_map() {
    rm -f iom/player.iom
    { cat "$data/iom/flight.iom"; printf '%s\n' "$@"; } >iom/player.iom
}

dropcam_up_steps() {
    echo "key D"
    echo "wait 500"
    echo "press Alt"
    echo "press Z"
    echo "wait 3000"
    echo "release Z"
    echo "release Alt"
    echo "wait 500"
}

quit_steps() {
    leave_flight_steps
    echo "move 320 300"
    echo "wait 1000"
    echo "click 320 300"
}

run_vortak() {
    VORTAK_INPUT_SCRIPT=$work/play.txt timeout "$1" "$vortak" -W -aoss >"$work/play.log" 2>&1
    local status=$?
    check "the scripted run ends through Quit with 0 (got $status)" "$status"
    ! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)\|runtime error:" "$work/play.log"
    check "no sanitizer report" $?
}

scenario_twice() {
    program_start "$1" "$2"
    pngs=${3:+$(realpath "$3")}
    local run scenario=$programs/../../tools/flightscenario/scenarios/$5
    for run in 1 2; do
        mkdir -p "$work/grabs$run" "$work/run$run/user"
        XDG_RUNTIME_DIR=$work/run$run VORTAK_USER_DIR=$work/run$run/user \
            timeout "$6" "$vortak" "$data" "$scenario" --grabs "$work/grabs$run" >"$work/$4$run.log" 2>&1 &
    done
    for run in 1 2; do
        wait -n
        check "$5: a run reaches its end (got $?)" $?
    done
    for run in 1 2; do
        ! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)\|runtime error:" "$work/$4$run.log"
        check "run $run: no sanitizer report" $?
    done
}

keep_grabs() {
    [ -n "$pngs" ] || return 0
    local png
    for png in "$@"; do
        if [ -e "$work/grabs1/$png" ]; then cp "$work/grabs1/$png" "$pngs/"; fi
    done
}

bmp_png() {
    PYTHONPATH=$programs python3 - "$1" "${pngs:+$pngs/$2}" <<'PY'
import sys
from bmp_png import read_bmp, write_png
width, height, pixels = read_bmp(sys.argv[1])
if sys.argv[2]:
    write_png(sys.argv[2], width, height, pixels)
sys.exit(0 if (width, height) == (640, 480) else 1)
PY
}
