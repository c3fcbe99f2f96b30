#!/usr/bin/env bash
# Command 2: install what is missing, build with AddressSanitizer and
# UndefinedBehaviorSanitizer, run the fuzz targets for a bounded time, then
# every test. Headless: SDL's dummy drivers.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
jobs=$(nproc)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp

# Fuzz targets: a clang build of the engine with libFuzzer.
fuzz="$top/build/fuzz"
cmake -S "$top" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORTAK_SANITIZE=ON \
      -DVORTAK_FUZZ=ON -DVORTAK_TESTS=OFF -DVORTAK_BENCHMARKS=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$fuzz" --target fuzzers
(cd "$fuzz" && ctest --output-on-failure -j"$jobs")

# Everything else, with g++.
build="$top/build/sanitize"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORTAK_SANITIZE=ON -DVORTAK_SHARED_TESTS=ON >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j"$jobs"
