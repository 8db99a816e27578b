#!/usr/bin/env bash
# Builds Fennaway and runs every test: the release build, then the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, the tests that run
# work on several threads under ThreadSanitizer, then a build (and a short
# run) of the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs=$(nproc)

# The options are given, not left to the cache: the demo script builds the
# same folder without the tests.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFNW_BUILD_TESTS=ON -DFNW_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFNW_SANITIZE=ON \
      -DFNW_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   LSAN_OPTIONS=suppressions="$PWD/../tests/lsan.supp" \
   ctest --output-on-failure -j "$jobs")

# Everything that runs on several threads: parallel decodes and passes, the
# row pipeline of the save pass, the block transforms, the batch workers.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFNW_TSAN=ON \
      -DFNW_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 \
   ctest --output-on-failure -j "$jobs" \
         -R 'Parallel|Pipeline|Streamed|Batch|Thread|BlockTransforms|Concurrent')

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DFNW_BUILD_FUZZ=ON -DFNW_BUILD_TESTS=OFF -DFNW_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
bash fuzz/run_short.sh build-fuzz
