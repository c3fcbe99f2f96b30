#!/usr/bin/env bash
# heliview_run.sh <heliview> <terrainmake> <data dir> [<directory for the PNG grabs>]
# The player's helicopter drawn from its parts, seen from outside: the
# training flight headless over the scenario terrain (`terrainmake
# --scenario` into a copy of the data tree) with an eye of heliview's own
# behind, above and to the right of the helicopter, its engines started.
# Checked: the grab is written; the middle of the picture, where the
# helicopter stands, differs from the same place seen from 3 km away (the
# helicopter too small to show), in many pixels and with shades of its own;
# cut by a level plane 1.5 m above the ground (as at a water surface) the
# airframe loses its lower part; an enemy gunship placed beside it is drawn
# too; no sanitizer report.
set -u
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$3"
tool=$vortak
terrainmake=$(realpath "$2")
pngs=${4:+$(realpath "$4")}
mkdir -p "$work/data"
cp -rs "$data/." "$work/data/"
rm -f "$work"/data/terrain/utah/T*.FTD "$work"/data/terrain/utah/T*.FTC "$work"/data/terrain/utah/T*.FTS
"$terrainmake" "$work/data/terrain/utah" --scenario
check "scenario terrain made" $?
data=$work/data
timeout 600 "$tool" "$data" "$work/heli_chase.png" --engines --frames 150 >"$work/near.log" 2>&1
check "heliview draws the helicopter near (got $?)" $?
timeout 600 "$tool" "$data" "$work/heli_cut.png" --engines --frames 150 --cut 1.5 >"$work/cut.log" 2>&1
check "heliview draws the helicopter cut (got $?)" $?
timeout 600 "$tool" "$data" "$work/far.png" --eye 0 2000 -2000 --frames 5 >"$work/far.log" 2>&1
check "heliview draws it from afar (got $?)" $?
timeout 600 "$tool" "$data" "$work/gunship.png" --gunship --eye 14 4 6 --frames 20 >"$work/gunship.log" 2>&1
check "heliview draws an enemy gunship (got $?)" $?
grep -q "START .* shown=[1-9]" "$work/gunship.log" && ! grep -q "no gunship" "$work/gunship.log"
check "the gunship was made" $?
! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)\|runtime error:" "$work"/*.log
check "no sanitizer report" $?

python3 - "$work" <<'PY'
import struct, sys, zlib
work = sys.argv[1]
failures = 0

def check(name, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + name + (f" ({detail})" if detail else ""))
    failures += 0 if ok else 1

def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    width, height, depth, kind = struct.unpack(">IIBB", data[16:26])
    channels = {2: 3, 6: 4}[kind]
    chunks, pos = b"", 8
    while pos < len(data):
        length, name = struct.unpack(">I4s", data[pos:pos + 8])
        if name == b"IDAT": chunks += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw, stride = zlib.decompress(chunks), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = previous[i], previous[i - channels] if i >= channels else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows

try:
    w, h, near = read_png(f"{work}/heli_chase.png")
    _, _, far = read_png(f"{work}/far.png")
    box = [(x, y) for y in range(h // 3, 2 * h // 3) for x in range(w // 3, 2 * w // 3)]
    differing = sum(near[y][x] != far[y][x] for x, y in box)
    shades = len({near[y][x] for x, y in box})
    check("the helicopter fills the middle of the near view", differing > len(box) // 10,
          f"{differing} of {len(box)} pixels differ from the far view")
    check("the helicopter is shaded", shades > 12, f"{shades} colours in the middle")
    _, _, cut = read_png(f"{work}/heli_cut.png")
    lower = [(x, y) for x, y in box if y >= h // 2]
    gone = sum(cut[y][x] != near[y][x] for x, y in lower)
    check("the cut takes the airframe's lower part", gone > len(lower) // 50, f"{gone} of {len(lower)} pixels")
except (OSError, AssertionError, KeyError, zlib.error) as e:
    check("the grabs can be read", False, str(e))
sys.exit(1 if failures else 0)
PY
check "the grabs show the helicopter" $?
if [ -n "$pngs" ]; then
    cp "$work/heli_chase.png" "$work/heli_cut.png" "$pngs/"
fi
exit $((failures > 0))
