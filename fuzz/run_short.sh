#!/usr/bin/env bash
# Smoke run of every fuzz target over its seed corpus. The seed and the number
# of runs are fixed, so the run is repeatable: CI fails only when a change
# brings back something these inputs reach, never by the luck of a random
# search. Long runs are done by hand (see fuzz/README.md).
set -euo pipefail
build=${1:-build-fuzz}
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
for target in "$build"/fuzz/*_fuzz; do
  name=$(basename "$target")
  corpus="$here/corpus/${name%_fuzz}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  dict=()
  [ -f "$here/jpeg.dict" ] && dict=(-dict="$here/jpeg.dict")
  echo "== $name"
  "$target" -seed=1 -runs="${FUZZ_RUNS:-50000}" -rss_limit_mb=2048 -timeout=10 "${dict[@]}" \
            -artifact_prefix="$work/" "$work" 2>&1 | tail -n 2
  rm -rf "$work"
done
