#!/usr/bin/env bash
# Command 1: install what is missing, build every program, tool and the demo
# data (sounds, music and movies too) into build/release, and start vortak on
# the demo data. Extra arguments go to vortak (for example -W for a window);
# -aoss chooses its software renderer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DVORTAK_TESTS=OFF -DVORTAK_BENCHMARKS=OFF >/dev/null
cmake --build "$top/build/release"
cd "$top/data"
exec "$top/build/release/sim/vortak" -aoss "$@"
