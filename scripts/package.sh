#!/usr/bin/env bash
# Builds Lernwick and makes its Debian package, lernwick_<version>_<arch>.deb in the source folder,
# installing under /usr; then checks the package with lintian (no errors, and no warnings but those
# named with their reasons in packaging/debian/lintian-overrides) and the AppStream metadata with
# appstreamcli. Install the package with: sudo apt install ./lernwick_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target lw_deb

version=$(sed -n 's/^lernwick (\(.*\)) .*/\1/p' "$build/packaging/deb/debian/changelog")
deb="$build/packaging/lernwick_${version}_$(dpkg --print-architecture).deb"
rm -f lernwick_*.deb
cp "$deb" .
lintian --fail-on error,warning --display-info "$(basename "$deb")"
appstreamcli validate --no-net "$build/packaging/com.lernwick.Lernwick.metainfo.xml"
echo "Made $(basename "$deb"); install it with: sudo apt install ./$(basename "$deb")"
