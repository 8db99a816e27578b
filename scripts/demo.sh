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
echo "wrote out/sample.bmp and out/sample-thumb.bmp"
