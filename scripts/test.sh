#!/usr/bin/env bash
# Installs what is missing, builds Lernwick and runs every test:
#  1. the full build and its CTest suite (widgets and pages run offscreen);
#  2. a second build under AddressSanitizer and UndefinedBehaviorSanitizer for the readers of
#     outside bytes (tests labelled "sanitize");
#  3. the fuzz targets of those readers, 20 seconds each (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLW_SANITIZE=ON -DLW_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs" --target lw_sanitize_tests
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -L sanitize)

./scripts/fuzz.sh 20
