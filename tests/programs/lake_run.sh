#!/usr/bin/env bash
# lake_run.sh <flightscenario> <data dir> [<directory for the PNG grabs>]
# The scenario tool on the first area's lake (tools/flightscenario/scenarios/
# lake.txt, the world "mission\co\LAKE.dat" on "terrain\co"): the helicopter
# starts on the shore, lifts off, the chase camera (F3) follows it over the
# water and it settles into the lake. Checked: the flight runs to its end
# in the first area on its terrain; the camera is in mode 1; one splash and
# only one; the helicopter ends floating at the water's surface (its hub
# above the water, its wheels below it), upright, alive, no component
# destroyed; the grab shows the airframe cut at the water line (the water's
# blue where the lower fuselage would be, the fuselage's colours above);
# no sanitizer report. The grab is lake_water.png.
set -u
. "$(dirname "$0")/program_start.sh"
program_start "$1" "$2"
tool=$vortak
pngs=${3:+$(realpath "$3")}
scenario=$(realpath "$(dirname "$0")/../../tools/flightscenario/scenarios/lake.txt")
mkdir -p "$work/grabs"
timeout 900 "$tool" "$data" "$scenario" --grabs "$work/grabs" >"$work/lake.log" 2>&1
check "lake.txt runs to its end (got $?)" $?
! grep -q "ERROR: \(AddressSanitizer\|LeakSanitizer\)\|runtime error:" "$work/lake.log"
check "no sanitizer report" $?

python3 - "$work" <<'PY'
import os, re, struct, sys, zlib
work = sys.argv[1]
failures = 0
def check(name, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + detail))
    failures += 0 if ok else 1

start, end, states, checks, sounds, events, camera = None, None, [], {}, [], [], []
for line in open(os.path.join(work, "lake.log"), errors="replace"):
    kind, _, rest = line.strip().partition(" ")
    fields = dict(re.findall(r"(\w+)=(\S+)", rest))
    if kind == "START": start = fields
    elif kind == "END": end = fields
    elif kind == "STATE": states.append(fields)
    elif kind == "CHECK": checks[rest.split()[1]] = fields
    elif kind == "SOUND": sounds.append((int(fields["t"]), rest.split()[1]))
    elif kind == "EVENT": events.append(rest.split()[1])
num = lambda s, k: int(s[k])
check("the flight starts with the player's helicopter", start is not None and start.get("mode") == "2")
check("the flight reaches its end", end is not None and len(states) > 100)
water = 148 * 1024
first = states[0] if states else {}
check("it starts on the shore, on the plain 2 m above the water",
      first and num(first, "y") - num(first, "agl") == water + 2048, str(first))
for label in ("hover", "over_water", "settled", "floating"):
    check(f"checkpoint {label}", label in checks)
if all(l in checks for l in ("hover", "over_water", "settled", "floating")):
    over = checks["over_water"]
    check("over the water: the ground below is the lake's surface",
          num(over, "y") - num(over, "agl") == water, str(over))
    for label in ("settled", "floating"):
        c = checks[label]
        ground = num(c, "y") - num(c, "agl")
        check(f"{label}: on the water (ground at the surface), the hub above it, the wheels below it",
              ground == water and num(c, "hub") > 0 and num(c, "lwheel") < 0 and num(c, "rwheel") < 0, str(c))
        check(f"{label}: upright and alive, no component destroyed",
              abs(num(c, "pitch")) < 4096 and abs(num(c, "roll")) < 4096 and c["alive"] == "1" and "4" not in c["comp"],
              str(c))
    a, b = checks["settled"], checks["floating"]
    check("floating: still for the last 15 s (within 1 m)",
          all(abs(num(b, k) - num(a, k)) <= 1024 for k in ("y",)), f"{a['y']} -> {b['y']}")
check("one splash", [n for t, n in sounds] == ["splash.wav"], str(sounds))
check("no death", "start_dying" not in events, str(events))
cam = [s.get("camera") for s in states if int(s["t"]) >= 18000]
check("the chase camera in mode 1 from F3 on", cam and all(c == "1" for c in cam), str(sorted(set(cam))))

def png(path):
    data = open(path, "rb").read()
    width, height = struct.unpack(">II", data[16:24])
    chunks, pos = b"", 8
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT": chunks += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw = zlib.decompress(chunks)
    bpp = (len(raw) // height - 1) // width
    rows, prev = [], bytearray(width * bpp)
    for y in range(height):
        line = raw[y * (width * bpp + 1):(y + 1) * (width * bpp + 1)]
        f, cur = line[0], bytearray(line[1:])
        for i in range(len(cur)):
            a = cur[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: cur[i] = (cur[i] + a) & 255
            elif f == 2: cur[i] = (cur[i] + b) & 255
            elif f == 3: cur[i] = (cur[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(cur)
        prev = cur
    return width, height, bpp, rows
path = os.path.join(work, "grabs", "lake_water.png")
if os.path.exists(path):
    w, h, bpp, rows = png(path)
    px = lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])
    blue = lambda c: c[2] > c[0] + 40 and c[2] > c[1] + 10
    # Around the middle of the screen, where the chase camera keeps the
    # helicopter: the water's blue below its upper airframe.
    middle = [px(x, y) for y in range(h // 3, 2 * h // 3) for x in range(w // 3, 2 * w // 3)]
    water_px = sum(blue(c) for c in middle)
    airframe = sum(not blue(c) for c in middle)
    check("grab: water around the floating airframe", water_px > len(middle) // 4 and airframe > 200,
          f"{water_px} water, {airframe} other of {len(middle)}")
else:
    check("grab lake_water.png written", False)
sys.exit(1 if failures else 0)
PY
check "lake checks" $?
if [ -n "$pngs" ] && [ -e "$work/grabs/lake_water.png" ]; then cp "$work/grabs/lake_water.png" "$pngs/"; fi
if [ "$failures" -ne 0 ]; then tail -40 "$work/lake.log"; fi
exit "$failures"
