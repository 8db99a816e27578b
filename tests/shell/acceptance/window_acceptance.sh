#!/usr/bin/env bash
# The editor as a user meets it: started with a settings file and a picture
# under a bare X server (no window manager), driven by keys only.
#  - the window shows the picture, at 1/1 exactly djpeg's pixels, after F6,
#    F7, F8 exactly every 2nd, 4th, 8th pixel;
#  - Ctrl+C with the settings' first crop values (InitCrop 0), Ctrl+S, a path
#    typed into the save dialog and Enter write a file whose pixels are those
#    of jpegtran -crop at that rectangle;
#  - Ctrl+Q ends the program and the settings file holds the geometry.
#
#   window_acceptance.sh PROGRAM PICTURE
set -euo pipefail
program=$1
picture=$2
source "$(dirname "$0")/x_session.sh"

cat > "$work/t.ini" <<INI
[Fnwy]
MFLeft=20
MFTop=30
MFRight=1120
MFBottom=830
SpltPos=900
CropX=64,0,32,64,96
CropY=32,0,32,64,96
CropW=400,768,640,800,1024
CropH=300,512,480,600,768
DstDir=$work
[User]
InitCrop=0
InitScale=1
INI

"$program" --ini "$work/t.ini" "$picture" 2>"$work/stderr" &
app=$!
find_window() { xdotool search --name "^Fennaway　" | head -1; }
await 150 find_window || fail "the window did not appear"
win=$(find_window)
sleep 0.5
focus() { xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"; }

# The view: the first widget under the tool bar; its picture starts at the
# top-left of the view's client area. Find it by looking for the picture's
# first row in the screenshot.
djpeg -outfile "$work/ref.ppm" "$picture"

check_scale() {  # key scale
  focus
  xdotool key "$1"
  # A busy machine may take a while to repaint: look again before failing.
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.5
    import -window root "$work/shot.png"
    if compare_view "$2"; then return 0; fi
  done
  fail "view at 1/$2 differs"
}

compare_view() {  # scale
  /usr/bin/python3 - "$work/shot.png" "$work/ref.ppm" "$1" <<'PY'
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
ref = Image.open(sys.argv[2]).convert("RGB")
s = int(sys.argv[3])
# The reduced picture as the view must show it: every s-th pixel.
w, h = (ref.width + s - 1) // s, (ref.height + s - 1) // s
small = Image.new("RGB", (w, h))
sp, rp = small.load(), ref.load()
for y in range(h):
    for x in range(w):
        sp[x, y] = rp[x * s, y * s]
# Where the view puts it: search the screenshot for the first 32x8 pixels.
shp = shot.load()
pw, ph = min(w, 32), min(h, 8)
def matches(ox, oy, cw, ch):
    return all(shp[ox + x, oy + y] == sp[x, y] for y in range(ch) for x in range(cw))
for oy in range(0, 200):
    for ox in range(0, 200):
        if shp[ox, oy] == sp[0, 0] and matches(ox, oy, pw, ph):
            vis_w = min(w, shot.width - ox)
            vis_h = min(h, 700 - oy)
            bad = sum(1 for y in range(0, vis_h) for x in range(0, min(vis_w, 800))
                      if shp[ox + x, oy + y] != sp[x, y])
            print(f"1/{s}: picture at ({ox},{oy}), {bad} differing pixels")
            sys.exit(0 if bad == 0 else 1)
print("picture not found on the screen")
sys.exit(1)
PY
}
check_scale F5 1
check_scale F6 2
check_scale F7 4
check_scale F8 8
focus
xdotool key F5

# Crop with the settings' first values, save through the dialog.
focus
xdotool key ctrl+c
sleep 0.5
xdotool key ctrl+s
find_dialog() { xdotool search --name "名前を付けて保存" | head -1; }
await 100 find_dialog || fail "the save dialog did not appear"
dialog=$(find_dialog)
xdotool windowfocus "$dialog" 2>/dev/null || true
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 10 "$work/cropped.jpg"
xdotool key Return
await 100 test -s "$work/cropped.jpg" || fail "no file written"
sleep 0.3
jpegtran -crop 400x300+64+32 -outfile "$work/ref-crop.jpg" "$picture"
cmp <(djpeg "$work/cropped.jpg") <(djpeg "$work/ref-crop.jpg") || fail "the cropped file's pixels differ from jpegtran -crop"
echo "crop 400x300+64+32 saved, pixels equal to jpegtran -crop"

# Every dialog opens from its key and Esc closes it, leaving the picture.
await_gone() { for _ in $(seq 100); do [ -z "$(xdotool search --name "$1" 2>/dev/null)" ] && return 0; sleep 0.1; done; return 1; }
for pair in "ctrl+t:^設定$" "ctrl+w:^穴埋め$" "ctrl+r:^回転/色$" "ctrl+b:^一括処理$"; do
  key=${pair%%:*}
  name=${pair#*:}
  focus
  xdotool key "$key"
  await 100 sh -c "xdotool search --name '$name' | grep -q ." || fail "$key did not open '$name'"
  sleep 0.3
  xdotool windowfocus "$(xdotool search --name "$name" | head -1)" 2>/dev/null || true
  xdotool key Escape
  await_gone "$name" || fail "Esc did not close '$name'"
done
echo "settings, holes, rotate/colour and batch dialogs open and close from the keyboard"

# The 90° picture in the rotate/colour dialog, OK, then save: the pixels of
# jpegtran -rotate 90 -trim.
focus
xdotool key ctrl+r
await 100 sh -c "xdotool search --name '^回転/色$' | grep -q ." || fail "no rotate/colour dialog"
sleep 0.3
xdotool windowfocus "$(xdotool search --name '^回転/色$' | head -1)" 2>/dev/null || true
xdotool key Right Return
await_gone '^回転/色$' || fail "the rotate/colour dialog stayed open"
sleep 0.5
focus
xdotool key ctrl+s
await 100 find_dialog || fail "the save dialog did not appear"
xdotool windowfocus "$(find_dialog)" 2>/dev/null || true
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 10 "$work/turned.jpg"
xdotool key Return
await 100 test -s "$work/turned.jpg" || fail "no turned file written"
sleep 0.3
jpegtran -rotate 90 -trim -outfile "$work/ref-turned.jpg" "$picture"
cmp <(djpeg "$work/turned.jpg") <(djpeg "$work/ref-turned.jpg") || fail "the turned file's pixels differ from jpegtran -rotate 90 -trim"
echo "90° turn saved, pixels equal to jpegtran -rotate 90 -trim"

focus
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Ctrl+Q did not end the program"
wait "$app" || { tail -40 "$work/stderr" >&2; fail "the program ended with an error"; }
app=""
grep -q '^MFLeft=20$' "$work/t.ini" || fail "MFLeft not kept: $(grep MFLeft "$work/t.ini")"
grep -q '^MFRight=1120$' "$work/t.ini" || fail "MFRight not kept: $(grep MFRight "$work/t.ini")"
grep -q '^CropW=400,' "$work/t.ini" || fail "the saved crop is not first in its list"
echo "1 passed, 0 failed"
