#!/usr/bin/env bash
# Installs what is missing, builds Lernwick and starts it with the arguments given (deck files,
# lernwick: links).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only what it starts: the application and the plug-in commands (scripts/test.sh builds everything).
cmake --build build -j "$(nproc)" --target lw_run

app=build/bin/lernwick
if [ ! -x "$app" ]; then
  echo "The build did not produce $app." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): Lernwick needs a desktop session." >&2
  exit 1
fi
exec "$app" "$@"
