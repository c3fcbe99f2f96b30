#!/usr/bin/env bash
# gui_sound_run.sh <vortak> <data dir>
# The front end is heard: vortak plays through OpenAL Soft's wave-file output
# (a real output device, not the silent stand-in of headless runs) while a
# scripted player clicks the front page's Options button, a switch and Done
# on the options page, and Quit. Each click sounds; the file must hold them
# (it must not be all zero), and the quiet start before the first click must
# be silent.
set -u
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$2"
export SDL_VIDEODRIVER=dummy
unset SDL_AUDIODRIVER  # the platform's stand-in device is taken only with "dummy"
mkdir -p "$work/data"
cp -rs "$data/." "$work/data/"
cat >"$work/alsoft.conf" <<CONF
[general]
drivers = wave
channels = stereo
sample-type = int16
frequency = 44100

[wave]
file = $work/out.wav
CONF
export ALSOFT_CONF=$work/alsoft.conf ALSOFT_DRIVERS=wave

# Options (320, 380) on the front page; the engine-noise switch (210, 390)
# and Done (180, 435) on the options page; Quit (320, 300).
cat >"$work/play.txt" <<SCRIPT
wait 5000
click 320 380
wait 1500
click 210 390
wait 1000
click 180 435
wait 1500
move 320 300
wait 300
click 320 300
SCRIPT
cd "$work/data"
VORTAK_INPUT_SCRIPT=$work/play.txt timeout 120 "$vortak" -W -aoss >"$work/play.log" 2>&1
status=$?
check "scripted run ends through Quit with 0 (got $status)" "$status"
[ -s "$work/out.wav" ]
check "the wave-file output was written" $?
# The loudest sample of each tenth of a second (the writer's header is the
# extensible kind: 16-bit samples, two channels).
python3 - "$work/out.wav" >"$work/levels.txt" <<'PY'
import array, struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a WAV file"
at, fmt, samples = 12, None, None
while at + 8 <= len(data):
    kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
    if kind == b"fmt ":
        fmt = struct.unpack("<HHIIHH", data[at + 8:at + 24])
    if kind == b"data":
        samples = data[at + 8:at + 8 + size]
    at += 8 + size + (size & 1)
channels, rate, bits = fmt[1], fmt[2], fmt[5]
assert bits == 16 and channels == 2, fmt
values = array.array("h", samples[:len(samples) // 4 * 4])
step = rate // 10 * channels
for start in range(0, len(values) - step + 1, step):
    window = values[start:start + step]
    print(f"{start / channels / rate:.1f} {max(abs(v) for v in window)}")
PY
check "the WAV file reads back: 16-bit stereo" $?
loud=$(awk '$2 > 2000 { n++ } END { print n + 0 }' "$work/levels.txt")
[ "$loud" -ge 3 ]
check "the clicks are heard ($loud loud tenths of a second)" $?
awk 'NR <= 20 && $2 > 100 { exit 1 }' "$work/levels.txt"
check "nothing sounds in the first two seconds, before any click" $?
if [ "$failures" -ne 0 ]; then tail -30 "$work/play.log"; head -5 "$work/levels.txt"; fi
exit "$failures"
