#!/usr/bin/env bash
# Installs what is missing, builds Lernwick and runs every test:
#  1. the full build, which must show no compiler warning, the Debian package with its checks
#     (scripts/package.sh) and the CTest suite (widgets and pages run offscreen; the package's
#     programs run from a scratch root);
#  2. a second build, with clang, under AddressSanitizer and UndefinedBehaviorSanitizer: the readers of
#     outside bytes run their tests there (labelled "sanitize"), then
#  3. their fuzz targets, from the same build, 20 seconds each (scripts/fuzz.sh).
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

# The sanitizer tests and the fuzz targets share one clang build (build-fuzz), built in one go.
./scripts/configure-sanitizer-build.sh
cmake --build build-fuzz -j "$jobs" --target lw_sanitize_tests lw_fuzz_targets
(cd build-fuzz && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -L sanitize)

./scripts/fuzz.sh 20
