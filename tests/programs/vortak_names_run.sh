#!/usr/bin/env bash
# vortak starting with a start-up input map of many names: once with names
# built to share one hash under an unkeyed FNV-1a (pairs of equal-hash
# blocks of six letters, chained), once with random names of the same
# length. Each run must reach the front page and end cleanly on SIGTERM;
# the time to the front page is printed for both, for comparison by hand
# (it is not checked here).
#   vortak_names_run.sh <vortak> <data> [pairs]   (2^pairs names, default 14)
set -u
vortak=$(realpath "$1")
data=$(realpath "$2")
pairs=${3:-14}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work
export VORTAK_USER_DIR=$work/user
export VORTAK_TRACE=1
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

# The names, one file per kind: BUTTON lines added to the start-up map.
python3 - "$work" "$pairs" "$data/iom/default.iom" <<'PY'
import random, sys
work, pairs, original = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def fnv1a(state, text):
    for c in text.encode():
        state = ((state ^ c) * 16777619) & 0xFFFFFFFF
    return state

# Blocks drawn at random meet after some 2^16 tries (a birthday search);
# blocks in counting order share too much structure to meet soon.
draw = random.Random(99)
chain, state = [], 0
for i in range(pairs):
    seen = {}
    while True:
        b = "".join(draw.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(6))
        end = fnv1a(state, b)
        if end in seen and seen[end] != b:
            chain.append((seen[end], b))
            break
        seen[end] = b
    state = fnv1a(state, chain[-1][0])

colliding = ["".join(chain[i][(pick >> i) & 1] for i in range(pairs)) for pick in range(1 << pairs)]
assert len({fnv1a(0, name) for name in colliding}) == 1
rng = random.Random(1234)
length = 6 * pairs
randoms = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(length)) for _ in colliding]
base = open(original).read()
for kind, names in (("colliding", colliding), ("random", randoms)):
    with open(f"{work}/{kind}.iom", "w") as out:
        out.write(base)
        out.write("\n# Generated names.\n")
        for name in names:
            out.write(f"BUTTON {name} NORMAL 0 U U\n")
PY
check "the names are made" $?

for kind in colliding random; do
    rm -rf "$work/data" "$VORTAK_USER_DIR"
    mkdir -p "$work/data"
    cp -rs "$data/." "$work/data/"
    rm "$work/data/iom/default.iom"
    cp "$work/$kind.iom" "$work/data/iom/default.iom"
    log=$work/$kind.log
    cd "$work/data"
    start=$(date +%s%N)
    "$vortak" -W -aoss >"$log" 2>&1 &
    pid=$!
    reached=1
    for _ in $(seq 1 6000); do  # at most ten minutes
        if grep -q "GUI: screen maingui" "$log" 2>/dev/null; then reached=0; break; fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    end=$(date +%s%N)
    check "$kind names: vortak reaches the front page" "$reached"
    echo "     $kind names: $(((end - start) / 1000000)) ms to the front page"
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    check "$kind names: ends on SIGTERM with 0 (got $status)" "$status"
    cd "$work"
done

if [ "$failures" -ne 0 ]; then
    for f in "$work"/*.log; do echo "--- $f"; tail -40 "$f"; done
fi
exit "$failures"
