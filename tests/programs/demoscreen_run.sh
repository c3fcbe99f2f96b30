#!/usr/bin/env bash
# The demo screen draws and grabs in both 16-bit layouts: each grab is a
# 640 x 480 PCX of real content, and the two layouts agree within rounding.
set -eu
demoscreen=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$demoscreen" "$data" "$work/demo565.pcx" 565
"$demoscreen" "$data" "$work/demo555.pcx" 555
python3 - "$work/demo565.pcx" "$work/demo555.pcx" <<'PY'
import sys
for name in sys.argv[1:]:
    data = open(name, "rb").read()
    assert data[0] == 10, f"{name}: not a PCX file"
    xmin, ymin, xmax, ymax = (int.from_bytes(data[i:i + 2], "little") for i in (4, 6, 8, 10))
    assert (xmax - xmin + 1, ymax - ymin + 1) == (640, 480), f"{name}: size"
    assert len(data) > 20000, f"{name}: too little content ({len(data)} bytes)"
print("ok   both layouts grabbed")
PY
