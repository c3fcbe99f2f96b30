#!/usr/bin/env bash
# readme_run.sh <build dir> <source dir>
# Every command README.md shows a user, run as the README gives it, from a
# copy of the repository's top directory whose build/release is the build
# under test (scripts/play.sh builds all of build/release, so after it each
# of these commands must work). The commands are the README's indented lines
# (but the install and build commands: "bash scripts/..." and "cmake ...")
# and the "build/..." commands quoted in its text. Each runs headless under a
# time limit and must end with 0 and no fatal error; programs that open a
# window get the window's close request after a while. The README must show
# the game's start with -aoss.
set -u
build=$(realpath "$1")
source=$(realpath "$2")
readme=$source/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work
export VORTAK_USER_DIR=$work/user
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

top=$work/top
mkdir -p "$top/build" "$top/data"
cp -rs "$source/data/." "$top/data/"
ln -s "$source/tools" "$top/tools"
ln -s "$build" "$top/build/release"
# Programs with a window are asked to close it; vortak's front page ends.
printf 'wait 8000\nclose\nwait 2000\nclose\n' >"$work/close.txt"
export VORTAK_INPUT_SCRIPT=$work/close.txt

python3 - "$readme" >"$work/commands.txt" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
commands = []
for line in text.splitlines():
    if line.startswith("    ") and line.strip():
        command = line.strip()
        if not command.startswith(("bash scripts/", "cmake ")):
            commands.append(command)
for span in re.findall(r"`([^`]+)`", text.replace("\n", " ")):
    if span.startswith(("build/", "../build/")) and " " in span:
        commands.append(span)
print("\n".join(commands))
PY
count=$(grep -c . "$work/commands.txt")
[ "$count" -ge 10 ]
check "README shows its commands ($count found)" $?
grep -q -- "sim/vortak -aoss" "$work/commands.txt"
check "README starts the game with -aoss" $?
! grep -q -- "--target" "$source/scripts/play.sh"
check "scripts/play.sh builds all of build/release" $?

n=0
while IFS= read -r command; do
    n=$((n + 1))
    (cd "$top" && timeout 300 bash -c "$command") >"$work/run$n.log" 2>&1
    status=$?
    ! grep -q "Fatal Error\|ERROR: AddressSanitizer\|runtime error:" "$work/run$n.log"
    clean=$?
    check "$command (exit $status)" $((status != 0 || clean != 0))
    if [ "$status" -ne 0 ] || [ "$clean" -ne 0 ]; then tail -15 "$work/run$n.log"; fi
done <"$work/commands.txt"
exit "$failures"
