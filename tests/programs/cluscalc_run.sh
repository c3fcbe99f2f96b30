#!/usr/bin/env bash
# cluscalc walks area 4 ("utah") over the demo terrain: the area accepts no
# ground type, so every one of its 256 grid points is turned down and the
# fragment holds only the 36 ":SetupCluster" lines, one per class, with the
# cluster files in their repeating order of eight; a second run writes the
# same file.
# usage: cluscalc_run.sh <cluscalc> <terrain dir> <table dir>
set -u
tool=$(realpath "$1")
terrain=$(realpath "$2")
tables=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
"$tool" "$terrain" "$tables" "$work/a" >"$work/a.log" 2>&1
check "cluscalc ends with 0" $?
grep -q "^cluscalc: area 4, .* 0 points kept, 256 turned down, wrote Uta_Tets.dat$" "$work/a.log"
check "every grid point turned down" $?
out="$work/a/Uta_Tets.dat"
[ "$(grep -c '^Cluster nil$' "$out")" -eq 36 ]
check "36 Cluster records" $?
[ "$(grep -c '^0.000000 0.000000 0.000000 0 0 0 nil ( (:SetupCluster [a-z0-9_]*L1.dat))$' "$out")" -eq 36 ]
check "36 :SetupCluster lines" $?
! grep -q ':ClusterFile' "$out"
check "no :ClusterFile line" $?
names=$(sed -n 's/.*:SetupCluster \([^)]*\)).*/\1/p' "$out" | head -9 | tr '\n' ' ')
[ "$names" = "hse1_L1.dat tree1_L1.dat tree2_L1.dat hse2_L1.dat tree3_L1.dat tree4_L1.dat hse3_L1.dat tree5_L1.dat hse1_L1.dat " ]
check "cluster files repeat in eights" $?
"$tool" "$terrain" "$tables" "$work/b" >"$work/b.log" 2>&1 && cmp -s "$out" "$work/b/Uta_Tets.dat"
check "a second run writes the same file" $?
[ "$failures" -eq 0 ] || { cat "$work/a.log"; exit 1; }
