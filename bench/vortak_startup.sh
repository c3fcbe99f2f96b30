#!/usr/bin/env bash
# vortak's start-up time to the first front-end frame, headless: from the
# process start until the trace names "maingui" (the first GUI frame that
# found it current), over several runs.
#   bash bench/vortak_startup.sh build/release/sim/vortak data [runs]
set -u
vortak=$(realpath "$1")
data=$(realpath "$2")
runs=${3:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VORTAK_TRACE=1
export XDG_RUNTIME_DIR=$work VORTAK_USER_DIR=$work/user
cd "$data"
times=()
for run in $(seq 1 "$runs"); do
    log=$work/run$run.log
    start=$(date +%s%N)
    "$vortak" -W -aoss 2>"$log" >/dev/null &
    pid=$!
    until grep -q "GUI: screen maingui" "$log" 2>/dev/null; do
        kill -0 "$pid" 2>/dev/null || { echo "run $run: vortak ended early"; cat "$log"; exit 1; }
        sleep 0.002
    done
    end=$(date +%s%N)
    kill -TERM "$pid"
    wait "$pid"
    times+=($(((end - start) / 1000000)))
done
printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR] = $1} END {
    printf "start-up to the first maingui frame over %d runs: min %d ms, median %d ms, max %d ms\n",
           NR, t[1], t[int((NR + 1) / 2)], t[NR] }'
