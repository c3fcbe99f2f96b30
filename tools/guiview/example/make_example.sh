#!/usr/bin/env bash
# make_example.sh <pcxmake> <fonts dir> <output dir>
# Lays out guiview's example set in the output directory: the GUI file, two
# of the demo fonts and the pictures, made with pcxmake.
set -euo pipefail
pcxmake=$1 fonts=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
cp "$here/example.gui" "$out/"
cp "$fonts/vkf12y.ufn" "$fonts/vkf12g.ufn" "$out/"
picture() {  # name pattern WxH [text]
  local args=(--pattern "$2" --size "$3")
  [ $# -ge 4 ] && args+=(--text "$4")
  "$pcxmake" "${args[@]}" "$out/$1" >/dev/null
}
picture back.pcx checker 640x480
picture arrow.pcx title 12x12 A
picture repeat.pcx title 96x32 REPEAT
picture on.pcx title 96x32 ON
picture off.pcx checker 96x32
picture up.pcx title 96x32 UP
picture down.pcx checker 96x32
picture high.pcx title 96x32 HIGH
picture field.pcx checker 300x24
picture bar.pcx checker 16x160
picture knob.pcx title 16x16 K
picture row.pcx title 292x16 SELECTED
picture list.pcx checker 300x160
picture spin.pcx checker 128x32
picture popup.pcx title 200x80 POPUP
