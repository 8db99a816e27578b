#!/usr/bin/env bash
# Wall time of a batch of 40 photos of 12 megapixels turned by 90 degrees
# with optimised tables: fennaway-cli batch with one and with two workers,
# against a shell loop of jpegtran doing the same.
# Usage: bench/batch_bench.sh BUILD_DIR [WORK_DIR]
set -euo pipefail
build=${1:?build folder}
work=${2:-$(mktemp -d)}
cli="$build/tools/fennaway-cli"
IM=convert-im6.q16
command -v "$IM" >/dev/null || IM=convert

mkdir -p "$work/in"
if [ ! -f "$work/in/photo39.jpg" ]; then
  # Four different photo-like sources (noise over gradients), ten copies each.
  for k in 0 1 2 3; do
    "$IM" -size 4000x3000 plasma:red-blue -seed "$k" -attenuate 0.3 +noise Gaussian \
          -depth 8 "ppm:$work/src$k.ppm"
    cjpeg -quality 90 -sample 2x2 -outfile "$work/src$k.jpg" "$work/src$k.ppm"
    rm "$work/src$k.ppm"
  done
  for i in $(seq 0 39); do cp "$work/src$((i % 4)).jpg" "$work/in/photo$i.jpg"; done
fi

seconds() {  # command...
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

ini="$work/none.ini"
rm -rf "$work/out1" "$work/out2" "$work/outj"
t1=$(seconds "$cli" batch "$work/in" "$work/out1" --rotate 90 --optimize --jobs 1 --ini "$ini")
t2=$(seconds "$cli" batch "$work/in" "$work/out2" --rotate 90 --optimize --jobs 2 --ini "$ini")
mkdir -p "$work/outj"
loop() {
  for f in "$work"/in/*.jpg; do
    jpegtran -rotate 90 -trim -optimize -outfile "$work/outj/$(basename "$f")" "$f"
  done
}
tj=$(seconds loop)
echo "batch --jobs 1: ${t1}s"
echo "batch --jobs 2: ${t2}s  ($(echo "scale=2; $t2 / $t1" | bc)x of --jobs 1)"
echo "jpegtran loop:  ${tj}s  (--jobs 2 is $(echo "scale=2; $t2 / $tj" | bc)x of it)"
