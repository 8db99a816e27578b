#!/usr/bin/env bash
# Starts the editor's window on a picture under a virtual X server and writes
# a screenshot of each mode to a folder: the opened picture, crop mode with
# its bar, split mode with two lines, the brightness bar, the date being
# placed, 1/2 scale, the save dialog with its options area, and the
# thumbnail list of the picture's folder with a detail pop-up and the folder
# tree.
#
#   tools/window_screenshots.sh [PROGRAM] [PICTURE] [OUTDIR]
#
# Needs Xvfb, xdotool and ImageMagick's import. Uses a settings file of its
# own, so the user's settings are left alone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/src/shell/fennaway}
picture=${2:-$here/samples/sample.jpg}
outdir=${3:-$here/out/screenshots}
mkdir -p "$outdir"
work=$(mktemp -d)
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# A display of our own, so the shots do not depend on the desktop.
display=:$(( 90 + RANDOM % 9 ))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

cat > "$work/Fennaway.ini" <<INI
[Fnwy]
MFLeft=0
MFTop=0
MFRight=1200
MFBottom=860
SpltPos=900
DirTree=$(cd "$(dirname "$picture")" && pwd)
[User]
InitScale=0
INI

"$program" --ini "$work/Fennaway.ini" "$picture" &
app=$!
win=""
for _ in $(seq 100); do
  win=$(xdotool search --name "^Fennaway　" 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 0.5

shot() { sleep "${2:-0.4}"; import -window root -crop 1210x870+0+0 "$outdir/$1.png"; echo "$outdir/$1.png"; }
keys() { xdotool windowfocus --sync "$win" 2>/dev/null || true; xdotool key "$@"; }

shot 01-opened 0.2
keys ctrl+c; shot 02-crop
keys ctrl+c
keys ctrl+d
# Two lines drawn with the mouse in the view (window at the screen origin).
geom=$(xdotool getwindowgeometry --shell "$win")
eval "$geom"
xdotool mousemove $((X + 300)) $((Y + 80)) mousedown 1 mousemove $((X + 302)) $((Y + 200)) \
        mousemove $((X + 303)) $((Y + 400)) mouseup 1
xdotool mousemove $((X + 150)) $((Y + 300)) mousedown 1 mousemove $((X + 250)) $((Y + 302)) \
        mousemove $((X + 500)) $((Y + 303)) mouseup 1
shot 03-split
keys ctrl+d
keys ctrl+g; shot 04-brightness
keys Escape
xdotool windowfocus --sync "$win" 2>/dev/null || true
keys ctrl+h; shot 05-date
keys Escape
keys F6; shot 06-half-scale
keys F5
keys ctrl+s; shot 07-save-dialog 0.8
xdotool key Escape
sleep 0.3
# The list's first caption: the list is the right-hand pane, its captions
# start 104 pixels below its top.
xdotool mousemove $((X + WIDTH - 100)) $((Y + 110)); shot 08-list-popup 0.6
xdotool mousemove $((X + WIDTH - 100)) $((Y + 600)) click 3; shot 09-folder-tree 0.6
keys ctrl+q
wait "$app" || true
app=""
