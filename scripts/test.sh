#!/usr/bin/env bash
# Installs what is missing, builds Lernwick and runs every test:
#  1. the full build, which must show no compiler warning, the Debian package with its checks
#     (scripts/package.sh) and the CTest suite (widgets and pages run offscreen; the package's
#     programs run from a scratch root);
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
# New warnings stay out: the build fails on any compiler warning (those of the files it compiled).
cmake --build build -j "$jobs" 2>&1 | tee build/build-output.log
if grep -q "warning:" build/build-output.log; then
  echo "The build shows compiler warnings:" >&2
  grep "warning:" build/build-output.log | sort -u >&2
  exit 1
fi
./scripts/package.sh
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLW_SANITIZE=ON -DLW_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1
cmake --build build-asan -j "$jobs" --target lw_sanitize_tests
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -L sanitize)

./scripts/fuzz.sh 20
