#!/usr/bin/env bash
# Builds Lernwick and installs it into ~/.local, or into the prefix given as the first argument:
# the program in bin/, its libraries in lib/, the launcher and the deck file type in share/. Then
# registers the launcher as the opener of deck files and of lernwick: links.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="${1:-$HOME/.local}"
case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target Lernwick
cmake --install build --prefix "$prefix"

program="$prefix/bin/lernwick"
applications="$prefix/share/applications"
desktop="$applications/lernwick.desktop"
# The launcher names the program; when that name finds another program or none, name the path.
if [ "$(command -v lernwick || true)" != "$program" ]; then
  sed -i "s#^Exec=lernwick #Exec=\"$program\" #" "$desktop"
fi

if command -v update-mime-database >/dev/null; then
  update-mime-database "$prefix/share/mime"
else
  echo "update-mime-database not found: *.flashcards files get their type once it runs." >&2
fi
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$applications"
fi
# Make Lernwick the default opener for the user installing it (only for an install in the home folder).
if command -v xdg-mime >/dev/null && [[ "$prefix" == "$HOME"/* ]]; then
  xdg-mime default lernwick.desktop application/x-lernwick-flashcards x-scheme-handler/lernwick
fi

echo "Installed Lernwick into $prefix ($program)."
