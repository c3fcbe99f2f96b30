#!/usr/bin/env bash
# radio_capture_run.sh <vortak> <data dir> <wavstat>
# vortak from the data tree, headless, with its sound captured into a WAV
# file in the user directory (VORTAK_SOUND_CAPTURE): the training lesson is
# flown with the engines off; the tower calls at the first flight frame, M
# arms the weapons (the co-pilot says so), M again 4 s later makes them safe
# (he says that too); Escape, "Y" and Quit end the run. The trace's "VOICE:"
# lines give each spoken sample and the clock time it started, "AUDIO: sound
# capture from" the capture's time 0. Checked: the voices in that order, the
# WAV of the whole run, each voice rising out of quiet within 50 ms of the
# place the clock puts it, the two answers about 4 s apart. Skipped (77)
# when the data tree has no voice samples (espeak-ng was missing at build).
set -u
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$2"
wavstat=$(realpath "$3")
[ -e "$data/wavs/tower/trpull.wav" ] && [ -e "$data/wavs/cpg1/marmh.wav" ] || {
    echo "skip: no voice samples in the data tree"
    exit 77
}
export VORTAK_TRACE=1
export VORTAK_SOUND_CAPTURE=$VORTAK_USER_DIR/radio.wav
mkdir -p "$work/data" "$VORTAK_USER_DIR"
cp -rs "$data/." "$work/data/"
cd "$work/data"
for name in vkfuse vkfuse2 vkrotst vkrot vkrost5 vkrot5 rott2 rott vkengl2 vkengr2 vknosel vknoser wingl wingr \
    vkpivl vkpivr vkgun vkgung vkundl vkundr vkstabl vkstabr tadsl tadsr vknose vkfrntl vkfrntr head vkfront \
    vkfr_in vkcage vkcol; do
    for shape in "$name.fsd" "s$name.fsd"; do
        [ -e "shapes/$shape" ] || cp "$data/shapes/invis.fsd" "shapes/$shape"
    done
done

# maingui "FLY" (320, 150), lessonsgui "FLY" (320, 220), Quit (320, 300).
cat >"$work/play.txt" <<'SCRIPT'
wait 6000
click 320 150
wait 1500
click 320 220
wait 18000
key M
wait 4000
key M
wait 4000
key Escape
wait 2000
text Y
wait 3000
key Escape
wait 1500
move 320 300
wait 1000
click 320 300
SCRIPT

VORTAK_INPUT_SCRIPT=$work/play.txt timeout 300 "$vortak" -W -aoss >"$work/play.log" 2>&1
status=$?
[ -n "${RADIO_RUN_LOG:-}" ] && cp "$work/play.log" "$RADIO_RUN_LOG"
check "the scripted flight ends through Quit with 0 (got $status)" "$status"
! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)" "$work/play.log"
check "no sanitizer report" $?

grep -o "VOICE: .*" "$work/play.log" >"$work/voices.txt"
said=$(awk '{ print $6 }' "$work/voices.txt" | tr '\n' ' ')
[ "$said" = "trpull.wav marmh.wav marmc.wav " ]
check "the tower's call, then master arm hot and safe: $said" $?

wav=$VORTAK_SOUND_CAPTURE
[ -s "$wav" ] && ! ls "$VORTAK_USER_DIR" | grep -q "radio.wav.tmp"
check "the capture is written into the user directory, no temporary left" $?
"$wavstat" --window 10 "$wav" >"$work/stat.txt" 2>&1
check "the capture reads back" $?
[ -n "${RADIO_RUN_LOG:-}" ] && cp "$work/stat.txt" "$RADIO_RUN_LOG.levels"
read -r channels rate frames <"$work/stat.txt"
seconds=$((frames / ${rate:-1}))
[ "$channels" = 2 ] && [ "$seconds" -ge 30 ]
check "stereo, the whole run ($seconds s)" $?

# Each voice at (its clock time - the capture's time 0): quiet from 450 to
# 250 ms before; the sound rises within 50 ms of that time, and the 400 ms
# from its start are loud.
from=$(grep -o "AUDIO: sound capture from [0-9]*" "$work/play.log" | head -1 | awk '{ print $5 }')
awk -v from="${from:-0}" 'NR == FNR { if ($1 == "VOICE:") { at[++n] = $8 - from; name[n] = $6 } next }
     FNR > 1 { t = int($1 * 100 + 0.5); level[t] = $2 + $3 }
     END {
         bad = (n == 0)
         for (i = 1; i <= n; i++) {
             w = int(at[i] / 10); before = 0; during = 0; rise = ""
             for (t = w - 45; t < w - 25; t++) before += level[t]
             for (t = w; t < w + 40; t++) during += level[t]
             before /= 20; during /= 40
             for (t = w - 5; t <= w + 5 && rise == ""; t++) if (level[t] > 4 * before && level[t] > 300) rise = t
             printf "%s at %.2f s: before %.0f, rises at %s, during %.0f\n", name[i], at[i] / 1000,
                    before, rise == "" ? "-" : sprintf("%+d ms", (rise - w) * 10), during
             if (rise == "" || !(during > 4 * before && during > 300)) bad = 1
         }
         if (n >= 3) { gap = at[3] - at[2]; printf "answers %d ms apart\n", gap
                       if (gap < 3500 || gap > 4500) bad = 1 }
         exit bad }' "$work/voices.txt" "$work/stat.txt"
check "each voice is heard in the capture where the clock played it" $?

if [ "$failures" -ne 0 ]; then grep -v "^SOUND\|^FIOWARN" "$work/play.log" | tail -40; fi
exit "$failures"
