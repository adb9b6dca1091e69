#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root (dpkg -x) and runs its programs from there, away from
# the build tree (another working folder, no LD_LIBRARY_PATH, a bare environment): a library, plug-in
# or resource that the package lacks shows as a failure here.
#
#   installed-package.sh <package.deb> <version> <deck.flashcards> <build folder>
set -euo pipefail
deb=$1 version=$2 deck=$3 build=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
dpkg -x "$deb" "$root"
cp "$deck" "$scratch/Deck.flashcards"
mkdir -p "$scratch/home" "$scratch/work"
chmod 700 "$scratch/home"
cd "$scratch/work"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
run() {
  env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/home" QT_QPA_PLATFORM=offscreen "$@"
}

# What the desktop needs, where it looks for it.
for file in usr/bin/lernwick usr/bin/lernwick-thumbnailer usr/bin/lernwick-extract usr/bin/lernwick-preview \
    usr/share/applications/lernwick.desktop usr/share/mime/packages/lernwick-flashcards.xml \
    usr/share/thumbnailers/lernwick.thumbnailer usr/share/metainfo/com.lernwick.Lernwick.metainfo.xml \
    usr/share/icons/hicolor/48x48/apps/lernwick.png usr/share/icons/hicolor/256x256/apps/lernwick.png \
    usr/share/icons/hicolor/48x48/mimetypes/application-x-lernwick-flashcards.png \
    usr/share/man/man1/lernwick.1.gz usr/share/man/man1/lernwick-thumbnailer.1.gz \
    usr/share/man/man1/lernwick-extract.1.gz usr/share/man/man1/lernwick-preview.1.gz \
    usr/share/doc/lernwick/copyright; do
  [ -e "$root/$file" ] || fail "the package has no /$file"
done
# Our libraries stay out of the system's library path.
public=$(find "$root/usr/lib" -maxdepth 2 -name '*.so*' -not -path '*/lernwick/*' | head -5)
[ -z "$public" ] || fail "libraries in the public library path: $public"

# Every program and library finds what it links, and nothing of it in the build tree.
while IFS= read -r elf; do
  links=$(env -i ldd "$elf" 2>&1) || { fail "ldd $elf: $links"; continue; }
  if grep -q "not found" <<<"$links"; then fail "$elf lacks: $(grep 'not found' <<<"$links" | tr -s ' \t\n' ' ')"; fi
  if grep -qF "$build" <<<"$links"; then fail "$elf loads from the build tree: $(grep -F "$build" <<<"$links" | head -1)"; fi
done < <(find "$root/usr" -type f \( -perm -u+x -o -name '*.so*' \) -exec sh -c 'head -c4 "$1" | grep -q ELF' _ {} \; -print)

# The programs run from the scratch root.
out=$(run "$root/usr/bin/lernwick" --version 2>&1) || fail "lernwick --version: $out"
grep -qF "$version" <<<"$out" || fail "lernwick --version says \"$out\", not $version"
out=$(run "$root/usr/bin/lernwick-thumbnailer" -s 128 "$scratch/Deck.flashcards" "$scratch/thumbnail.png" 2>&1) \
  || fail "lernwick-thumbnailer: $out"
[ "$(head -c 8 "$scratch/thumbnail.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] \
  || fail "lernwick-thumbnailer wrote no PNG image"
out=$(run "$root/usr/bin/lernwick-extract" "$scratch/Deck.flashcards" 2>&1) || fail "lernwick-extract: $out"
[ -n "$out" ] || fail "lernwick-extract printed nothing"

[ "$failures" -eq 0 ] && echo "the installed package runs"
[ "$failures" -eq 0 ]
