#!/usr/bin/env bash
# The thumbnail list as a user meets it, under a bare X server:
#  - started with DirTree naming a folder of JPEG files, the list shows every
#    file's thumbnail with exactly the pixels of `fennaway-cli thumb`, in the
#    layout's rows (bottom edges level, cells evenly spaced); a damaged file
#    shows only its caption;
#  - double-clicking a thumbnail opens its picture (the title names it);
#  - a right-click on the list opens "フォルダーツリー"; choosing the next
#    folder there with the keyboard lists that folder's files;
#  - on exit the settings file holds the folder last listed.
#
#   list_acceptance.sh PROGRAM CLI FIXTURE_DIR
set -euo pipefail
program=$1
cli=$2
fixtures=$3
source "$(dirname "$0")/../../shell/acceptance/x_session.sh"

photos=$work/pics/a_photos
more=$work/pics/b_more
mkdir -p "$photos" "$more"
cp "$fixtures/s2x2_320x240.jpg" "$photos/p1.jpg"
cp "$fixtures/exif_o6_date.jpg" "$photos/p2.jpg"
cp "$fixtures/grey_127x93.jpg" "$photos/p3.jpg"
head -c 600 "$fixtures/s2x2_320x240.jpg" > "$photos/p4.jpg"  # cut inside its header
printf 'not a picture' > "$photos/notes.txt"
cp "$fixtures/s1x2_320x240.jpg" "$more/q1.jpg"
cp "$fixtures/s4x1_127x93.jpg" "$more/q2.jpg"
for f in "$photos"/p[1-3].jpg "$more"/q*.jpg; do
  "$cli" thumb "$f" "$f.bmp" || fail "no thumbnail of $f from the command-line tool"
done

cat > "$work/t.ini" <<INI
[Fnwy]
MFLeft=20
MFTop=30
MFRight=1120
MFBottom=830
SpltPos=300
DirTree=$photos
[User]
ShowPopup=0
INI

"$program" --ini "$work/t.ini" 2>"$work/stderr" &
app=$!
find_window() { xdotool search --name "^Fennaway" | head -1; }
await 150 find_window || fail "the window did not appear"
win=$(find_window)

# Finds each thumbnail on the screen; prints "name x y w h" for each, and
# checks the rows: every thumbnail's bottom edge at the same height, the
# boxes evenly spaced, and the box after the last one (the damaged file)
# showing nothing but the background.
locate() {  # expected-count bmp...
  import -window root "$work/shot.png"
  /usr/bin/python3 - "$work/shot.png" "$@" <<'PY'
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
W, H = shot.size
data = shot.tobytes()
damaged = sys.argv[2] == "damaged"
found = []
for path in sys.argv[3:]:
    t = Image.open(path).convert("RGB")
    tw, th = t.size
    rows = [t.crop((0, y, tw, y + 1)).tobytes() for y in range(th)]
    hits = []
    for sy in range(H - th + 1):
        line = data[sy * W * 3:(sy + 1) * W * 3]
        start = 0
        while True:
            i = line.find(rows[0], start)
            if i < 0:
                break
            start = i + 1
            if i % 3:
                continue
            sx = i // 3
            if all(data[((sy + y) * W + sx) * 3:((sy + y) * W + sx + tw) * 3] == rows[y] for y in range(1, th)):
                hits.append((sx, sy))
    if len(hits) != 1:
        print(f"{path}: found {len(hits)} times", file=sys.stderr)
        sys.exit(1)
    sx, sy = hits[0]
    found.append((path, sx, sy, tw, th))
bottoms = {sy + th for _, sx, sy, tw, th in found}
if len(bottoms) != 1:
    print(f"bottom edges differ: {sorted(bottoms)}", file=sys.stderr)
    sys.exit(1)
# Box centres: x + w / 2 rounded as the layout centres (96 - w) / 2.
lefts = [sx - (96 - tw) // 2 for _, sx, sy, tw, th in found]
steps = {b - a for a, b in zip(lefts, lefts[1:])}
if len(steps) > 1 or (steps and min(steps) < 104):
    print(f"boxes not evenly spaced: {lefts}", file=sys.stderr)
    sys.exit(1)
if damaged:
    step = steps.pop()
    bottom = bottoms.pop()
    x0 = lefts[-1] + step
    px = shot.load()
    background = px[x0, bottom - 96]
    odd = sum(1 for y in range(bottom - 96, bottom) for x in range(x0, x0 + 96) if px[x, y] != background)
    if odd:
        print(f"the damaged file's box has {odd} drawn pixels", file=sys.stderr)
        sys.exit(1)
for path, sx, sy, tw, th in found:
    print(path, sx + tw // 2, sy + th // 2)
PY
}

await_locate() {  # file for the positions, then locate's arguments
  local out=$1
  shift
  for _ in $(seq 40); do
    if locate "$@" > "$out" 2>"$work/locate.err"; then return 0; fi
    sleep 0.5
  done
  cat "$work/locate.err" >&2
  return 1
}

await_locate "$work/pos" damaged "$photos"/p[1-3].jpg.bmp || fail "the list does not show the folder's thumbnails as the command-line tool makes them"
echo "three thumbnails with the pixels of fennaway-cli thumb, level and evenly spaced; the damaged file shows none"

# Double-click the second thumbnail: its picture opens.
read -r _ x y < <(grep "p2.jpg.bmp" "$work/pos")
xdotool mousemove "$x" "$y" click --repeat 2 --delay 60 1
await 100 sh -c "xdotool getwindowname $win | grep -q 'p2'" || fail "double-click did not open p2.jpg: $(xdotool getwindowname "$win")"
echo "double-click opened $(xdotool getwindowname "$win")"

# A right-click below the thumbnails: the folder tree.
xdotool mousemove "$x" "$((y + 300))" click 3
find_tree() { xdotool search --name "^フォルダーツリー$" | head -1; }
await 100 find_tree || fail "right-click did not open the folder tree"
tree=$(find_tree)
sleep 0.3
xdotool windowfocus "$tree" 2>/dev/null || true
sleep 0.2
xdotool key Down
await_locate "$work/pos2" plain "$more"/q*.jpg.bmp || fail "choosing the next folder in the tree did not list it"
echo "the folder tree's next folder lists its two files"

xdotool windowfocus "$win" 2>/dev/null || true
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Ctrl+Q did not end the program"
wait "$app" || { tail -40 "$work/stderr" >&2; fail "the program ended with an error"; }
app=""
grep -q "^DirTree=$more\$" "$work/t.ini" || fail "DirTree not kept: $(grep DirTree "$work/t.ini")"
echo "1 passed, 0 failed"
