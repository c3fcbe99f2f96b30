#!/usr/bin/env bash
# The ghost replay's scenery scenes of scenerydemo. "radar": the owner shoots
# the training world's radar; its "DYING" letter must fold the mast on the
# mirror's ghost in the same frame, the ghost must go when the owner's radar
# dies and the owner's wreck must come over as a ghost. "rearm": the owner
# shoots the friendly rearm site; its update must show the broken site on
# the mirror with the owner's shape. With an output directory for the
# pictures (third argument), each scene's owner and mirror grabs are written
# there side by side as ghost_radar.png and ghost_rearm.png.
set -u
demo=$(realpath "$1")
data=$(realpath "$2")
pictures=${3:-}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <name> <condition status>
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
# first_frame <log> <pattern>: the first frame whose state line matches.
first_frame() { sed -n "s/^ghost replay $3 frame \([0-9]*\): $2.*/\1/p" "$1" | head -1; }
for scene in radar rearm; do
    "$demo" --size 400x300 --scene $scene --ghost-owner "$work/$scene.txt" "$data" "$work/$scene" \
        >"$work/$scene.owner.log" 2>&1
    check "$scene: owner run ends with 0" $?
    "$demo" --size 400x300 --scene $scene --ghost-mirror "$work/$scene.txt" "$data" "$work/$scene" \
        >"$work/$scene.mirror.log" 2>&1
    check "$scene: mirror run ends with 0" $?
    for side in owner mirror; do
        for k in 0 1; do
            f="$work/$scene/ghost_${scene}_${side}_$k.pcx"
            [ -f "$f" ] && [ "$(stat -c %s "$f")" -gt 128 ]
            check "$scene: ghost_${scene}_${side}_$k.pcx written" $?
        done
    done
done

# The radar: announced once, "DYING" sent at the hit, the ghost killed with it.
[ "$(grep -c '^L 0 20 ' "$work/radar.txt")" -eq 1 ] && [ "$(grep -c '^L [0-9]* 20 ' "$work/radar.txt")" -eq 1 ]
check "radar: one announcement (letter 20) at the start" $?
grep -q '^L 20 45 ' "$work/radar.txt"
check "radar: the \"DYING\" message (letter 45) at the hit" $?
owner_dying=$(first_frame "$work/radar.owner.log" 'radar_1 [A-Za-z]* DYING' owner)
mirror_dying=$(first_frame "$work/radar.mirror.log" 'radar_1 ghost Cultural DYING' mirror)
[ -n "$owner_dying" ] && [ "$owner_dying" = "$mirror_dying" ]
check "radar: \"DYING\" on both at frame ${owner_dying:-none} / ${mirror_dying:-none}" $?
owner_gone=$(first_frame "$work/radar.owner.log" 'radar_1 gone' owner)
mirror_gone=$(first_frame "$work/radar.mirror.log" 'radar_1 ghost gone' mirror)
[ -n "$owner_gone" ] && [ "$owner_gone" = "$mirror_gone" ] && [ "$owner_gone" -lt 300 ]
check "radar: gone on both at frame ${owner_gone:-none} / ${mirror_gone:-none}, before the last grab" $?
grep -q "ghost replay mirror frame ${owner_gone:-none}: ghost A_world wreck.fsd made" "$work/radar.mirror.log"
check "radar: the owner's wreck made a ghost on the mirror in the same frame" $?
grep -q "ghost replay mirror: ghost A_world wreck.fsd stands there" "$work/radar.mirror.log" &&
    grep -q "ghost replay mirror: 320 frames, 1 ghosts there at the end" "$work/radar.mirror.log"
check "radar: the wreck's ghost alone stands where the radar stood at the end" $?

# The rearm site: announced once, its update at the hit carries the broken mode.
[ "$(grep -c '^L [0-9]* 28 ' "$work/rearm.txt")" -eq 1 ]
check "rearm: one announcement (letter 28)" $?
grep -q '^L 20 17 ' "$work/rearm.txt"
check "rearm: an update (letter 17) at the hit" $?
owner_broken=$(sed -n 's/^ghost replay owner frame \([0-9]*\): pad_friendly Rearm_Site mode 2 \(.*\)/\1 \2/p' \
    "$work/rearm.owner.log" | head -1)
mirror_broken=$(sed -n 's/^ghost replay mirror frame \([0-9]*\): pad_friendly ghost Rearm_Site mode 2 \(.*\)/\1 \2/p' \
    "$work/rearm.mirror.log" | head -1)
[ -n "$owner_broken" ] && [ "$owner_broken" = "$mirror_broken" ]
check "rearm: broken on both at the same frame with one shape (${owner_broken:-none} / ${mirror_broken:-none})" $?

if [ -n "$pictures" ]; then
    for scene in radar rearm; do
        python3 "$here/pcx_side_png.py" "$work/$scene/ghost_${scene}_owner_0.pcx" \
            "$work/$scene/ghost_${scene}_mirror_0.pcx" "$work/$scene/ghost_${scene}_owner_1.pcx" \
            "$work/$scene/ghost_${scene}_mirror_1.pcx" "$pictures/ghost_$scene.png"
    done
fi
cat "$work"/*.log | grep "ghost replay"
[ "$failures" -eq 0 ] || { cat "$work"/*.log; exit 1; }
