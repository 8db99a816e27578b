#!/usr/bin/env bash
# Wall time of a batch of 40 photos of 12 megapixels turned by 90 degrees
# with optimised tables: fennaway-cli batch with one and with two workers,
# against a shell loop of jpegtran doing the same.
# Usage: bench/batch_bench.sh BUILD_DIR [WORK_DIR]
# On a machine busy with other sessions the scheduler shares the CPU between
# sessions, not threads, so two workers cannot show; run it in a session of
# its own with a raised share:
#   setsid bash -c 'echo -15 > /proc/self/autogroup; bench/batch_bench.sh build'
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

# Wall seconds of a command; its CPU seconds (user + system) go to cpu.txt,
# which tells more than the wall time on a machine shared with other work.
seconds() {  # command...
  /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@" >/dev/null
  read -r wall user sys < "$work/time.txt"
  echo "$user + $sys" | bc > "$work/cpu.txt"
  echo "$wall"
}

ini="$work/none.ini"
rm -rf "$work/out1" "$work/out2" "$work/outj"
t1=$(seconds "$cli" batch "$work/in" "$work/out1" --rotate 90 --optimize --jobs 1 --ini "$ini")
c1=$(cat "$work/cpu.txt")
t2=$(seconds "$cli" batch "$work/in" "$work/out2" --rotate 90 --optimize --jobs 2 --ini "$ini")
c2=$(cat "$work/cpu.txt")
mkdir -p "$work/outj"
loop() {
  for f in "$work"/in/*.jpg; do
    jpegtran -rotate 90 -trim -optimize -outfile "$work/outj/$(basename "$f")" "$f"
  done
}
export -f loop
export work
tj=$(seconds bash -c loop)
cj=$(cat "$work/cpu.txt")
echo "batch --jobs 1: ${t1}s wall, ${c1}s cpu"
echo "batch --jobs 2: ${t2}s wall, ${c2}s cpu  ($(echo "scale=2; $t2 / $t1" | bc)x the wall time of --jobs 1)"
echo "jpegtran loop:  ${tj}s wall, ${cj}s cpu  (--jobs 2 takes $(echo "scale=2; $t2 / $tj" | bc)x its wall time)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
