#!/usr/bin/env bash
# Builds Lernwick and installs it into ~/.local, or into the prefix given as the first argument:
# the program and the file-manager commands (thumbnailer, preview, search extractor) in bin/, the
# libraries and plug-ins in lib/lernwick/, the manual pages, the launcher, the deck file type, the
# thumbnailer entry and the icons in share/. Then registers the launcher as the opener of deck files
# and of lernwick: links.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="${1:-$HOME/.local}"
case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target lw_package_files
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
# The thumbnailer entry names the command; when that name finds another command or none, name the path.
thumbnailer="$prefix/share/thumbnailers/lernwick.thumbnailer"
if [ "$(command -v lernwick-thumbnailer || true)" != "$prefix/bin/lernwick-thumbnailer" ]; then
  sed -i -e "s#^TryExec=lernwick-thumbnailer#TryExec=$prefix/bin/lernwick-thumbnailer#" \
    -e "s#^Exec=lernwick-thumbnailer #Exec=$prefix/bin/lernwick-thumbnailer #" "$thumbnailer"
fi
if command -v gtk-update-icon-cache >/dev/null && [ -f "$prefix/share/icons/hicolor/index.theme" ]; then
  gtk-update-icon-cache -q "$prefix/share/icons/hicolor" || true
fi
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$applications"
fi
# Make Lernwick the default opener for the user installing it (only for an install in the home folder).
if command -v xdg-mime >/dev/null && [[ "$prefix" == "$HOME"/* ]]; then
  xdg-mime default lernwick.desktop application/x-lernwick-flashcards x-scheme-handler/lernwick
fi

echo "Installed Lernwick into $prefix ($program)."
