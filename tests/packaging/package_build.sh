#!/usr/bin/env bash
# Builds the Debian packages from this build tree as the operations guide says (CPack's DEB generator) and unpacks
# them all into one tree, as dpkg would lay them out, for the tests that check what the packages hold.
# Usage: package_build.sh CPACK BUILD_DIR OUT_DIR
# OUT_DIR/*.deb are the packages, OUT_DIR/root the unpacked tree.
set -euo pipefail
cpack=$1
build=$2
out=$3
if ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: dpkg-deb is not installed"
  exit 77
fi
rm -rf "$out"
mkdir -p "$out/root"
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out/cpack" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log"
  exit 1
}
mv "$out"/cpack/*.deb "$out"/
rm -rf "$out/cpack"
for deb in "$out"/*.deb; do
  dpkg-deb --extract "$deb" "$out/root"
  echo "built $(basename "$deb")"
done
