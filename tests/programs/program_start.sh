# Sourced by the whole-program checks of vortak. `program_start <vortak>
# <data dir>` sets `vortak` and `data` (absolute paths), a work directory
# `work` removed at exit, the runtime directory (our own single-instance
# lock) and the user directory inside it, and the failure count that
# `check` adds to.
program_start() {
    vortak=$(realpath "$1")
    data=$(realpath "$2")
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    export XDG_RUNTIME_DIR=$work
    export VORTAK_USER_DIR=$work/user
    failures=0
}

check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
