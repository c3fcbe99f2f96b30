#!/usr/bin/env bash
# voicedata_run.sh <voicedata>
# The voice samples tool into an empty data tree: with a speech program that
# does not exist it still ends with 0, writes no sample and says so in its
# stamp; with espeak-ng (when installed) it writes every line as an IMA
# ADPCM WAV file into its voice folder, each a spoken second or so, and no
# temporary is left.
set -u
. "$(dirname "$0")/program_start.sh"
program_start "$1" .
tool=$vortak

"$tool" "$work/silent" no-such-speech-program >"$work/silent.log" 2>&1
check "without a speech program it ends with 0 (got $?)" $?
stamp=$(cat "$work/silent/wavs/voices.stamp")
[ "$stamp" = "0 of 9 spoken" ] && [ -z "$(find "$work/silent/wavs" -name '*.wav')" ]
check "and writes no sample: $stamp" $?

if command -v espeak-ng >/dev/null; then
    "$tool" "$work/spoken" >"$work/spoken.log" 2>&1
    check "with espeak-ng it ends with 0 (got $?)" $?
    [ "$(cat "$work/spoken/wavs/voices.stamp")" = "9 of 9 spoken" ]
    check "every line spoken" $?
    python3 - "$work/spoken/wavs" <<'PY'
import os, struct, sys
top = sys.argv[1]
want = {"tower": ["trpull.wav", "trland.wav"], "cpg1": ["marmc.wav", "marmh.wav", "tally.wav", "chop.wav"],
        "apr": ["misl.wav", "zs.wav", "zt.wav"]}
for folder, names in want.items():
    for name in names:
        data = open(os.path.join(top, folder, name), "rb").read()
        assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", name
        tag, channels, rate, per_second = struct.unpack_from("<HHII", data, 20)
        assert (tag, channels) == (0x11, 1), f"{name}: format {tag:#x}, {channels} channels"
        assert data[40:44] == b"fact", name
        seconds = struct.unpack_from("<I", data, 48)[0] / rate
        assert 0.4 < seconds < 8, f"{name}: {seconds:.2f} s"
leftovers = [f for _, _, files in os.walk(top) for f in files if ".tmp" in f or f.startswith("voicedata.")]
assert not leftovers, leftovers
print("ok   nine mono IMA ADPCM samples of speech in their folders, nothing left over")
PY
    check "the samples" $?
else
    echo "skip the spoken samples: no espeak-ng"
fi
[ "$failures" -eq 0 ] || cat "$work"/*.log
exit "$failures"
