#!/usr/bin/env bash
# Configures build-fuzz: clang with libFuzzer's coverage hooks, AddressSanitizer and UBSan (CMake option
# LW_FUZZ). It builds the fuzz targets (scripts/fuzz.sh) and the tests labelled "sanitize"
# (scripts/test.sh), which share its libraries. -O1, as fuzzing is usually built: most of -O2's speed of
# the fuzzed code for much less compile time.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "$@" >/dev/null
