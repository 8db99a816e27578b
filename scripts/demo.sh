#!/usr/bin/env bash
# Builds Fennaway and runs the main job on the bundled sample picture.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFNW_BUILD_TESTS=OFF -DFNW_BUILD_BENCH=OFF >/dev/null
cmake --build build
cli=build/tools/fennaway-cli
mkdir -p out
"$cli" info samples/sample.jpg
"$cli" decode samples/sample.jpg out/sample.bmp
"$cli" thumb samples/sample.jpg out/sample-thumb.bmp
# The lossless edit itself: turned a quarter, date imprinted, optimised tables.
"$cli" edit samples/sample.jpg out/sample-edited.jpg --rotate 90 --date --optimize
"$cli" info out/sample-edited.jpg
echo "wrote out/sample.bmp, out/sample-thumb.bmp and out/sample-edited.jpg"

# The editor's window on the sample. With a desktop it simply opens; without
# one (a server, CI) it runs under a virtual X server and leaves screenshots
# of each mode, the opened picture as out/window.png.
if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] && xdpyinfo >/dev/null 2>&1; then
  build/src/shell/fennaway samples/sample.jpg
else
  bash tools/window_screenshots.sh build/src/shell/fennaway samples/sample.jpg out/screenshots
  cp out/screenshots/01-opened.png out/window.png
  echo "wrote out/window.png and the screenshots in out/screenshots"
fi
