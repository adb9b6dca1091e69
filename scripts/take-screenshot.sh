#!/usr/bin/env bash
# Takes the screenshot that the AppStream metadata shows (packaging/screenshots/deck-window.png): the
# sample deck in a deck window, drawn on Qt's offscreen platform, no display needed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target lw_take_screenshot
mkdir -p packaging/screenshots
QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 build/bin/lw_take_screenshot \
  "build/app/sample/Sample Cards.flashcards" packaging/screenshots/deck-window.png "${1:-8}"
echo "Wrote packaging/screenshots/deck-window.png"
