#!/usr/bin/env bash
# start_errors_run.sh <vortak> <data dir>
# vortak started where it cannot run says why and ends with an error code:
# without any display (no DISPLAY, no headless driver asked for) it names the
# missing display; started outside the data directory it names the directory
# it looked in and how to start it. Neither leaves a program running.
set -u
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$2"
mkdir -p "$work/data" "$work/elsewhere"
cp -rs "$data/." "$work/data/"

cases=(
    # name | directory | environment | what is wrong | how to start it
    "no display|$work/data|env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy|no display could be opened|SDL_VIDEODRIVER=dummy"
    "a display that is not there|$work/data|env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:97 SDL_AUDIODRIVER=dummy|no display could be opened|DISPLAY"
    "outside the data directory|$work/elsewhere|env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy|No game data in $work/elsewhere|cd data"
)
for c in "${cases[@]}"; do
    IFS='|' read -r name dir environment expected how <<<"$c"
    (cd "$dir" && timeout 60 $environment "$vortak" -W -aoss) >"$work/out.log" 2>&1
    status=$?
    check "$name: exits non-zero on its own (got $status)" $((status == 0 || status >= 124))
    grep -qF "$expected" "$work/out.log"
    check "$name: says \"$expected\"" $?
    grep -qF "$how" "$work/out.log"
    check "$name: says how to start it ($how)" $?
    if [ "$failures" -ne 0 ]; then cat "$work/out.log"; fi
done
exit "$failures"
